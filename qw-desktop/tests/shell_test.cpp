/*
 * Checks the pure parsing and timing helpers with fixed inputs, then drives a Shell with painting,
 * planning and timer handling called directly, so no event loop runs. In the pacing tests
 * plan_next_wake receives the current time as an argument and answers with a wake time, while
 * handle_timer_wake takes no time, so those tests move the clock with test::advance_clock instead.
 * Both work from the same Shell fields: the time of the last key, the start of the last frame, the
 * splash, typing and closing states. What a wake achieved shows in redraw_wanted, which a test
 * must clear itself before it can observe a second request.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixture.hpp"
#include "qw/shell.hpp"
#include "qw/status_texts.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

TEST(WindowSize, TakesWidthXHeightOfDigits) {
    using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // Both halves must be whole unsigned 32-bit numbers. A leading plus is accepted, but a minus,
    // a space, an empty half or a second "x" refuses the entire text.
    EXPECT_EQ(parse_window_size("1000x700"), Size({1000, 700}));
    EXPECT_EQ(parse_window_size("+1000x+700"), Size({1000, 700}));
    EXPECT_EQ(parse_window_size("1000x700x5"), std::nullopt);
    // 4294967295 is the largest 32-bit value. One more, in the list below, is refused rather than
    // wrapped round to 0.
    EXPECT_EQ(parse_window_size("4294967295x1"), Size({4294967295u, 1}));
    for (const char* bad : {"1000x", "x700", "-5x700", "1000", "", "10 x 7", "4294967296x1", "+x7",
                            "0x10y"})
        EXPECT_EQ(parse_window_size(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_window_size(nullptr), std::nullopt);
}

TEST(BaseTextSize, FollowsTheWindowsHeightWithinItsBounds) {
    // The height is divided by the scale-independent third argument and then by 1.3: 1200 / 44 /
    // 1.3 is 20.98. The width plays no part in the call.
    EXPECT_NEAR(base_text_size(1200, 1, 44), 1200.0f / 44 / 1.3f, 1e-4);
    EXPECT_NEAR(base_text_size(1200, 1, 44), 20.98f, 0.01);
    // 300 / 56 / 1.3 is about 4.1, so the lower bound of 9 takes over.
    EXPECT_FLOAT_EQ(base_text_size(300, 1, 56), 9);
    // At scale 2 it stays between 18 and 128.
    EXPECT_FLOAT_EQ(base_text_size(100, 2, 56), 18);
    // 100000 / 34 / 1.3 is over 2000, cut to 128. Both bounds are doubled here because the scale
    // is 2.
    EXPECT_FLOAT_EQ(base_text_size(100000, 2, 34), 128);
}

TEST(FrameTimes, DurationsKeepEveryDigitDownToTheNanosecond) {
    // The unit is the largest one that leaves a value of at least 1, and trailing zeros are
    // dropped: 4213000 ns reads 4.213ms, while one nanosecond more needs all six decimals. Zero
    // has no such unit and is written in nanoseconds.
    EXPECT_EQ(frame_duration_text(4213000ns), "4.213ms");
    EXPECT_EQ(frame_duration_text(4213001ns), "4.213001ms");
    EXPECT_EQ(frame_duration_text(16ms), "16ms");
    EXPECT_EQ(frame_duration_text(1500ms), "1.5s");
    EXPECT_EQ(frame_duration_text(999ns), "999ns");
    EXPECT_EQ(frame_duration_text(1500ns), "1.5µs");
    EXPECT_EQ(frame_duration_text(0ns), "0ns");
}

TEST(PixelDensity, TheGivenMillimetresElseTheXServers) {
    // Only the width counts towards the result: 1920 px over 344 mm is 5.58 px per mm.
    const std::optional<float> given = pixels_per_mm_from("344x194", 1920, std::nullopt);
    ASSERT_TRUE(given);
    EXPECT_NEAR(*given, 5.58f, 0.01f);
    // Blanks around the numbers are accepted here, unlike in a window size.
    EXPECT_NEAR(*pixels_per_mm_from(" 344 x 194 ", 1920, std::nullopt), 5.58f, 0.01f);
    // Too small: the X server's figures serve.
    EXPECT_NEAR(*pixels_per_mm_from("40x25", 1920, std::pair{1280, 338}), 1280.0f / 338, 1e-4);
    // With no second source a refused size leaves nothing, so callers must be ready for an empty
    // result.
    EXPECT_EQ(pixels_per_mm_from("40x25", 1920, std::nullopt), std::nullopt);
    EXPECT_EQ(pixels_per_mm_from("abcx194", 1920, std::nullopt), std::nullopt);
    // Implausible densities give none.
    EXPECT_EQ(pixels_per_mm_from("60x40", 4000, std::nullopt), std::nullopt);
    // The X server's figures face the plausibility test too: 1280 px over 40 mm would be 32 px per
    // mm.
    EXPECT_EQ(pixels_per_mm_from(nullptr, 1920, std::pair{1280, 40}), std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so flags set on this shell don't carry
// over to the next one.
class PacingTest : public test::EditorTest {
  protected:
    Shell shell{test::make_app({test::body("A line")}), Painter(24.0f, true), TuiState(true)};
};

// The states are switched on one after another and never off, so each later block also proves that
// its rule wins over the earlier ones: closing before splash, splash before typing. Reordering the
// blocks would lose that.
TEST_F(PacingTest, TheFirstRuleThatAppliesPlansTheWake) {
    const SteadyTime now = monotonic_now();
    shell.last_input_at = now;
    shell.frame_started_at = now;

    // Nothing to wait for: sleep until an event comes.
    EXPECT_EQ(plan_next_wake(shell, now).kind, WakePlan::Kind::WaitForEvent);

    // Typing: 2 s after the last key, but at least 50 ms ahead.
    shell.tui.typing = true;
    // The later of two times is taken: the last key plus 2 s, or the asking time plus 50 ms. At
    // 500 ms that is 2000 against 550, at 1990 ms it is 2000 against 2040. The 50 ms floor keeps
    // an overdue wake from being planned in the past.
    WakePlan plan = plan_next_wake(shell, now + 500ms);
    EXPECT_EQ(plan.kind, WakePlan::Kind::WakeAt);
    EXPECT_EQ(plan.at, now + 2s);
    plan = plan_next_wake(shell, now + 1990ms);
    EXPECT_EQ(plan.at, now + 1990ms + 50ms);
    plan = plan_next_wake(shell, now + 5s);
    EXPECT_EQ(plan.at, now + 5s + 50ms);

    // The splash paints every 33 ms.
    shell.splash = true;
    EXPECT_EQ(plan_next_wake(shell, now).at, now + 33ms);

    // Closing: 2.2 s after the closing screen began, then the loop ends.
    shell.quit_at = now;
    plan = plan_next_wake(shell, now + 1s);
    EXPECT_EQ(plan.kind, WakePlan::Kind::WakeAt);
    EXPECT_EQ(plan.at, now + 2200ms);
    // The end is inclusive: at exactly 2200 ms the loop is told to end, not to wake once more.
    EXPECT_EQ(plan_next_wake(shell, now + 2200ms).kind, WakePlan::Kind::EndLoop);
}

TEST_F(PacingTest, AnAnimationPaintsSixteenMillisecondsAfterTheLastFrame) {
    const SteadyTime now = monotonic_now();
    shell.frame_started_at = now;
    shell.painter.arrow_pulse = true;
    // The 16 ms run from the start of the last frame, not from the moment of asking, so asking 4
    // ms in leaves a wait of 12 ms.
    EXPECT_EQ(plan_next_wake(shell, now + 4ms).at, now + 16ms);
    // Already past: at once.
    EXPECT_EQ(plan_next_wake(shell, now + 40ms).at, now + 40ms);
}

TEST_F(PacingTest, TheTypingFlagClearsTwoSecondsAfterTheLastKey) {
    shell.headless_window = true;
    shell.last_input_at = monotonic_now();
    shell.tui.typing = true;
    // 1500 ms and then 500 ms make exactly 2 s, so the flag clears on the limit itself. The first
    // wake also shows that an early one asks for no needless painting.
    test::advance_clock(1500ms);
    handle_timer_wake(shell);
    EXPECT_TRUE(shell.tui.typing);
    EXPECT_FALSE(shell.redraw_wanted);
    test::advance_clock(500ms);
    handle_timer_wake(shell);
    EXPECT_FALSE(shell.tui.typing);
    EXPECT_TRUE(shell.redraw_wanted);
}

TEST_F(PacingTest, TheEditorsTimersWaitUntilTheSplashIsOver) {
    shell.headless_window = true;
    shell.splash = true;
    // The message is 5 s old at the first wake, long enough to expire. The clock isn't moved
    // again, so the splash alone accounts for its surviving that wake and going at the next.
    shell.app.timed_message = TimedText{"Saved", monotonic_now()};
    test::advance_clock(5s);
    handle_timer_wake(shell);
    EXPECT_TRUE(shell.redraw_wanted);  // the splash moves on
    EXPECT_TRUE(shell.app.timed_message) << "a timer ran during the splash";
    shell.splash = false;
    shell.redraw_wanted = false;
    handle_timer_wake(shell);
    EXPECT_FALSE(shell.app.timed_message);
    EXPECT_TRUE(shell.redraw_wanted);
}

TEST_F(PacingTest, AFrameFollowsTheLastOneThatMoved) {
    shell.headless_window = true;
    const SteadyTime now = monotonic_now();
    shell.frame_started_at = now;
    shell.frame_moving = true;
    // A moving frame is paced like an animation, 16 ms after the frame started. Once frame_moving
    // is false the plan returns to waiting for an event, so a still screen causes no wakes.
    EXPECT_EQ(plan_next_wake(shell, now).at, now + 16ms);
    handle_timer_wake(shell);
    EXPECT_TRUE(shell.redraw_wanted);
    shell.frame_moving = false;
    shell.redraw_wanted = false;
    EXPECT_EQ(plan_next_wake(shell, now).kind, WakePlan::Kind::WaitForEvent);
    handle_timer_wake(shell);
    EXPECT_FALSE(shell.redraw_wanted);
}

TEST_F(PacingTest, TheClosingScreenIsPaintedWhateverElseIsSet) {
    shell.headless_window = true;
    shell.quit_at = monotonic_now();
    shell.update_notice = "Quenwick 2.0.0";
    shell.splash = true;
    // Both frames have the same size and come from the same text, so the comparison below can
    // differ only in what was painted.
    std::optional<Frame> closing = paint_screen(shell, 320, 200, 1, std::nullopt);
    ASSERT_TRUE(closing);
    shell.quit_at.reset();
    shell.update_notice.reset();
    shell.splash = false;
    std::optional<Frame> writing = paint_screen(shell, 320, 200, 1, std::nullopt);
    ASSERT_TRUE(writing);
    EXPECT_NE(*closing, *writing);
    // A surface with no width yields no frame, which callers have to check for before they use the
    // result.
    EXPECT_EQ(paint_screen(shell, 0, 200, 1, std::nullopt), std::nullopt);
}

TEST_F(PacingTest, TheTextSizeFollowsTheWindowOnlyPastHalfAPixel) {
    shell.headless_window = true;
    ASSERT_TRUE(paint_screen(shell, 400, 1200, 1, std::nullopt));
    EXPECT_NEAR(shell.painter.base_size, 20.98f, 0.01f);
    const float before = shell.painter.base_size;
    // 1210 px gives 21.15: within half a pixel, so nothing changes.
    ASSERT_TRUE(paint_screen(shell, 400, 1210, 1, std::nullopt));
    // Exact equality is meant: the old size is kept as it was, not recomputed to something close.
    // At 1300 px the result is 22.73, a change of 1.75, and it is taken.
    EXPECT_EQ(shell.painter.base_size, before);
    ASSERT_TRUE(paint_screen(shell, 400, 1300, 1, std::nullopt));
    EXPECT_NEAR(shell.painter.base_size, 1300.0f / 44 / 1.3f, 1e-3);
}

// The row's label comes from offered_update and update_ready, not from the notice passed in, which
// is only stored in update_notice. Other rows keep their labels.
TEST_F(PacingTest, ANoticeReplacesTheOpenMenusUpdateRowInItsInstallOrRestartForm) {
    App& app = shell.app;
    app.offered_update = "1.30.0";
    for (const bool ready : {true, false}) {
        app.update_ready = ready;
        // The menu is built anew for each value because replace_notice rewrites the row in place.
        app.menu = Menu{"Settings", {}, 0, ""};
        app.menu->entries.emplace_back("Text size", "", Command::plain(Command::Tag::BiggerText));
        app.menu->entries.emplace_back("Check for updates", "",
                                       Command::plain(Command::Tag::LookForUpdates));
        replace_notice(app, "Up to date");
        EXPECT_EQ(app.menu->entries[0].label, "Text size");
        EXPECT_EQ(app.menu->entries[1].label, ready ? "Install 1.30.0" : "Restart into 1.30.0");
        EXPECT_EQ(app.menu->entries[1].keys, "Ctrl+Shift+R");
        EXPECT_EQ(app.update_notice, "Up to date");
    }
}

}  // namespace
}  // namespace qw
