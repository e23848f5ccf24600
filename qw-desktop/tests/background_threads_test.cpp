/*
 * Runs the background jobs a pass at a time and checks what they post, how long they sleep and
 * what state they leave. The jobs take their effects as functions, so the update, version, letter
 * and usage tests run on a FakeClock, whose time moves when a job sleeps or a test adds to it. The
 * update tests share an UpdateWorld: a pass reads the channel, the request flag and the status
 * from it, and writes checks, statuses and events back. Later tests use the real SDL event queue,
 * sockets, threads and a forked child. Environment variables belong to the whole process, so tests
 * that set one unset it again.
 */
#include "qw/background_threads.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "edit_fixture.hpp"
#include "qw/desktop_actions.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when a thread sleeps on it, and the sleeps it was asked for.
struct FakeClock {
    // The clock's zero lies 1000 hours back, further than the intervals tested here, so a zero
    // time can't pass for a recent check.
    SteadyClockTime now = SteadyClockTime{} + 1000h;
    std::vector<std::chrono::nanoseconds> sleeps;
    std::function<void()> on_sleep;

    // Both functions hold this object's address: the FakeClock must stay in place and outlive the
    // services that were given them.
    ThreadClock clock() {
        return ThreadClock{[this] { return now; },
                           [this](std::chrono::nanoseconds d) {
                               sleeps.push_back(d);
                               now += d;
                               // Called after the sleep is recorded and the time has moved, so a
                               // hook that reads sleeps.size() during the third sleep sees 3.
                               if (on_sleep) on_sleep();
                           }};
    }
};

// std::get throws when the event is of another type, so a wrong event fails the test instead of
// giving a wrong kind.
UserEvent::UpdateStatus::Kind kind_of(const UserEvent& e) {
    return std::get<UserEvent::UpdateStatus>(e.value).kind;
}

// The update thread's world: the setting, the status, the check's outcome and what it posts.
struct UpdateWorld {
    FakeClock time;
    std::optional<UpdateChannel> channel = UpdateChannel::Stable;
    UpdateStatus status;
    std::vector<UpdateStatus> statuses;  // every status set, in order
    std::vector<UserEvent> posted;
    std::atomic<bool> check_now{false};
    // The list names the running version itself, so a check that isn't told otherwise ends as
    // UpToDate.
    CheckOutcome outcome{CheckOutcome::Kind::None, {}, "1.29.1"};
    std::vector<float> progress;                       // reported by every check before it ends
    std::vector<std::pair<std::string, bool>> checks;  // (version, beta) of each check
    std::vector<std::string> failures;

    // The functions work on this object through its address, so a test can change channel, outcome
    // or progress between passes without building the services again. The world must therefore not
    // move while they are in use.
    UpdateCheckServices services() {
        UpdateCheckServices s;
        s.channel = [this] { return channel; };
        s.status = [this] { return status; };
        s.set_status = [this](UpdateStatus st) {
            // Copied into the history first, because the next line moves the status away.
            statuses.push_back(st);
            status = std::move(st);
        };
        s.check = [this](std::string_view version, bool beta, const CheckProgress& report) {
            checks.emplace_back(std::string(version), beta);
            // Progress is reported from inside the check, before its outcome is returned, so
            // Getting statuses fall between Looking and the result.
            for (float f : progress) report("1.30.0", f);
            return outcome;
        };
        s.running_is_newer = running_is_newer;
        // The text is kept and the kind of failure dropped; which kinds get printed is tested on
        // report_update_failure itself.
        s.report_failure = [this](std::string_view e, UpdateFailure) { failures.emplace_back(e); };
        s.post = [this](UserEvent e) {
            posted.push_back(std::move(e));
            // True tells the pass that the event was delivered.
            return true;
        };
        // The address of the flag, not its value: the test sets it and the pass clears it, and
        // both must see the same one.
        s.check_now = &check_now;
        s.clock = time.clock();
        return s;
    }
};

