// The periodic tick and the waits between ticks on injected clocks, and the screen text that
// carries the screen and the cursor across a restart.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/analytics/session.hpp"
#include "qw/storage/save.hpp"
#include "usage_outbox.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using test::write_file;

// Checks what an App does as time passes, and how its screen and cursor are written to text and
// read back. Two clocks drive the timed tests: `advance` moves the monotonic one, while the wall
// clock stands still at kWallNow. The idle time is a third input, handed to `next_wake` and `tick`
// as an argument, so a test sets it apart from both clocks. `next_wake` gives the wait and `tick`
// does what has come due; `screen_name` writes the text that `restore_screen` reads.
constexpr std::int64_t kWallNow = 1'800'000'000;

std::chrono::system_clock::time_point fixed_wall() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kWallNow));
}

class Tick : public test::PieceTest {
  protected:
    void SetUp() override {
        test::PieceTest::SetUp();
        // The clock belongs to no App, so the one it replaces is kept for TearDown to put back.
        previous_wall = set_wall_clock(&fixed_wall);
    }
    void TearDown() override {
        // Clears an injected failure even when a failed ASSERT ended the test early, so it can't
        // reach the next test's saves.
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        set_wall_clock(previous_wall);
        test::PieceTest::TearDown();
    }

    static App plain(std::size_t paragraphs = 1) {
        return App(test::doc_of("", test::short_lines(paragraphs)), std::nullopt);
    }

    // A piece opened from disk with one unsaved edit. "Start" has 5 letters, so the "!" lands at
    // its end and the autosave test can look for "Start!" in the file.
    App modified_piece() {
        write_file(writing / "Piece.qw", "Start\n");
        App app = open(writing / "Piece.qw");
        app.set_cursor(0, 5);
        type(app, "!");
        return app;
    }

    WallClock previous_wall = nullptr;
};

