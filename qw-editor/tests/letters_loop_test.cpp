// The letters loop's passes on clocks of the test's own: when it sends, when it fetches, what it
// tells the window, and how it waits.
#include "qw/letters/letters_loop.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <stdexcept>

#include "fake_http_server.hpp"
#include "letters_fixture.hpp"
#include "qw/analytics/usage.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Seconds = std::vector<std::int64_t>;

TEST(LettersLoop, WhenAFetchIsDue) {
    struct Case {
        nanoseconds since;
        bool retries_left, poked;
        std::uint64_t period;
        bool due;
    };
    const Case cases[] = {
        {30s, false, true, 300, false},
        {61s, false, true, 300, true},
        {60s, false, true, 300, true},
        {30s, true, true, 300, false},
        {30s, true, false, 300, true},
        {29s, true, false, 300, false},
        {299s, false, false, 300, false},
        {300s, false, false, 300, true},
        {300s, true, true, 300, true},
        {5s, false, true, 5, true},
        {4s, true, false, 5, false},
        {nanoseconds::max(), false, false, UINT64_MAX, true},
        {std::chrono::hours(24 * 365 * 200), false, false, UINT64_MAX, false},
        {60s, false, true, UINT64_MAX, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letters_fetch_due(c.since, c.retries_left, c.poked, c.period), c.due)
            << c.since.count() << " " << c.retries_left << c.poked << " " << c.period;
}

TEST(LettersLoop, ElapsedOnTheWallClock) {
    const std::chrono::system_clock::time_point t(std::chrono::seconds(1772496000));
    EXPECT_EQ(elapsed_or_max(t, t + 90s), nanoseconds(90s));
    EXPECT_EQ(elapsed_or_max(t, t), nanoseconds::zero());
    EXPECT_EQ(elapsed_or_max(t + 1ns, t), nanoseconds::max());
    EXPECT_EQ(elapsed_or_max(std::chrono::system_clock::time_point::min(),
                             std::chrono::system_clock::time_point::max()),
              nanoseconds::max());
}

TEST(LettersLoop, ThePause) {
    const std::pair<const char*, nanoseconds> cases[] = {
        {"0", 0s},       {"+30", 30s},  {"180", 180s},
        {nullptr, 180s}, {"", 180s},    {"x", 180s},
        {"-5", 180s},    {" 30", 180s}, {"18446744073709551616", 180s},
    };
    for (const auto& [value, pause] : cases)
        EXPECT_EQ(letters_pause_of(value), pause) << (value ? value : "(unset)");
    // However long, the tick can add a lifetime of idling to it.
    const nanoseconds longest = letters_pause_of("18446744073709551615");
    EXPECT_GT(longest, std::chrono::hours(24 * 365 * 50));
    EXPECT_LE(longest, nanoseconds::max() / 2);
}

// What a fetch does in the table of a test: reach the server with some new letters, or fail,
// or throw.
struct Fetch {
    bool reached = true;
    std::size_t added = 0;
    bool throws = false;
};

// Both clocks move together, only when the loop waits or sleeps.
struct LoopBench {
    const std::chrono::system_clock::time_point wall_start{std::chrono::seconds(1772496000)};
    nanoseconds now{0};
    nanoseconds wall_shift{0};
    std::deque<nanoseconds> wakes;  // when a wake message comes, on the same clock
    int early_answers = 0;          // waits that answer false at once
    std::deque<Fetch> fetches;      // the first one is the first fetch; then the loop's
    bool sends_throw = false;

    std::vector<std::uint64_t> waited;
    std::vector<nanoseconds> slept;
    Seconds fetched, sent;
    std::vector<std::uint64_t> timeouts;
    int posts = 0;

    std::int64_t seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now).count();
    }

    std::pair<bool, std::size_t> fetch() {
        fetched.push_back(seconds());
        Fetch f;
        if (!fetches.empty()) {
            f = fetches.front();
            fetches.pop_front();
        }
        if (f.throws) throw std::runtime_error("broken");
        return {f.reached, f.added};
    }

    LettersLoopWorld world() {
        return {[this] { return wall_start + now + wall_shift; },
                [this] { return std::chrono::steady_clock::time_point(now); },
                [this](std::uint64_t millis) {
                    waited.push_back(millis);
                    if (early_answers > 0) {
                        --early_answers;
                        return false;
                    }
                    const nanoseconds end = now + std::chrono::milliseconds(millis);
                    if (!wakes.empty() && wakes.front() <= end) {
                        now = std::max(now, wakes.front());
                        wakes.pop_front();
                        return true;
                    }
                    now = end;
                    return false;
                },
                [this](nanoseconds d) {
                    slept.push_back(d);
                    now += d;
                },
                [this] { ++posts; },
                [this] { return fetch(); },
                [this](std::uint64_t timeout) {
                    timeouts.push_back(timeout);
                    return fetch();
                },
                [this] {
                    sent.push_back(seconds());
                    if (sends_throw) throw 7;  // not even a std::exception
                }};
    }

    // Starts the loop and runs passes until the clock reaches `until`.
    LettersLoop run(std::optional<std::uint64_t> period, nanoseconds until) {
        const LettersLoopWorld w = world();
        LettersLoop loop = begin_letters_loop(period, w);
        while (now < until) letters_loop_pass(loop, w);
        return loop;
    }
};