// Members are built in the order written here: the services take the world's address, so the world
// has to come before them. The state lives on between passes, which is how a pass knows when the
// last check was and on which channel.
class UpdateCheck : public ::testing::Test {
  protected:
    UpdateWorld world;
    UpdateCheckServices services = world.services();
    UpdateCheckState state = start_update_check("1.29.1", UpdateStatus{});

    void pass() { update_check_pass(state, services); }
    // Only sets the flag; nothing happens until the next pass takes it.
    void ask() { world.check_now = true; }
};

// With no channel a pass still takes the request, or turning updates on later would find an old
// request waiting.
TEST_F(UpdateCheck, WithUpdatesOffNothingIsCheckedOrPostedEvenWhenAsked) {
    world.channel = std::nullopt;
    pass();
    ask();
    pass();
    EXPECT_TRUE(world.checks.empty());
    EXPECT_TRUE(world.statuses.empty());
    EXPECT_TRUE(world.posted.empty());
    EXPECT_FALSE(world.check_now);  // taken all the same

    // A version waiting for a restart is shown again when asked, off or not, without a check.
    const std::optional<UpdateChannel> channels[] = {std::nullopt, UpdateChannel::Stable};
    for (const std::optional<UpdateChannel>& channel : channels) {
        world.channel = channel;
        // Set behind the pass's back, as if an earlier check had ended in Ready. The status alone
        // must be enough to keep a check from running.
        world.status = UpdateStatus{UpdateStatus::Ready{"1.30.0"}};
        world.posted.clear();
        pass();
        EXPECT_TRUE(world.posted.empty());
        ask();
        pass();
        ASSERT_EQ(world.posted.size(), 1u);
        // Nothing means that the event carries no text of its own: it makes the window look at the
        // status again.
        EXPECT_EQ(kind_of(world.posted[0]), UserEvent::UpdateStatus::Kind::Nothing);
        EXPECT_TRUE(world.checks.empty());
    }
}

// Busy means that another installation holds the work. The pass puts the earlier status back, here
// NotLooked, and doesn't start the interval.
TEST_F(UpdateCheck, AnInstallationUnderWayLeavesTheStatusAndTheIntervalAsTheyWere) {
    world.outcome = {CheckOutcome::Kind::Busy, "another installation is under way", "9.0.0"};
    pass();
    ASSERT_EQ(world.checks.size(), 1u);
    EXPECT_TRUE(world.status.is<UpdateStatus::NotLooked>());
    // Not counted as a check: the next pass, a minute on, checks again.
    world.time.now += 1min;
    // A minute is far below the six hours that a counted check would have to wait, so this second
    // check shows that the first wasn't counted.
    pass();
    EXPECT_EQ(world.checks.size(), 2u);
    // Asked, it says so at once.
    ask();
    pass();
    EXPECT_EQ(kind_of(world.posted.back()), UserEvent::UpdateStatus::Kind::Text);
    // The sentence is built from the outcome's version, 9.0.0; the outcome's own text isn't what
    // the user reads.
    EXPECT_EQ(std::get<UserEvent::UpdateStatus>(world.posted.back().value).text,
              "Quenwick 9.0.0 is being fetched already");
}