// Each row gives a fresh App one state and the wait that follows from it. A notice lasts 4 s, so
// one 1 s old leaves 3 s. A deadline that is past or very near gives a short floor, not zero: 50
// ms for an old notice, 10 ms for a move with 5 ms left of its 700 ms.
TEST_F(Tick, TheWaitUntilTheNextDeadline) {
    struct Row {
        const char* name;
        void (*set)(App&);
        nanoseconds idle;
        std::optional<nanoseconds> wait;
    };
    // The minutes since saving change on whole minutes: 75 s after a save the next change is at
    // 120 s, so the wait is 45 s. Exact comparison works because the monotonic clock stands still
    // between `set` and `next_wake`.
    const Row rows[] = {
        {"nothing pending", [](App&) {}, 10s, std::nullopt},
        {"a notice 1 s old",
         [](App& a) { a.timed_message = TimedText{"Hello", monotonic_now() - 1s}; }, 0s, 3s},
        {"a notice past its time",
         [](App& a) { a.timed_message = TimedText{"Hello", monotonic_now() - 5s}; }, 0s, 50ms},
        {"an armed Delete", [](App& a) { a.pending_throw = PendingThrow{"x", monotonic_now() - 2s}; },
         0s, 3s},
        {"a kind change", [](App& a) { a.kind_flash = KindFlash{0, monotonic_now()}; }, 0s, 60ms},
        {"a paragraph move about to settle", [](App& a) { a.move_state = MoveState{}; }, 695ms,
         10ms},
        {"a paragraph move", [](App& a) { a.move_state = MoveState{}; }, 200ms, 500ms},
        {"saved 75 s ago", [](App& a) { a.saved_at = kWallNow - 75; }, 0s, 45s},
        {"saved by a clock ahead of ours", [](App& a) { a.saved_at = kWallNow + 30; }, 0s, 60s},
        {"the shortest wins",
         [](App& a) {
             // 45 s to the next minute against 5 - 2 = 3 s for the armed Delete.
             a.saved_at = kWallNow - 75;
             a.pending_throw = PendingThrow{"x", monotonic_now() - 2s};
         },
         0s, 3s},
        {"a drag step due", [](App& a) { a.drag_step_at = monotonic_now() - 55ms; }, 0s, 10ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        App app = plain();
        row.set(app);
        EXPECT_EQ(app.next_wake(row.idle), row.wait);
    }
}

TEST_F(Tick, TheAutosaveAndRecoveryWaits) {
    App app = modified_piece();
    EXPECT_EQ(app.next_wake(0s), 300ms) << "the recovery copy comes first";
    // 40 ms are left of the 300 ms pause, raised to the 50 ms floor.
    EXPECT_EQ(app.next_wake(260ms), 50ms);
    // Marking the latest edit as copied removes the recovery wait and leaves the autosave, due at
    // 1.5 s idle: 500 ms more after 1 s.
    app.recovery_edit_count = app.edit_count;
    EXPECT_EQ(app.next_wake(1s), 500ms);
    // 2 s idle is already past the 1.5 s mark, so the wait runs to the other limit: 20 - 19 = 1 s.
    advance(19s);
    EXPECT_EQ(app.next_wake(2s), 1s) << "20 s after the piece became modified";
}

TEST_F(Tick, ANoticeGoesAtFourSecondsAndAnArmedDeleteAtFive) {
    App app = plain();
    app.timed_message = TimedText{"Hello", monotonic_now()};
    app.pending_throw = PendingThrow{"x", monotonic_now()};
    advance(3999ms);
    EXPECT_FALSE(app.tick(4s));
    EXPECT_TRUE(app.timed_message);
    advance(1ms);
    EXPECT_TRUE(app.tick(4s));
    EXPECT_FALSE(app.timed_message);
    EXPECT_TRUE(app.pending_throw);
    advance(1s);
    EXPECT_TRUE(app.tick(5s));
    EXPECT_FALSE(app.pending_throw);
    EXPECT_FALSE(app.tick(6s)) << "nothing left to show";
}

// While the animation runs `tick` answers true each time. The tick at 900 ms clears it and still
// answers true, so the last frame is drawn over; the one after answers false.
TEST_F(Tick, AKindChangeAnimatesForNineTenthsOfASecond) {
    App app = plain();
    app.kind_flash = KindFlash{0, monotonic_now()};
    EXPECT_TRUE(app.tick(0s));
    advance(899ms);
    EXPECT_TRUE(app.tick(0s));
    EXPECT_TRUE(app.kind_flash);
    advance(1ms);
    EXPECT_TRUE(app.tick(0s));
    EXPECT_FALSE(app.kind_flash);
    EXPECT_FALSE(app.tick(0s));
}

TEST_F(Tick, AnIdleWriterIsAutosavedAndAFailedTryWaitsTenSeconds) {
    App app = modified_piece();
    app.recovery_edit_count = app.edit_count;
    advance(1s);
    app.tick(1499ms);
    EXPECT_TRUE(app.modified);
    EXPECT_TRUE(app.tick(1500ms));
    EXPECT_FALSE(app.modified);
    EXPECT_NE(test::read_file(writing / "Piece.qw").find("Start!"), std::string::npos);

    type(app, "?");
    app.recovery_edit_count = app.edit_count;
    // The failure is lifted again before the next ticks, so only the 10 s pause, counted on the
    // monotonic clock from `autosave_failed_at`, can hold the save back at 9 s.
    inject_piece_save_failure(AtomicWriteStep::Rename, EIO);
    app.tick(2s);
    ASSERT_TRUE(app.autosave_failed_at);
    const SteadyTime failed = *app.autosave_failed_at;
    inject_piece_save_failure(AtomicWriteStep::None, 0);
    advance(9s);
    app.tick(11s);
    EXPECT_TRUE(app.modified) << "not retried within 10 s";
    EXPECT_EQ(app.autosave_failed_at, failed);
    advance(1s);
    app.tick(12s);
    EXPECT_FALSE(app.modified);
}

TEST_F(Tick, TheRecoveryCopyAtTheFirstTickAfterAPause) {
    App app = modified_piece();
    const std::uint64_t before = app.recovery_edit_count;
    ASSERT_NE(before, app.edit_count);
    advance(290ms);
    app.tick(290ms);
    EXPECT_EQ(app.recovery_edit_count, before);
    advance(10ms);
    app.tick(300ms);
    EXPECT_EQ(app.recovery_edit_count, app.edit_count);
}

// 75 s is one whole minute. The second tick finds the same figure and answers false, as nothing
// needs drawing.
TEST_F(Tick, TheMinutesSinceSavingFollowTheWallClock) {
    App app = plain();
    app.saved_at = kWallNow - 75;
    EXPECT_TRUE(app.tick(0s));
    EXPECT_EQ(app.saved_minutes_ago, 1u);
    EXPECT_FALSE(app.tick(0s));
    app.saved_at = kWallNow + 100;
    EXPECT_TRUE(app.tick(0s));
    EXPECT_EQ(app.saved_minutes_ago, 0u) << "a clock that reads earlier gives 0";
}

TEST_F(Tick, FiveMinutesIdleSendsTheUsageSession) {
    test::ReleasedCopy usage(data);
    App app = plain();
    EXPECT_FALSE(usage_session_due(0s)) << "nothing counted yet";
    count_feature("Save");
    advance(10s);
    app.tick(299s);
    EXPECT_TRUE(usage_session_due(10s)) << "not yet sent";
    EXPECT_TRUE(usage.named("session").empty());
    app.tick(300s);
    EXPECT_FALSE(usage_session_due(1s)) << "sent: no session until the next count";
    ASSERT_EQ(usage.named("session").size(), 1u);
    const std::vector<nlohmann::json> used = usage.named("feature used");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0]["properties"]["feature"], "Save");
}

