// The usage-statistics switch.
#include "qw/analytics/usage_switch.hpp"

namespace qw {

std::atomic<bool>& usage_switch() {
    static std::atomic<bool>* on = new std::atomic<bool>(false);
    return *on;
}

}  // namespace qw