// Finds both intervals from either side: six hours on the stable channel and one hour on beta,
// each with a pass one minute early that must not check and one on the minute that must.
TEST_F(UpdateCheck, ARecentCheckWaitsUnlessAskedAndAChannelSwitchChecksAtOnce) {
    pass();
    ASSERT_EQ(world.checks.size(), 1u);
    // The second of the pair is the beta flag, false for the stable channel.
    EXPECT_FALSE(world.checks[0].second);
    // Looking first, then the result; each posted with nothing more.
    ASSERT_EQ(world.statuses.size(), 2u);
    EXPECT_TRUE(world.statuses[0].is<UpdateStatus::Looking>());
    EXPECT_EQ(world.statuses[1].get<UpdateStatus::UpToDate>()->version, "1.29.1");
    EXPECT_EQ(world.posted.size(), 2u);

    // 5 h 59 min after the first check is a minute short of six hours, so the pass does nothing
    // until it is asked.
    world.time.now += 5h + 59min;
    pass();
    EXPECT_EQ(world.checks.size(), 1u);
    ask();
    pass();
    EXPECT_EQ(world.checks.size(), 2u);
    // The asked check began the interval anew.
    world.time.now += 5h + 59min;
    pass();
    EXPECT_EQ(world.checks.size(), 2u);
    // Now exactly six hours after the asked check: the limit itself already counts as due.
    world.time.now += 1min;
    pass();
    EXPECT_EQ(world.checks.size(), 3u);

    // The beta channel: a switch checks at the next pass, then waits an hour.
    world.channel = UpdateChannel::Beta;
    // No time has passed since the third check, so the change of channel is the only thing that
    // can bring on the fourth.
    pass();
    ASSERT_EQ(world.checks.size(), 4u);
    EXPECT_TRUE(world.checks[3].second);
    world.time.now += 59min;
    pass();
    EXPECT_EQ(world.checks.size(), 4u);
    world.time.now += 1min;
    pass();
    EXPECT_EQ(world.checks.size(), 5u);
}

// One state goes through all the outcomes in turn, so the number of checks adds up: five by the
// second failure and six once a version is ready. The jumps of seven hours get each pass past the
// six-hour interval.
TEST_F(UpdateCheck, EachOutcomeSetsItsStatusAndPostsIt) {
    using Kind = UserEvent::UpdateStatus::Kind;
    // An older stable list: this copy runs a newer version than the approved one.
    world.outcome = {CheckOutcome::Kind::None, {}, "1.28.0"};
    pass();
    // BetaNewer holds the running version, 1.29.1, and not the list's 1.28.0.
    EXPECT_EQ(world.status.get<UpdateStatus::BetaNewer>()->version, "1.29.1");

    world.time.now += 7h;
    world.outcome = {CheckOutcome::Kind::Message, "Please download 2.0 by hand", "2.0.0"};
    pass();
    EXPECT_EQ(world.status.get<UpdateStatus::Message>()->text, "Please download 2.0 by hand");
    EXPECT_EQ(kind_of(world.posted.back()), Kind::Text);
    EXPECT_EQ(std::get<UserEvent::UpdateStatus>(world.posted.back().value).text,
              "Please download 2.0 by hand");

    world.time.now += 7h;
    // Also None, but the list's 2.0.0 is above the running 1.29.1. So the comparison of the
    // versions, not the kind of outcome, decides between this text, UpToDate and BetaNewer.
    world.outcome = {CheckOutcome::Kind::None, {}, "2.0.0"};
    pass();
    EXPECT_EQ(update_status_text(world.status),
              "Quenwick 2.0.0 is out but isn't ready for this computer yet");

    world.time.now += 7h;
    // A failure after the list was read still knows the version, so the status can name 2.0.0.
    world.outcome = {CheckOutcome::Kind::Failed, "a.tar.gz isn't the file the list names", "2.0.0",
                     UpdateFailure::FetchFailed};
    pass();
    EXPECT_EQ(update_status_text(world.status),
              "Couldn't fetch Quenwick 2.0.0, so this version stays");
    // Emptied so that the comparison below sees the next failure alone.
    world.failures.clear();

    world.time.now += 7h;
    // No version is known this time, so the status is Offline. The reason goes to report_failure,
    // and the posted event carries no text.
    world.outcome = {CheckOutcome::Kind::Failed, "couldn't fetch it", std::nullopt};
    pass();
    EXPECT_TRUE(world.status.is<UpdateStatus::Offline>());
    EXPECT_EQ(world.failures, std::vector<std::string>{"couldn't fetch it"});
    EXPECT_EQ(kind_of(world.posted.back()), Kind::Nothing);

    // A failure waits the full interval like a good check.
    world.time.now += 1h;
    pass();
    // Still the five checks made so far: one hour is inside the interval that the failed check
    // began.
    EXPECT_EQ(world.checks.size(), 5u);

    world.time.now += 7h;
    world.outcome = {CheckOutcome::Kind::Ready, "1.30.0", "1.30.0"};
    pass();
    EXPECT_EQ(world.status.get<UpdateStatus::Ready>()->version, "1.30.0");
    EXPECT_EQ(kind_of(world.posted.back()), Kind::Ready);
    EXPECT_EQ(std::get<UserEvent::UpdateStatus>(world.posted.back().value).text, "1.30.0");
    // The state takes over the fetched version, so from here on 1.30.0 is the one worked with
    // rather than the running 1.29.1.
    EXPECT_EQ(state.version, "1.30.0");

    // Ready: no pass checks again; asking shows the waiting version with nothing more.
    const std::size_t posted = world.posted.size();
    // Thirty hours is five stable intervals, so it is the Ready status and not the clock that
    // holds the check back.
    world.time.now += 30h;
    pass();
    EXPECT_EQ(world.checks.size(), 6u);
    EXPECT_EQ(world.posted.size(), posted);
    ask();
    pass();
    EXPECT_EQ(world.checks.size(), 6u);
    ASSERT_EQ(world.posted.size(), posted + 1);
    EXPECT_EQ(kind_of(world.posted.back()), Kind::Nothing);
}

