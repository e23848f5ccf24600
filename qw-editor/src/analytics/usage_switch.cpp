// The usage-statistics switch.
#include "qw/analytics/usage_switch.hpp"

namespace qw {

// Off until someone sets it. Never destroyed, so a thread still running at exit can read it.
std::atomic<bool>& usage_switch() {
    static std::atomic<bool>* on = new std::atomic<bool>(false);
    return *on;
}

std::atomic<bool>& usage_notice_waiting() {
    static std::atomic<bool>* waiting = new std::atomic<bool>(false);
    return *waiting;
}

}  // namespace qw
