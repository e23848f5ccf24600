#pragma once
// The session's count of scrolling by the wheel.
#include <cstdint>

namespace qw {

// Counts a wheel movement of `steps` lines in this session's usage counters.
void count_scroll(std::int64_t steps);

}  // namespace qw