// Fractions are cut to whole percentages and compared with the last one posted: 0.001 gives 0 and
// is posted, 0.004 gives 0 again and is dropped, 0.011 gives 1 and is posted.
TEST_F(UpdateCheck, ProgressPostsWhenTheWholePercentageChangesWithinOneCheck) {
    world.progress = {0.001f, 0.004f, 0.011f};
    pass();
    // Looking, 0 %, 1 %, and the result.
    ASSERT_EQ(world.statuses.size(), 4u);
    EXPECT_EQ(world.statuses[1].get<UpdateStatus::Getting>()->fraction, 0.001f);
    EXPECT_EQ(world.statuses[2].get<UpdateStatus::Getting>()->fraction, 0.011f);
    EXPECT_EQ(world.posted.size(), 4u);
    // The next check starts from nothing again: its 0 % is posted too.
    ask();
    world.progress = {0.002f};
    pass();
    // Four statuses from the first check and three from this one: Looking at index 4, Getting at 5
    // and the result at 6. Had the last percentage been kept between checks, the 0 % here could
    // have been missed.
    EXPECT_EQ(world.statuses.size(), 7u);
    EXPECT_TRUE(world.statuses[5].is<UpdateStatus::Getting>());

    // The fraction is cut towards zero, not rounded: 99.9 gives 99, so 100 doesn't show early, and
    // -1.5 gives -1. NaN gives 0 and values beyond the range stop at its ends, where a plain cast
    // from float to int would be undefined.
    EXPECT_EQ(whole_percentage(0.999f), 99);
    EXPECT_EQ(whole_percentage(-0.015f), -1);
    EXPECT_EQ(whole_percentage(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(whole_percentage(1e30f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(whole_percentage(-1e30f), std::numeric_limits<std::int32_t>::min());
}

// A ready version counts only if it can be read as a version and is higher: "soon" can't be read
// and 1.29.0 is lower, so both leave 1.29.1. Build text after a plus sign puts 1.29.1+b1 above
// plain 1.29.1. UpToDate is ignored whatever it holds, since nothing was fetched.
TEST_F(UpdateCheck, TheVersionWorkedWithIsTheHigherOfTheRunningAndAReadyOne) {
    const std::pair<UpdateStatus, std::string_view> cases[] = {
        {UpdateStatus{}, "1.29.1"},
        {UpdateStatus{UpdateStatus::Ready{"1.30.0-beta.1"}}, "1.30.0-beta.1"},
        {UpdateStatus{UpdateStatus::Ready{"1.29.1+b1"}}, "1.29.1+b1"},
        {UpdateStatus{UpdateStatus::Ready{"1.29.0"}}, "1.29.1"},
        {UpdateStatus{UpdateStatus::Ready{"soon"}}, "1.29.1"},
        {UpdateStatus{UpdateStatus::UpToDate{"9.0.0"}}, "1.29.1"},
    };
    for (const auto& [status, version] : cases)
        EXPECT_EQ(start_update_check("1.29.1", status).version, version) << version;
}

// Short sleeps keep a request from waiting out the whole time: with 60 seconds to go and the flag
// set during the third sleep, the wait ends after 3 seconds.
TEST_F(UpdateCheck, WaitsAreOneSecondSleepsThatTheRequestCutsShort) {
    wait_for_check_request(services, 20);
    EXPECT_EQ(world.time.sleeps, std::vector<std::chrono::nanoseconds>(20, 1s));
    world.time.sleeps.clear();
    world.time.on_sleep = [&] {
        if (world.time.sleeps.size() == 3) world.check_now = true;
    };
    wait_for_check_request(services, 60);
    EXPECT_EQ(world.time.sleeps.size(), 3u);
    EXPECT_TRUE(world.check_now);  // left for the pass to take
}

// The variable is read at the time of the report, so setting it between two calls changes the
// second. Unreachable stays silent without it, as a computer that is merely offline would
// otherwise print at every check.
TEST(UpdateFailureReport, ARefusedListAlwaysAnUnreachableSiteOnlyUnderTheUpdateAddress) {
    ::unsetenv("QW_UPDATE_URL");
    ::testing::internal::CaptureStderr();
    report_update_failure("couldn't fetch https://example.test/list", UpdateFailure::Unreachable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    report_update_failure("the list isn't signed by Quenwick", UpdateFailure::ListRefused);
    report_update_failure("/p/q isn't the file the list names", UpdateFailure::FetchFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "update: the list isn't signed by Quenwick\n"
              "update: /p/q isn't the file the list names\n");
    ::setenv("QW_UPDATE_URL", "http://127.0.0.1:9", 1);
    ::testing::internal::CaptureStderr();
    report_update_failure("couldn't fetch http://127.0.0.1:9/list", UpdateFailure::Unreachable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "update: couldn't fetch http://127.0.0.1:9/list\n");
    ::unsetenv("QW_UPDATE_URL");
}

// A pass returns true when the watch is over and false when it should go round again. It sleeps in
// the second case only, so the caller needs no wait of its own.
TEST(VersionWatch, SettlesOnANewestVersionOrKeepsLookingEvery900Seconds) {
    FakeClock time;
    std::vector<std::optional<std::string>> settled_with;
    std::optional<std::string> latest;
    bool settles_with_latest = false;
    const VersionWatchServices services{
        [&](std::string_view, std::optional<std::string_view> l) {
            // The view is copied into a string, because the text it points to may be gone once the
            // call returns.
            settled_with.emplace_back(l ? std::optional<std::string>(*l) : std::nullopt);
            // Without a fetched version the answer is no, so an unreachable site can't end the
            // watch.
            return l && settles_with_latest;
        },
        [&](std::uint64_t seconds) {
            EXPECT_EQ(seconds, 30u);
            return latest;
        },
        time.clock()};
    EXPECT_FALSE(version_watch_pass("1.29.1", services));
    EXPECT_EQ(time.sleeps, std::vector<std::chrono::nanoseconds>{900s});
    // The failed fetch is passed on as an empty value, and the service is asked once in the pass.
    EXPECT_EQ(settled_with, std::vector<std::optional<std::string>>{std::nullopt});

    latest = "1.29.0";
    settles_with_latest = true;
    EXPECT_TRUE(version_watch_pass("1.29.1", services));
    EXPECT_EQ(time.sleeps.size(), 1u);  // ended without sleeping
    EXPECT_EQ(settled_with.back(), "1.29.0");
}

// Without a channel a pass still sleeps its four hours (14400 s) but asks the site for nothing.
// The channel is read anew in each pass, so turning it on takes effect without a restart.
TEST(ThankYouFetch, FetchesOnlyOnAChannelAndAnnouncesOnlyAChange) {
    FakeClock time;
    std::optional<UpdateChannel> channel;
    int fetches = 0;
    bool changed = false;
    std::vector<UserEvent> posted;
    const ThanksServices services{[&] { return channel; },
                                  [] { return std::string("copy-7"); },
                                  [&](std::string_view id, std::uint64_t seconds) {
                                      EXPECT_EQ(id, "copy-7");
                                      EXPECT_EQ(seconds, 30u);
                                      ++fetches;
                                      return std::optional<std::string>("Dear writer");
                                  },
                                  [&](std::string_view) { return changed; },
                                  [&](UserEvent e) {
                                      posted.push_back(std::move(e));
                                      return true;
                                  },
                                  time.clock()};
    thank_you_pass(services);
    thank_you_pass(services);
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(time.sleeps, std::vector<std::chrono::nanoseconds>(2, 14400s));

    channel = UpdateChannel::Beta;
    thank_you_pass(services);
    EXPECT_EQ(fetches, 1);
    // The text was fetched, but the keeping function said that nothing had changed, so the window
    // isn't told.
    EXPECT_TRUE(posted.empty());
    changed = true;
    thank_you_pass(services);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UserEvent::LettersChanged>(posted[0].value));
}

// Passes count from 0 and the flags are refreshed after the send: sends is 16 in pass 15, and 16 -
// 1 gives the 15 recorded here. Over 31 passes that makes 15 and 30, with no refresh in pass 0.
TEST(UsageSender, RecordsOpenedOnceAndRefreshesTheFlagsEveryFifteenPasses) {
    FakeClock time;
    std::vector<std::string> opened;
    std::uint64_t sends = 0;
    std::vector<std::uint64_t> refreshed_on;
    const UsageServices services{[&](std::string_view v) { opened.emplace_back(v); },
                                 [&] { ++sends; }, [&] { refreshed_on.push_back(sends - 1); },
                                 time.clock()};
    run_usage_statistics(services, 31);
    EXPECT_EQ(opened, std::vector<std::string>{"1.29.1"});
    EXPECT_EQ(sends, 31u);
    EXPECT_EQ(refreshed_on, (std::vector<std::uint64_t>{15, 30}));
    EXPECT_EQ(time.sleeps, std::vector<std::chrono::nanoseconds>(31, 60s));
}

// The value must match to the byte: a capital, a trailing space or an empty string gives no
// answer, just as an unset variable does. "yes", "no" and "cancel" become 0, 1 and 2.
TEST(IdentityAnswer, ComesFromTheLockVariableOnly) {
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"yes", 0},
        {"no", 1},
        {"cancel", 2},
        {"Yes", std::nullopt},
        {"", std::nullopt},
        {"yes ", std::nullopt},
        {"\xff", std::nullopt},
    };
    for (const auto& [value, answer] : cases) {
        ::setenv("QW_LOCK_FAKE", value, 1);
        EXPECT_EQ(fake_identity_answer(), answer) << value;
    }
    ::unsetenv("QW_LOCK_FAKE");
    EXPECT_EQ(fake_identity_answer(), std::nullopt);

    FakeClock time;
    std::vector<UserEvent> posted;
    answer_identity_check_later(
        [&](UserEvent e) {
            posted.push_back(std::move(e));
            return true;
        },
        1, time.clock());
    // The wait comes before the post and runs on the clock passed in, so the 1.2 seconds cost the
    // test nothing.
    EXPECT_EQ(time.sleeps, std::vector<std::chrono::nanoseconds>{1200ms});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<UserEvent::UnlockAnswer>(posted[0].value).answer, 1);
}

class LockAvailability : public test::EditorTest {};

// Availability follows fake_identity_answer: "no" and "cancel" count too, because they are
// answers, while "Yes" counts as little as an unset variable.
TEST_F(LockAvailability, OnlyAnAnswerToGiveMakesTheLockAvailable) {
    const std::pair<const char*, bool> cases[] = {
        {"yes", true}, {"no", true}, {"cancel", true}, {"Yes", false}, {nullptr, false}};
    for (const auto& [value, available] : cases) {
        if (value != nullptr)
            ::setenv("QW_LOCK_FAKE", value, 1);
        else
            ::unsetenv("QW_LOCK_FAKE");
        // A new App for each case, so that a true left from the case before can't carry over.
        App app = test::make_app({test::body("")});
        enable_desktop_features(app);
        EXPECT_EQ(app.lock_available, available) << (value ? value : "unset");
    }
    ::unsetenv("QW_LOCK_FAKE");
}

// The window loop's side of the proxy, for tests that read what was posted.
class OpenProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The proxy posts into SDL's queue, so the event system must be running and the type
        // registered before the proxy is opened.
        ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS) == 0);
        type = SDL_RegisterEvents(1);
        open_event_proxy(type);
    }
    void TearDown() override {
        // From here on a post is dropped and reports false, so no event of this test reaches the
        // next.
        close_event_proxy();
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // The next posted event, waiting up to the time given.
    std::optional<UserEvent> next(std::chrono::milliseconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        // The queue is looked at before the time is checked, so next(0ms) still looks once and
        // finds an event that was posted already.
        do {
            SDL_PumpEvents();
            SDL_Event e;
            // The type is both the lowest and the highest asked for, so SDL's other events stay in
            // the queue.
            if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, type, type) > 0) {
                // The queue carries a bare pointer, and whoever takes the event out owns it. The
                // unique_ptr frees it after its contents have been moved out.
                std::unique_ptr<UserEvent> event(static_cast<UserEvent*>(e.user.data1));
                return std::move(*event);
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }
    Uint32 type = 0;
};

