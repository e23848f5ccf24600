/*
 * Gives out monotonic and wall time through two atomic function pointers that can be swapped while
 * the program runs; each read loads the current pointer and calls it.
 */
#include "qw/edit/clock.hpp"

#include <atomic>

namespace qw {

namespace {

// Reads the steady clock despite its name, so its values suit measuring intervals, not dates.
std::chrono::steady_clock::time_point system_clock_now() {
    return std::chrono::steady_clock::now();
}

std::atomic<MonotonicClock> current_clock{&system_clock_now};

std::chrono::system_clock::time_point system_wall_now() {
    return std::chrono::system_clock::now();
}

std::atomic<WallClock> current_wall_clock{&system_wall_now};

}  // namespace

std::chrono::steady_clock::time_point monotonic_now() {
    return current_clock.load()();
}

MonotonicClock set_monotonic_clock(MonotonicClock clock) {
    // Null restores the built-in clock, so the stored pointer can be called unchecked; the
    // previous clock is returned for putting back.
    return current_clock.exchange(clock != nullptr ? clock : &system_clock_now);
}

std::chrono::system_clock::time_point wall_now() {
    return current_wall_clock.load()();
}

std::int64_t wall_seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(wall_now().time_since_epoch()).count();
}

WallClock set_wall_clock(WallClock clock) {
    return current_wall_clock.exchange(clock != nullptr ? clock : &system_wall_now);
}

}  // namespace qw
