// The app lock on clocks the tests move: leaving and coming back, the tick, the identity
// check's answers, the lock screen, its setting and rows, and an App carried over in the window.
#include "qw/commands/app_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::read_file;
using test::write_file;
using Stage = LockState::Stage;

// Counts in seconds since the epoch. It is global and keeps its value from one test to the next,
// so a test may rely on differences but not on the starting figure.
std::atomic<std::int64_t> g_wall_s{1'800'000'000};

std::chrono::system_clock::time_point test_wall_now() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(g_wall_s.load()));
}

std::vector<std::string> texts(const View& view) {
    std::vector<std::string> out;
    for (const ViewLine& row : view.rows) out.push_back(row.text());
    return out;
}

// Turns the lock flag on and puts the movable wall clock in place of the real one for each test.
// TearDown undoes both before the base class tears down, so neither reaches other tests.
class WindowLock : public test::PieceTest {
  protected:
    void SetUp() override {
        test::PieceTest::SetUp();
        ::setenv("QW_FLAGS", "lock", 1);
        previous_wall = set_wall_clock(&test_wall_now);
    }
    void TearDown() override {
        set_wall_clock(previous_wall);
        ::unsetenv("QW_FLAGS");
        test::PieceTest::TearDown();
    }

    // The cursor goes to the end of "Start", so typing "!" makes "Start!". Locking needs both the
    // flag from SetUp and lock_available, which is set by hand here.
    App piece(LockSetting setting = LockSetting::ByHand) {
        write_file(writing / "Piece.qw", "Start\n");
        App app = open(writing / "Piece.qw");
        app.set_cursor(0, 5);
        app.lock_available = true;
        app.settings.lock = setting;
        return app;
    }
    // Moves the wall clock and the fixture's clock by the same amount. A test that needs the two
    // to disagree changes g_wall_s alone.
    static void away(std::chrono::seconds s) {
        g_wall_s += s.count();
        advance(s);
    }

    WallClock previous_wall = nullptr;
};

TEST_F(WindowLock, OnLeavingLocksAsTheFocusGoesAndNotAgainOnReturn) {
    App app = piece(LockSetting::OnLeaving);
    type(app, "!");
    // The answer tells whether this call brought the lock down, so it is true here and false on
    // the return below, where the window is locked already.
    EXPECT_TRUE(app.focus_changed(false));
    EXPECT_EQ(app.lock_state.stage, Stage::Locked);
    EXPECT_FALSE(app.modified) << "saved first";
    EXPECT_NE(read_file(writing / "Piece.qw").find("Start!"), std::string::npos);
    EXPECT_FALSE(app.focus_changed(true));
    EXPECT_EQ(app.lock_state.stage, Stage::Locked);
    // With no time of leaving kept, there is nothing left to count from once the window is
    // unlocked.
    EXPECT_FALSE(app.left_window_at);
}

TEST_F(WindowLock, AfterAMinuteOnReturnOrByTheTick) {
    {
        App app = piece(LockSetting::AfterMinute);
        EXPECT_FALSE(app.focus_changed(false));
        // One second short of the minute, so the return finds the window open and clears the time
        // of leaving.
        away(59s);
        EXPECT_FALSE(app.focus_changed(true));
        EXPECT_TRUE(app.lock_state.is_open());
        EXPECT_FALSE(app.left_window_at);
    }
    {
        App app = piece(LockSetting::AfterMinute);
        (void)app.focus_changed(false);
        // Exactly a minute is enough: the limit itself counts.
        away(60s);
        EXPECT_TRUE(app.focus_changed(true));
        EXPECT_EQ(app.lock_state.stage, Stage::Locked);
    }
    {
        App app = piece(LockSetting::AfterMinute);
        (void)app.focus_changed(false);
        // Half the minute is gone, so the next wake must come within the 30 seconds that remain,
        // or the lock would come down late.
        away(30s);
        (void)app.tick(30s);
        EXPECT_TRUE(app.lock_state.is_open());
        ASSERT_TRUE(app.next_wake(30s));
        EXPECT_LE(*app.next_wake(30s), 30s);
        // 30 + 30 seconds make up the minute, and the tick locks while the window is still without
        // focus.
        away(30s);
        EXPECT_TRUE(app.tick(60s));
        EXPECT_EQ(app.lock_state.stage, Stage::Locked);
    }
    {
        App app = piece(LockSetting::AfterFiveMinutes);
        (void)app.focus_changed(false);
        g_wall_s -= 3600;  // the clock set back while away
        // The wall clock now reads an hour before the leaving. That is no five minutes away, yet
        // the return locks: time that ran backwards does not count as a short absence.
        EXPECT_TRUE(app.focus_changed(true));
        EXPECT_EQ(app.lock_state.stage, Stage::Locked);
    }
}