TEST_F(OpenProxy, WithoutALockAnswerTheCheckSaysStillLockedAtOnce) {
    ::unsetenv("QW_LOCK_FAKE");
    check_identity_for_unlock(EventProxy{});
    // Found with no wait, so the answer was posted before the call returned.
    std::optional<UserEvent> e = next(0ms);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::get<UserEvent::UnlockAnswer>(e->value).answer, 2);

    ::setenv("QW_LOCK_FAKE", "yes", 1);
    // Taken before the call, so the measured time can't come out shorter than the real delay.
    const auto asked = std::chrono::steady_clock::now();
    check_identity_for_unlock(EventProxy{});
    // The answer comes from another thread after its delay; a call that slept by itself would have
    // it in the queue by now.
    EXPECT_FALSE(next(0ms));
    e = next(5s);
    ASSERT_TRUE(e);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 1200ms);
    EXPECT_EQ(std::get<UserEvent::UnlockAnswer>(e->value).answer, 0);
    ::unsetenv("QW_LOCK_FAKE");
}

// No proxy is open here. The flag starts as true, so the false must come from the post, and join()
// makes the thread's write visible before it is read.
TEST(EventPosts, AfterTheLoopEndedAreDroppedFromAnyThread) {
    bool delivered = true;
    std::thread late([&] {
        delivered = post_through(EventProxy{})(
            UserEvent{UserEvent::DownloadFinished{true, "2.0.0", std::string(200, 'x')}});
    });
    late.join();
    EXPECT_FALSE(delivered);
}

