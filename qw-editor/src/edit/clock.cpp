#include "qw/edit/clock.hpp"

#include <atomic>

namespace qw {

namespace {

std::chrono::steady_clock::time_point system_clock_now() { return std::chrono::steady_clock::now(); }

std::atomic<MonotonicClock> current_clock{&system_clock_now};

}  // namespace

std::chrono::steady_clock::time_point monotonic_now() { return current_clock.load()(); }

MonotonicClock set_monotonic_clock(MonotonicClock clock) {
    return current_clock.exchange(clock != nullptr ? clock : &system_clock_now);
}

}  // namespace qw