// A focus loss soon after an unlock is passed over. At 1900 ms it neither locks nor notes a time
// of leaving; at 1900 + 100 = 2000 ms it locks again.
TEST_F(WindowLock, AFocusLossJustAfterUnlockingIsNotLeaving) {
    App app = piece(LockSetting::OnLeaving);
    app.lock_now();
    app.unlock_answer(0);
    ASSERT_TRUE(app.lock_state.is_open());
    advance(1900ms);
    EXPECT_FALSE(app.focus_changed(false));
    EXPECT_TRUE(app.lock_state.is_open());
    EXPECT_FALSE(app.left_window_at);
    (void)app.focus_changed(true);
    advance(100ms);
    EXPECT_TRUE(app.focus_changed(false));
    EXPECT_EQ(app.lock_state.stage, Stage::Locked);
}

// Answer 0 opens, 1 and 2 keep the lock and each give their own message, and Enter puts the
// checking message in place of the one shown.
TEST_F(WindowLock, TheAnswersAndTheLockScreen) {
    App app = piece();
    // Builds a new view at each call, so it reads the message as it stands at that moment.
    const auto message = [&] { return texts(app.view(10))[4]; };
    app.lock_now();
    View v = app.view(10);
    EXPECT_TRUE(v.status_items.empty());
    EXPECT_FALSE(v.panel);
    EXPECT_FALSE(v.printed_page);
    const std::vector<std::string> rows = texts(v);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], "");
    // The indents are those of centring in 60 columns: (60 - 6) / 2 = 27 for "Locked", (60 - 10) /
    // 2 = 25 for the unlock line and (60 - 18) / 2 = 21 for the checking line, with the arrow and
    // the ellipsis taking one column each.
    EXPECT_EQ(rows[2], std::string(27, ' ') + "Locked");
    EXPECT_EQ(v.rows[2].spans.size(), 1u);
    EXPECT_EQ(v.rows[2].spans[0].bold, 1);
    EXPECT_EQ(v.rows[2].kind, RowKind::Block);
    EXPECT_EQ(v.rows[0].kind, RowKind::Quiet);
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(rows[4], std::string(25, ' ') + "Unlock (↵)");
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(rows[i], "");

    (void)app.handle_key(test::press("", Key::Tag::Enter));
    EXPECT_EQ(message(), std::string(21, ' ') + "Checking it's you…");
    app.unlock_answer(1);
    EXPECT_EQ(trim_white_space(message()), "That didn't open it.  Unlock (↵)");
    (void)app.handle_key(test::press("", Key::Tag::Enter));
    EXPECT_EQ(trim_white_space(message()), "Checking it's you…");
    app.unlock_answer(2);
    EXPECT_EQ(trim_white_space(message()), "Still locked.  Unlock (↵)");
    app.unlock_answer(0);
    EXPECT_TRUE(app.lock_state.is_open());
    EXPECT_TRUE(app.unlocked_at);
    app.unlock_answer(1);
    EXPECT_TRUE(app.lock_state.is_open()) << "an answer while open is ignored";

    app.lock_now();
    // With three rows the blank rows above the heading are given up, and with one the view still
    // has no more rows than asked for.
    EXPECT_EQ(texts(app.view(3))[0], std::string(27, ' ') + "Locked");
    EXPECT_EQ(texts(app.view(1)).size(), 1u);
}