// The same refusal ends in two ways, by who asked: the update check does without its thread, while
// the signal watcher can't and ends the process.
TEST(ThreadStarts, ANamedThreadIsLeftOutAndAnyOtherIsAFault) {
    refuse_thread_starts_for_tests([](std::string_view what) { return what == "updates"; });
    EXPECT_FALSE(start_named_thread("updates", [] {}));
    spawn_update_check("1.29.1", EventProxy{});  // left out quietly
    // An empty function lifts the refusal. It is kept for the whole process and would otherwise
    // reach later tests.
    refuse_thread_starts_for_tests({});
    // The block runs in a child process, so the refusal set inside it dies with the child and
    // needs no lifting here.
    EXPECT_DEATH(
        {
            refuse_thread_starts_for_tests([](std::string_view what) { return what == "signals"; });
            start_signal_watcher(EventProxy{});
        },
        "failed to spawn thread");
}

// With the other end closed, a read reports the end of the stream rather than a signal, and the
// watcher returns without posting Quit or calling the exit function.
TEST(SignalWatcher, AClosedSocketEndsItWithoutAWord) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ::close(ends[1]);
    bool posted = false;
    bool ended = false;
    watch_signals(
        ends[0],
        [&](UserEvent) {
            posted = true;
            return true;
        },
        1s, [](std::chrono::nanoseconds) {}, [&](int) { ended = true; });
    ::close(ends[0]);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(ended);
}

