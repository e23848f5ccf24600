#include "qw/tui_state.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::advance_clock;
using test::fake_now;

class TuiStateTest : public test::EditorTest {};

TEST(SlideMs, ReadsAnUnsignedDecimalWithAnOptionalPlus) {
    struct Case {
        const char* text;
        std::uint64_t ms;
    };
    for (const Case c : {Case{"+250", 250}, Case{"250", 250}, Case{"0", 0}, Case{"-5", 160},
                         Case{"", 160}, Case{"+", 160}, Case{"++5", 160}, Case{"12ab", 160},
                         Case{" 12", 160}, Case{"18446744073709551615", 18446744073709551615u},
                         Case{"18446744073709551616", 160}, Case{nullptr, 160}})
        EXPECT_EQ(parse_slide_ms(c.text), c.ms) << (c.text ? c.text : "(unset)");
}

TEST_F(TuiStateTest, NoTextAreaMapsNothing) {
    TuiState state(false);
    EXPECT_FALSE(cell_to_text_position(state, 3, 2, false));
    EXPECT_FALSE(cell_to_text_position(state, 3, 2, true));
}

TEST_F(TuiStateTest, PressesStayInsideTheTextAreaAndDragsGoAnywhere) {
    TuiState state(false);
    state.excluded = std::vector<ExcludedRect>{{30, 40, 0, 10}};
    state.text_left = 5;
    state.text_bound = 40;
    state.text_rows = 10;
    state.text_top = 1;
    using P = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(cell_to_text_position(state, 7, 3, false), (P{2, 2}));
    EXPECT_EQ(cell_to_text_position(state, 2, 3, false), (P{-3, 2}));  // left of the text
    EXPECT_FALSE(cell_to_text_position(state, -1, 3, false));
    EXPECT_FALSE(cell_to_text_position(state, 7, 0, false));   // above the area
    EXPECT_FALSE(cell_to_text_position(state, 7, 11, false));  // below it
    EXPECT_FALSE(cell_to_text_position(state, 40, 3, false));  // past the bound
    EXPECT_FALSE(cell_to_text_position(state, 30, 3, false));  // in the excluded panel
    EXPECT_EQ(cell_to_text_position(state, 29, 3, false), (P{24, 2}));
    // A drag keeps selecting beyond the text on every side.
    EXPECT_EQ(cell_to_text_position(state, 0, 0, true), (P{-5, -1}));
    EXPECT_EQ(cell_to_text_position(state, 35, 20, true), (P{30, 19}));
}

TEST_F(TuiStateTest, SlidesEaseOutOverTheirLength) {
    TuiState state(false);
    state.slide_length_ms = 160;
    EXPECT_FALSE(state.is_animating());
    EXPECT_EQ(slide_progress(state, std::nullopt), 1.0f);
    state.slide_a = slide_start_now(state);
    EXPECT_TRUE(slides_running(state));
    EXPECT_EQ(slide_remaining(41, slide_progress(state, state.slide_a)), 41u);
    advance_clock(80ms);
    // Half way: a quarter of the distance remains.
    EXPECT_EQ(slide_remaining(41, slide_progress(state, state.slide_a)), 10u);
    advance_clock(80ms);
    EXPECT_EQ(slide_remaining(41, slide_progress(state, state.slide_a)), 0u);
    EXPECT_FALSE(slides_running(state));
    // The flag of the last frame keeps the window loop painting once more.
    state.sliding = true;
    EXPECT_TRUE(state.is_animating());
}

TEST_F(TuiStateTest, AZeroLengthOrNoAnimationEndsSlidesAtOnce) {
    TuiState instant(false);
    instant.slide_length_ms = 0;
    instant.slide_c = slide_start_now(instant);
    EXPECT_EQ(slide_progress(instant, instant.slide_c), 1.0f);
    EXPECT_FALSE(instant.is_animating());

    TuiState still(true);
    still.slide_b = slide_start_now(still);
    EXPECT_EQ(slide_remaining(30, slide_progress(still, still.slide_b)), 0u);
    EXPECT_FALSE(still.is_animating());
}

TEST_F(TuiStateTest, TheCardSlidesFromWhereItIsToEachNewTarget) {
    TuiState state(false);
    state.slide_length_ms = 160;
    EXPECT_EQ(card_offset(state, 0), 0u);
    // The card gets a title line: it slides out by its width + 1.
    EXPECT_EQ(card_offset(state, 21), 0u);
    advance_clock(80ms);
    EXPECT_EQ(card_offset(state, 21), 21u - 5u);  // ⌊21 · 0.25 + 0.5⌋ = 5 still to go
    // Turned back half way: it comes in again from where it stood.
    EXPECT_EQ(card_offset(state, 0), 16u);
    EXPECT_EQ(state.slide_d_from, 16u);
    advance_clock(160ms);
    EXPECT_EQ(card_offset(state, 0), 0u);

    TuiState still(true);
    EXPECT_EQ(card_offset(still, 21), 21u);
    EXPECT_FALSE(still.slide_d);
}

}  // namespace
}  // namespace qw
