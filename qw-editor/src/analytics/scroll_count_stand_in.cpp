// Until the session's counters count scrolling: a wheel movement is not counted.
#include "qw/analytics/scroll_count.hpp"

namespace qw {

void count_scroll(std::int64_t) {}

}  // namespace qw