// A signal that came before the watcher first looked is drained and still counts, once.
TEST(SignalWatcher, ASignalBeforeTheFirstLookStillQuits) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Three bytes stand for three signals. They lie in the socket before watch_signals is called,
    // so nothing new has to arrive to wake it.
    ASSERT_EQ(::write(ends[1], "xyz", 3), 3);
    int quits = 0;
    std::optional<int> status;
    // The other end stays open during the call, so it is the recorded exit that brings the watcher
    // back and not a closed socket. The sleep does nothing, so the delay of one second takes no
    // time.
    watch_signals(
        ends[0],
        [&](UserEvent e) {
            quits += std::holds_alternative<UserEvent::Quit>(e.value) ? 1 : 0;
            return true;
        },
        1s, [](std::chrono::nanoseconds) {}, [&](int s) { status = s; });
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(status, 1);
}

// A child whose UI thread never answers: each signal ends it with status 1 after the delay,
// a burst of them included.
TEST(SignalWatcher, EndsAStuckProcessWithStatusOneAfterTheDelay) {
    // A fork for each signal, because the exit function here really ends its process.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const std::optional<int> socket = register_quit_signals();
            // _exit leaves out the exit handlers and the buffered output copied from the parent.
            // The statuses tell the ways out apart: 3 when the signals couldn't be registered, 4
            // when the end came before Quit was posted, 1 as wanted.
            if (!socket) ::_exit(3);
            std::atomic<bool> quit_posted{false};
            // The detached thread refers to quit_posted on this stack, which stays valid because
            // the child's main thread stays in the pause loop below.
            std::thread([s = *socket, &quit_posted] {
                watch_signals(
                    s,
                    [&](UserEvent e) {
                        quit_posted = std::holds_alternative<UserEvent::Quit>(e.value);
                        return true;
                    },
                    200ms, [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); },
                    [&](int status) { ::_exit(quit_posted ? status : 4); });
            }).detach();
            (void)!::write(ready[1], "r", 1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        // The byte is sent after the signals are registered. A signal sent earlier would kill the
        // child by its default action, and WIFEXITED would be false.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // Bursts of the signal until the child ends.
        int status = 0;
        pid_t ended = 0;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (ended == 0 && std::chrono::steady_clock::now() < until) {
            // More signals arrive while the delay runs, and they must neither stretch it nor end
            // the child in another way. Until waitpid has collected the child its pid can't go to
            // another process.
            for (int i = 0; i < 20; ++i) ::kill(child, signal);
            std::this_thread::sleep_for(20ms);
            ended = ::waitpid(child, &status, WNOHANG);
        }
        // Still running after 30 seconds: killed and collected, so that no process outlives the
        // test.
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child still ran " << signal;
        }
        ASSERT_EQ(ended, child);
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 1) << signal;
    }
}

}  // namespace
}  // namespace qw