// ---- The screen text ----

App pages_of(std::size_t wanted) {
    // Adds four short paragraphs at a time until the layout gives the wanted page count.
    // ADD_FAILURE is used because ASSERT can't leave a function that returns a value.
    for (std::size_t n = 10; n < 400; n += 4) {
        App app(test::doc_of("a4-manuscript", test::short_lines(n)), std::nullopt);
        if (app.page_count() == wanted) return app;
    }
    ADD_FAILURE() << "no piece of " << wanted << " pages";
    return App(Document{}, std::nullopt);
}

TEST_F(Tick, TheScreenText) {
    App app = plain(3);
    app.set_cursor(2, 4);
    EXPECT_EQ(app.screen_name(), "2:4 writing");
    app.set_cursor(0, 0);
    app.screen = Screen::Page{3};
    EXPECT_EQ(app.screen_name(), "0:0 page 3");
    app.screen = Screen::Help{};
    EXPECT_EQ(app.screen_name(), "0:0 help");
    app.screen = Screen::Outline{};
    EXPECT_EQ(app.screen_name(), "0:0 outline");
    app.run_command(Command::plain(Command::Tag::MainMenu));
    EXPECT_EQ(app.screen_name(), "0:0 menu");
    app.run_command(Command::open_submenu(Submenu::More));
    ASSERT_EQ(app.menu->title, "Settings");
    EXPECT_EQ(app.screen_name(), "0:0 settings");
}

// Position and screen are read apart: a bad position keeps the cursor at {1, 2} while the named
// screen still opens. 18446744073709551616 is 2^64, one too big for 64 bits, and is refused, not
// wrapped to 0. Offset 99999 is cut to the 11 letters of "seven seven", but paragraph 9 of 8 is
// refused.
TEST_F(Tick, RestoringTheScreen) {
    struct Row {
        const char* text;
        Position cursor;
        std::size_t screen;
    };
    const std::vector<std::string> paragraphs = {"zero", "one", "two two", "three", "four",
                                                 "five", "six", "seven seven"};
    const Row rows[] = {
        {"x:5 help", {1, 2}, 2},
        {"2: help", {1, 2}, 2},
        {"18446744073709551616:0 help", {1, 2}, 2},
        {"-1:0 help", {1, 2}, 2},
        {"7:99999 writing", {7, 11}, 0},
        {"+2:+3 writing", {2, 3}, 0},
        {"9:0 writing", {1, 2}, 0},
        {"", {1, 2}, 0},
        {"3:1", {3, 1}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<Paragraph> paras;
        for (const std::string& t : paragraphs) paras.push_back(test::para(ParagraphKind::Body, t));
        App app(test::doc_of("", std::move(paras)), std::nullopt);
        app.set_cursor(1, 2);
        app.restore_screen(row.text);
        EXPECT_EQ(app.cursor, row.cursor);
        EXPECT_EQ(app.screen.number(), row.screen);
    }
}

// "é" takes two bytes in UTF-8, so offset 1 falls between them and goes down to 0.
TEST_F(Tick, RestoringAnOffsetInsideACharacterLowersItToItsStart) {
    App app(test::doc_of("", {test::para(ParagraphKind::Body, "zero"),
                              test::para(ParagraphKind::Body, "élan")}),
            std::nullopt);
    app.restore_screen("1:1 writing");
    EXPECT_EQ(app.cursor, (Position{1, 0}));
}

TEST_F(Tick, RestoringAPageCutsToTheLastAndNeverLeavesTheStartScreen) {
    App two = pages_of(2);
    // Page numbers in the text count from 0, so the last of two pages is 1.
    two.restore_screen("0:0 page 3");
    EXPECT_EQ(two.screen, Screen(Screen::Page{1}));

    App home = App::home();
    const Screen before = home.screen.clone();
    home.restore_screen("0:0 page 3");
    EXPECT_EQ(home.screen, before);
    home.restore_screen("0:0 writing");
    EXPECT_EQ(home.screen, before) << "naming the writing sets no screen";
}

TEST_F(Tick, RestoringSettingsPutsThemOverTheMainMenu) {
    App app = plain();
    app.restore_screen("0:0 settings");
    ASSERT_EQ(app.screen.number(), 4u);
    EXPECT_EQ(app.menu->title, "Settings");
    // Esc has a main menu to go back to, with the entry that opens the settings selected.
    app.handle_key(test::press("", Key::Tag::Esc));
    ASSERT_EQ(app.screen.number(), 4u);
    EXPECT_EQ(app.menu->title, "Menu");
    EXPECT_EQ(app.menu->entries[app.menu->selected].command,
              Command::open_submenu(Submenu::More));
}

}  // namespace
}  // namespace qw
