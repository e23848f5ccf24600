// The letters loop: one thread for the life of the process that fetches new letters on a slow
// schedule (sooner when the window comes forward or a fetch failed) and starts the sender on a
// faster one. It never touches an `App`: new letters reach the window only as a post.
#include "qw/letters/letters_loop.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <thread>

#include "qw/analytics/background_services.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/storage/text.hpp"

namespace qw {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr std::uint64_t kDefaultFetchPeriod = 300;
constexpr std::uint64_t kDefaultSendPeriod = 60;
constexpr std::uint64_t kLongestWait = 10;
constexpr std::uint64_t kFirstFetchTimeout = 5;
constexpr std::uint64_t kFlagsTimeout = 3;
constexpr std::uint64_t kFetchTimeout = 30;
constexpr std::uint64_t kRetrySpacing = 30;
constexpr std::uint64_t kWakeSpacing = 60;
constexpr unsigned kRetries = 3;
constexpr nanoseconds kDefaultPause = 180s;
// Any longer pause is the same to a writer, and the tick adds idle times to it.
constexpr nanoseconds kLongestPause = std::chrono::hours(24 * 365 * 100);

// Whether `elapsed` reaches `seconds`, which may be more than a duration can hold: then only
// the largest duration (a clock set back) reaches it.
bool reaches(nanoseconds elapsed, std::uint64_t seconds) {
    constexpr auto most = static_cast<std::uint64_t>(nanoseconds::max().count() / 1'000'000'000);
    if (seconds > most) return elapsed == nanoseconds::max();
    return elapsed >= std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

// An internal fault in a fetch counts as a server not reached; the loop goes on.
std::pair<bool, std::size_t> fetch_caught(
    const std::function<std::pair<bool, std::size_t>()>& fetch) {
    try {
        return fetch();
    } catch (...) {
        return {false, 0};
    }
}

}  // namespace

nanoseconds elapsed_or_max(std::chrono::system_clock::time_point earlier,
                           std::chrono::system_clock::time_point later) {
    if (later < earlier) return nanoseconds::max();
    const auto from = std::chrono::duration_cast<nanoseconds>(earlier.time_since_epoch()).count();
    const auto to = std::chrono::duration_cast<nanoseconds>(later.time_since_epoch()).count();
    std::int64_t between = 0;
    if (__builtin_sub_overflow(to, from, &between)) return nanoseconds::max();
    return nanoseconds(between);
}

bool letters_fetch_due(nanoseconds since_last, bool retries_left, bool poked,
                       std::uint64_t period_seconds) {
    if (poked) return reaches(since_last, std::min(period_seconds, kWakeSpacing));
    if (retries_left) return reaches(since_last, std::min(period_seconds, kRetrySpacing));
    return reaches(since_last, period_seconds);
}

std::pair<bool, std::size_t> first_letters_sync() {
    refresh_flags(kFlagsTimeout);
    return sync_letters(kFirstFetchTimeout);
}

LettersLoop begin_letters_loop(std::optional<std::uint64_t> period, const LettersLoopWorld& world) {
    LettersLoop loop;
    if (period && *period > 0) {
        loop.fetch_period = *period;
        loop.send_period = *period;
    } else {
        loop.fetch_period = kDefaultFetchPeriod;
        loop.send_period = kDefaultSendPeriod;
    }
    loop.wait_millis = std::min(loop.fetch_period, kLongestWait) * 1000;
    const auto [reached, added] = fetch_caught(world.first_sync);
    if (reached && added > 0) world.changed();
    loop.last_fetch = world.wall();
    loop.retries_left = reached ? 0 : kRetries;
    return loop;
}

void letters_loop_pass(LettersLoop& loop, const LettersLoopWorld& world) {
    // The wait is measured on the monotonic clock: a wake that answers early without a message
    // would otherwise make the loop spin.
    const auto wait_end = world.monotonic() + std::chrono::milliseconds(loop.wait_millis);
    const bool poked = world.wake(loop.wait_millis);
    if (!poked) {
        const auto now = world.monotonic();
        if (now < wait_end) world.sleep(wait_end - now);
    }

    const auto now = world.wall();
    if (!loop.last_send || reaches(elapsed_or_max(*loop.last_send, now), loop.send_period)) {
        try {
            world.send();
        } catch (...) {
        }
        loop.last_send = now;
    }

    if (letters_fetch_due(elapsed_or_max(loop.last_fetch, now), loop.retries_left > 0, poked,
                          loop.fetch_period)) {
        const auto [reached, added] = fetch_caught([&] { return world.sync(kFetchTimeout); });
        loop.last_fetch = world.wall();
        if (reached)
            loop.retries_left = 0;
        else if (poked)
            loop.retries_left = kRetries;
        else if (loop.retries_left > 0)
            --loop.retries_left;
        if (reached && added > 0) world.changed();
    }
}

void run_letters_loop(std::optional<std::uint64_t> period, const LettersWake& wake,
                      const LettersChangedPost& changed) {
    const LettersLoopWorld world{[] { return std::chrono::system_clock::now(); },
                                 [] { return std::chrono::steady_clock::now(); },
                                 wake,
                                 [](nanoseconds d) { std::this_thread::sleep_for(d); },
                                 changed,
                                 first_letters_sync,
                                 [](std::uint64_t timeout) { return sync_letters(timeout); },
                                 send_waiting_letters};
    LettersLoop loop = begin_letters_loop(period, world);
    while (true) letters_loop_pass(loop, world);
}

nanoseconds letters_pause_of(const char* value) {
    if (value == nullptr) return kDefaultPause;
    const std::optional<std::uint64_t> seconds = parse_unsigned(value);
    if (!seconds) return kDefaultPause;
    constexpr auto longest = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(kLongestPause).count());
    if (*seconds >= longest) return kLongestPause;
    return std::chrono::seconds(static_cast<std::int64_t>(*seconds));
}

nanoseconds letters_pause() {
    static const nanoseconds pause = letters_pause_of(std::getenv("QW_LETTERS_PAUSE"));
    return pause;
}

}  // namespace qw