TEST(LettersLoop, DefaultPeriods) {
    for (const std::optional<std::uint64_t> period : {std::optional<std::uint64_t>(), {0}}) {
        LoopBench bench;
        bench.run(period, 650s);
        EXPECT_EQ(bench.sent, (Seconds{10, 70, 130, 190, 250, 310, 370, 430, 490, 550, 610}));
        EXPECT_EQ(bench.fetched, (Seconds{0, 300, 600}));
        EXPECT_EQ(bench.timeouts, (std::vector<std::uint64_t>{30, 30}));
        EXPECT_EQ(bench.waited, std::vector<std::uint64_t>(65, 10'000));
        EXPECT_TRUE(bench.slept.empty());
        EXPECT_EQ(bench.posts, 0);
    }
}

TEST(LettersLoop, AShortPeriodDoesBothEveryPass) {
    LoopBench bench;
    bench.run(5, 20s);
    EXPECT_EQ(bench.sent, (Seconds{5, 10, 15, 20}));
    EXPECT_EQ(bench.fetched, (Seconds{0, 5, 10, 15, 20}));
    EXPECT_EQ(bench.waited, std::vector<std::uint64_t>(4, 5'000));
}

TEST(LettersLoop, AFailedFirstFetchIsRetried) {
    LoopBench bench;
    bench.fetches = {{false}, {false}, {false}, {false}};
    const LettersLoop loop = bench.run(std::nullopt, 700s);
    EXPECT_EQ(bench.fetched, (Seconds{0, 30, 60, 90, 390, 690}));
    EXPECT_EQ(loop.retries_left, 0u);
}

TEST(LettersLoop, Wakes) {
    {
        // A wake needs a minute since the last fetch, even while retries are left: the wake
        // at 30 s fetches nothing, the pass after it does (a retry); a wake 61 s later fetches.
        LoopBench bench;
        bench.fetches = {{false}};
        bench.wakes = {30s, 101s};
        bench.run(std::nullopt, 120s);
        EXPECT_EQ(bench.fetched, (Seconds{0, 40, 101}));
    }
    {
        // A failed fetch after a wake starts three retries afresh.
        LoopBench bench;
        bench.fetches = {{false}, {false}, {false}, {false}, {false}, {false}, {false}, {false}};
        bench.wakes = {150s};
        bench.run(std::nullopt, 560s);
        EXPECT_EQ(bench.fetched, (Seconds{0, 30, 60, 90, 150, 180, 210, 240, 540}));
    }
}

TEST(LettersLoop, OnlyNewLettersAreTold) {
    LoopBench bench;
    bench.fetches = {{true, 2}, {true, 0}, {false, 0}, {true, 1}};
    bench.run(std::nullopt, 920s);
    // A plain fetch that fails starts no retries: only the first one and a woken one do.
    EXPECT_EQ(bench.fetched, (Seconds{0, 300, 600, 900}));
    EXPECT_EQ(bench.posts, 2);
}

TEST(LettersLoop, AFaultInAFetchOrASendIsCaught) {
    LoopBench bench;
    bench.fetches = {{true, 1, true}, {true, 1, true}, {true, 1}};
    bench.sends_throw = true;
    bench.run(std::nullopt, 140s);
    // A thrown fetch counts as not reached; a thrown send still keeps its minute.
    EXPECT_EQ(bench.fetched, (Seconds{0, 30, 60}));
    EXPECT_EQ(bench.posts, 1);
    EXPECT_EQ(bench.sent, (Seconds{10, 70, 130}));
}

TEST(LettersLoop, AWakeThatAnswersAtOnceStillWaits) {
    LoopBench bench;
    bench.early_answers = 1;
    bench.run(std::nullopt, 20s);
    EXPECT_EQ(bench.slept, std::vector<nanoseconds>{10s});
    EXPECT_EQ(bench.waited.size(), 2u);
    EXPECT_EQ(bench.sent, Seconds{10});
}

TEST(LettersLoop, AClockSetBackMakesBothTurnsDue) {
    LoopBench bench;
    const LettersLoopWorld w = bench.world();
    LettersLoop loop = begin_letters_loop(std::nullopt, w);
    letters_loop_pass(loop, w);  // 10 s: the first send
    bench.wall_shift = -1h;
    letters_loop_pass(loop, w);
    EXPECT_EQ(bench.sent, (Seconds{10, 20}));
    EXPECT_EQ(bench.fetched, (Seconds{0, 20}));
    // Then the turns follow the clock as it now stands.
    while (bench.now < 300s) letters_loop_pass(loop, w);
    EXPECT_EQ(bench.sent, (Seconds{10, 20, 80, 140, 200, 260}));
    EXPECT_EQ(bench.fetched, (Seconds{0, 20}));
}

TEST(LettersLoop, TheLongestPeriodNeverOverflows) {
    LoopBench bench;
    bench.wakes = {30s, 2000s};
    bench.run(UINT64_MAX, 2100s);
    EXPECT_EQ(bench.fetched, (Seconds{0, 2000}));
    EXPECT_EQ(bench.sent, Seconds{10});
    EXPECT_EQ(bench.waited.front(), 10'000u);
}

class FirstLettersSync : public test::LettersTest {};

TEST_F(FirstLettersSync, FetchesForThisCopy) {
    copy_of(nullptr, "Ann Test");
    EXPECT_EQ(first_letters_sync(), (std::pair<bool, std::size_t>{true, 0}));
    const std::string letters =
        letter_json_line({"a-1", "Ilvane", "Dear Corran,\n"}) + letter_json_line({"b-2", "", "x"});
    testing::FakeHttpServer server("{" + json_quote("/letters-for/corran") +
                                   ":{\"body\":" + json_quote(letters) + "}}");
    ASSERT_TRUE(server.running());
    ::setenv("QW_LETTERS_URL", server.url().c_str(), 1);
    copy_of("letters:corran", "Corran Smith");
    EXPECT_EQ(first_letters_sync(), (std::pair<bool, std::size_t>{true, 2}));
    EXPECT_EQ(read_received_letters().size(), 2u);
}

}  // namespace
}  // namespace qw
