#pragma once
// The letters' side of the background threads: keeping the makers' letters text, and the loop
// that looks for new letters on its period or when woken.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace qw {

// Keeps the makers' letters text; true when it differs from what was kept.
bool store_letters_text(std::string_view text);

// Waits up to the milliseconds for a wake; true when one came.
using LettersWake = std::function<bool(std::uint64_t millis)>;
// Tells the interface that the letters changed.
using LettersChangedPost = std::function<void()>;

// Runs for the life of the process: looks every `period` seconds (its own default without
// one) or as soon as it is woken.
void run_letters_loop(std::optional<std::uint64_t> period, const LettersWake& wake,
                      const LettersChangedPost& changed);

// The first fetch of a run: the flags refreshed within 3 s, then the letters within 5 s.
std::pair<bool, std::size_t> first_letters_sync();

// The time from `earlier` to `later` on the wall clock; the largest there is when the clock was
// set back, so that a turn measured on it falls due.
std::chrono::nanoseconds elapsed_or_max(std::chrono::system_clock::time_point earlier,
                                        std::chrono::system_clock::time_point later);

// Whether a fetch falls due `since_last` after the last one: a minute after it when the window
// was brought forward (`poked`), 30 s while retries are left, else a whole period (each at most
// the period).
bool letters_fetch_due(std::chrono::nanoseconds since_last, bool retries_left, bool poked,
                       std::uint64_t period_seconds);

// Everything a pass of the loop reaches outside itself, so that tests run passes on clocks of
// their own without waiting.
struct LettersLoopWorld {
    std::function<std::chrono::system_clock::time_point()> wall;
    std::function<std::chrono::steady_clock::time_point()> monotonic;
    LettersWake wake;
    std::function<void(std::chrono::nanoseconds)> sleep;
    LettersChangedPost changed;
    std::function<std::pair<bool, std::size_t>()> first_sync;
    std::function<std::pair<bool, std::size_t>(std::uint64_t timeout_seconds)> sync;
    std::function<void()> send;
};

// The loop's own state. Periods are whole seconds, however long: "QW_LETTERS_EVERY" may give
// more than a duration in nanoseconds holds.
struct LettersLoop {
    std::uint64_t fetch_period = 300;
    std::uint64_t send_period = 60;
    std::uint64_t wait_millis = 10'000;
    std::chrono::system_clock::time_point last_fetch;
    std::optional<std::chrono::system_clock::time_point> last_send;
    unsigned retries_left = 0;
};

// The periods and the wait for `period` (none or 0: the defaults), after the first fetch.
LettersLoop begin_letters_loop(std::optional<std::uint64_t> period, const LettersLoopWorld& world);
// One pass: a wait for a wake, then the sending turn and the fetching turn when they are due.
void letters_loop_pass(LettersLoop& loop, const LettersLoopWorld& world);

// "QW_LETTERS_PAUSE" as a pause: whole seconds with an optional "+", 0 allowed; 180 s otherwise.
std::chrono::nanoseconds letters_pause_of(const char* value);

}  // namespace qw
