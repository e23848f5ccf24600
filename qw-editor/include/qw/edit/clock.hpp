#pragma once
// The monotonic clock the editor reads for its timings; tests put a clock of their own in its
// place so that nothing waits on real time.
#include <chrono>

namespace qw {

using MonotonicClock = std::chrono::steady_clock::time_point (*)();

std::chrono::steady_clock::time_point monotonic_now();

// Replaces the clock (nullptr puts the system's back); returns the one it replaced.
MonotonicClock set_monotonic_clock(MonotonicClock clock);

}  // namespace qw
