// The usage-statistics switch and the counting of feature uses.
#include "qw/analytics/usage_switch.hpp"

namespace qw {

std::atomic<bool>& usage_switch() {
    static std::atomic<bool>* on = new std::atomic<bool>(false);
    return *on;
}

void count_feature_use(const Command& /*command*/) {}

}  // namespace qw