// From ByHand the steps run on leaving, 1, 5, off, and each is in the settings file as soon as the
// command returns.
TEST_F(WindowLock, TheSettingCyclesAndItsRows) {
    App app = piece();
    (void)app.run_command(Command::plain(Command::Tag::NextLock));
    EXPECT_EQ(app.status.value_or(""), "Locks as you leave the window, and opens locked");
    EXPECT_NE(read_file(config / "settings").find("lock = leaving\n"), std::string::npos);
    EXPECT_EQ(lock_settings_row(true, app.settings.lock)->label, "Lock:  ‹ On leaving ›");
    for (const char* written : {"1", "5", "off"}) {
        (void)app.run_command(Command::plain(Command::Tag::NextLock));
        EXPECT_NE(read_file(config / "settings").find(std::string("lock = ") + written + "\n"),
                  std::string::npos);
    }
    (void)app.run_command(Command::plain(Command::Tag::PrevLock));
    // One step back from off is five minutes, so the two commands walk the same ring in opposite
    // directions.
    EXPECT_EQ(app.settings.lock, LockSetting::AfterFiveMinutes);

    const Menu menu = app.menu_entries();
    const auto open_row = row_of_command(menu, Command::plain(Command::Tag::OpenMenu));
    const auto lock_row = row_of_command(menu, Command::plain(Command::Tag::Lock));
    ASSERT_TRUE(lock_row);
    // The lock's row comes straight after the OpenMenu row, or first when the menu has no such
    // row.
    EXPECT_EQ(lock_row, open_row ? *open_row + 1 : 0);
    EXPECT_EQ(menu.entries[*lock_row].help,
              "Hides everything behind a plain screen until you unlock it. Your writing is saved "
              "first.");
    EXPECT_FALSE(lock_settings_row(false, LockSetting::OnLeaving));
}

TEST_F(WindowLock, WithoutTheFlagOrTheDesktopNothingLocks) {
    // Round 0 takes the flag away and round 1 the desktop's support, so each is shown to be needed
    // by itself. The flag is set again at the end of a round, or round 1 would be missing both.
    for (int round = 0; round < 2; ++round) {
        App app = piece(LockSetting::OnLeaving);
        if (round == 0) ::unsetenv("QW_FLAGS");
        if (round == 1) app.lock_available = false;
        (void)app.run_command(Command::plain(Command::Tag::Lock));
        (void)app.focus_changed(false);
        EXPECT_FALSE(app.lock_at_start());
        EXPECT_TRUE(app.lock_state.is_open());
        EXPECT_FALSE(row_of_command(app.menu_entries(), Command::plain(Command::Tag::Lock)));
        ::setenv("QW_FLAGS", "lock", 1);
    }
}

TEST_F(WindowLock, AtStartAndCarriedOver) {
    App first = piece(LockSetting::OnLeaving);
    type(first, "!");
    EXPECT_TRUE(first.lock_at_start());
    EXPECT_TRUE(first.modified) << "no saving at start";

    App next(test::doc_of("", test::short_lines(1)), std::nullopt);
    // The new App has a document of its own and takes over the locked stage and the availability
    // from the old one.
    next.carry_lock_from(first);
    EXPECT_EQ(next.lock_state.stage, Stage::Locked);
    EXPECT_EQ(next.last_unlock_answer, 255);
    EXPECT_TRUE(next.lock_available);

    App open_app = piece(LockSetting::AfterMinute);
    (void)open_app.focus_changed(false);
    App carried(test::doc_of("", test::short_lines(1)), std::nullopt);
    carried.settings.lock = LockSetting::AfterMinute;
    carried.carry_lock_from(open_app);
    EXPECT_TRUE(carried.lock_state.is_open());
    // This App has not lost the focus itself. It locks because the time of leaving came over from
    // open_app, so the minute goes on counting across the change.
    away(60s);
    EXPECT_TRUE(carried.tick(60s));
    EXPECT_EQ(carried.lock_state.stage, Stage::Locked);
}

}  // namespace
}  // namespace qw
