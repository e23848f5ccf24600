#pragma once
// The monotonic clock the editor reads for its timings; tests put a clock of their own in its
// place so that nothing waits on real time.
#include <chrono>
#include <cstdint>

namespace qw {

using MonotonicClock = std::chrono::steady_clock::time_point (*)();

std::chrono::steady_clock::time_point monotonic_now();

// Replaces the clock (nullptr puts the system's back); returns the one it replaced.
MonotonicClock set_monotonic_clock(MonotonicClock clock);

// The wall clock, for the times shown to the writer; replaceable the same way.
using WallClock = std::chrono::system_clock::time_point (*)();

std::chrono::system_clock::time_point wall_now();

// Whole seconds since 1970 on the wall clock.
std::int64_t wall_seconds_now();

WallClock set_wall_clock(WallClock clock);

}  // namespace qw
