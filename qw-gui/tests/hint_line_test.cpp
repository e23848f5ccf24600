#include "qw/hint_line.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/painter.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr Rgba paper{248, 241, 227, 255};

// Lettering 15 pixels high: a key symbol's cell is then 9 pixels wide.
Painter painter_of_unit_15(bool no_animation = true) {
    Painter painter(24.0f, no_animation);
    painter.label_size = 0;
    painter.scale = 1.25f;
    return painter;
}

Frame paper_frame(std::uint32_t w, std::uint32_t h) {
    Frame f = *Frame::make(w, h);
    f.fill(paper);
    return f;
}

bool blank_columns(const Frame& f, std::uint32_t x0, std::uint32_t x1) {
    for (std::uint32_t y = 0; y < f.height(); ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            if (f.pixel(x, y) != paper) return false;
    return true;
}

TEST(HintLine, NarrowWindowsDropItemsKeyHintsLast) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> kept;
    };
    // 10-pixel lettering: a character is estimated at 6 pixels, and 20 pixels are kept clear.
    const Case cases[] = {
        {"From Corran  ·  Page 1 of 2  ·  Next page (Esc)", 302,
         {"From Corran", "Page 1 of 2", "Next page (Esc)"}},
        {"From Corran  ·  Page 1 of 2  ·  Next page (Esc)", 300, {"Page 1 of 2", "Next page (Esc)"}},
        {"From Corran  ·  Page 1 of 2  ·  Next page (Esc)", 200, {"Next page (Esc)"}},
        {"From Corran  ·  Page 1 of 2  ·  Next page (Esc)", 10, {"Next page (Esc)"}},
        {"Back (←)  ·  Open (↵)  ·  Put away (Esc)", 200, {"Back (←)", "Put away (Esc)"}},
        {"Back (←)  ·  Open (↵)  ·  Put away (Esc)", 100, {"Put away (Esc)"}},
        {"Only one item that is far too long", 10, {"Only one item that is far too long"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_hint_items(c.text, 10, c.width), c.kept) << c.text << " in " << c.width;
}

TEST(HintLine, AKeySymbolIsStrokedInItsOwnCellAndTheEraseKeysSecondHalfDrawsNothing) {
    Painter painter = painter_of_unit_15();
    ASSERT_EQ(hint_unit(painter), 15.0f);
    // A width below the text's keeps it at x = u.
    Frame alone = paper_frame(120, 30);
    draw_hint_line(painter, alone, "Z", 1, 1, 22);
    for (const char* symbol : {"\u2318", "\uE102"}) {
        const bool erase = std::string_view(symbol) == "\uE102";
        Frame with = paper_frame(120, 30);
        draw_hint_line(painter, with, std::string(symbol) + "Z", 1, 1, 22);
        // The letter after it stands 9 pixels on; the stroke may reach a little past its cell.
        for (std::uint32_t y = 0; y < 30; ++y)
            for (std::uint32_t x = erase ? 9 : 25; x < 120; ++x)
                ASSERT_EQ(with.pixel(x, y), alone.pixel(x - 9, y)) << symbol << " " << x << "," << y;
        EXPECT_EQ(blank_columns(with, 0, 24), erase) << symbol;
    }
}

class LetterLines : public test::EditorTest {};

TEST_F(LetterLines, TheLineFadesInFromTheBackgroundAndKeepsToTheBottomBand) {
    Painter painter = painter_of_unit_15(false);
    Frame first = paper_frame(400, 200);
    draw_letter_lines(painter, first, std::string("EEEE"), 400, 200);
    EXPECT_TRUE(blank_columns(first, 0, 400));  // nothing in the first frame

    test::advance_clock(550ms);
    Frame half = paper_frame(400, 200);
    draw_letter_lines(painter, half, std::string("EEEE"), 400, 200);
    test::advance_clock(300ms);
    Frame full = paper_frame(400, 200);
    draw_letter_lines(painter, full, std::string("EEEE"), 400, 200);
    Painter quick = painter_of_unit_15(true);
    Frame at_once = paper_frame(400, 200);
    draw_letter_lines(quick, at_once, std::string("EEEE"), 400, 200);
    EXPECT_EQ(full, at_once);
    EXPECT_NE(half, full);

    // The darkest pixel of the half-faded line lies halfway from the paper to the faint ink.
    auto darkest = [](const Frame& f) {
        int least = 255;
        for (std::uint32_t y = 0; y < f.height(); ++y)
            for (std::uint32_t x = 0; x < f.width(); ++x) least = std::min<int>(least, f.pixel(x, y).g);
        return least;
    };
    EXPECT_GE(darkest(half), (241 + 134) / 2 - 1);
    EXPECT_LT(darkest(full), darkest(half));

    // The baseline: halfway between the book and the bottom, within H − 1.2 u … H − 0.35 u.
    auto lowest_ink = [](const Frame& f) {
        std::uint32_t lowest = 0;
        for (std::uint32_t y = 0; y < f.height(); ++y)
            for (std::uint32_t x = 0; x < f.width(); ++x)
                if (f.pixel(x, y) != paper) lowest = y;
        return lowest;
    };
    for (const auto& [below, baseline] :
         {std::pair{0.0f, 200 - 1.2f * 15}, {170.0f, 185 + 4.5f}, {400.0f, 200 - 0.35f * 15}}) {
        quick.below_book_y = below;
        Frame f = paper_frame(400, 200);
        draw_letter_lines(quick, f, std::string("EEEE"), 400, 200);
        EXPECT_NEAR(static_cast<float>(lowest_ink(f)), baseline - 0.5f, 1.0f) << below;
    }

    // No text draws nothing, but the band stands under a zoomed sheet.
    Frame none = paper_frame(400, 200);
    draw_letter_lines(quick, none, std::nullopt, 400, 200);
    EXPECT_TRUE(blank_columns(none, 0, 400));
    quick.letter_sheet_flag = true;
    quick.letter_stack.emplace(StackIdentity{}, 0.0f);
    quick.letter_stack->background = {10, 20, 30};
    draw_letter_lines(quick, none, std::string(), 400, 200);
    EXPECT_EQ(none.pixel(5, 199), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(none.pixel(5, 200 - 36), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(none.pixel(5, 200 - 37), paper);
}

}  // namespace
}  // namespace qw
