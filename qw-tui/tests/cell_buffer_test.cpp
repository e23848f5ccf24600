#include "qw/cell_buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/terminal.hpp"

namespace qw {
namespace {

// A small rule for the tests: CJK ideographs are wide, a lone control character takes no room.
std::size_t test_width(std::string_view grapheme) {
    const auto first = static_cast<unsigned char>(grapheme[0]);
    if (first < 0x20) return 0;
    if (grapheme.starts_with("\xE4") || grapheme.starts_with("\xE5")) return 2;  // U+4xxx, U+5xxx
    return 1;
}

std::string row_text(const CellBuffer& buffer, std::uint16_t y) {
    std::string out;
    for (std::uint16_t x = 0; x < buffer.area.width; ++x) out += buffer.get(x, y)->symbol;
    return out;
}

TEST(Graphemes, CombiningMarksAndFlagsStayWhole) {
    struct Case {
        std::string text;
        std::vector<std::string> graphemes;
    };
    const std::vector<Case> cases = {
        {"ab", {"a", "b"}},
        {"e\xCC\x81x", {"e\xCC\x81", "x"}},  // é decomposed
        {"\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7!", {"\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7", "!"}},  // flag
        {"\r\n.", {"\r\n", "."}},
        {"\xFF"
         "a",
         {"\xFF", "a"}},  // a stray byte moves on by itself
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (std::size_t pos = 0; pos < c.text.size();) {
            const std::size_t end = next_grapheme_end(c.text, pos);
            ASSERT_GT(end, pos);
            got.push_back(c.text.substr(pos, end - pos));
            pos = end;
        }
        EXPECT_EQ(got, c.graphemes) << c.text;
    }
}

TEST(CellBuffer, WritingClipsAndAnswersTheNextColumn) {
    CellBuffer buffer({0, 0, 8, 2}, test_width);
    EXPECT_EQ(buffer.set_string(1, 0, "abcdef", {}, 3), 4);
    EXPECT_EQ(row_text(buffer, 0), " abc    ");
    // The area's right edge clips too.
    EXPECT_EQ(buffer.set_string(5, 1, "wxyz", {}, 100), 8);
    EXPECT_EQ(row_text(buffer, 1), "     wxy");
    // Outside the area nothing is written.
    EXPECT_EQ(buffer.set_string(9, 0, "q", {}, 5), 9);
    EXPECT_EQ(buffer.set_string(0, 2, "q", {}, 5), 0);
}

TEST(CellBuffer, WideCharactersTakeTwoColumnsByTheCallersRule) {
    CellBuffer buffer({0, 0, 6, 1}, test_width);
    const CellStyle red{.bg = CellColour::rgb(200, 0, 0)};
    // 中 is wide: it takes columns 1 and 2; the covered cell keeps the style and no symbol.
    EXPECT_EQ(buffer.set_string(0, 0,
                                "a\xE4\xB8\xAD"
                                "b",
                                red, 10),
              4);
    EXPECT_EQ(buffer.get(1, 0)->symbol, "\xE4\xB8\xAD");
    EXPECT_EQ(buffer.get(2, 0)->symbol, "");
    EXPECT_EQ(buffer.get(2, 0)->bg, CellColour::rgb(200, 0, 0));
    EXPECT_EQ(buffer.get(3, 0)->symbol, "b");
    // A wide character that would pass the limit is left out, and so is the rest.
    buffer.reset();
    EXPECT_EQ(buffer.set_string(0, 0,
                                "ab\xE4\xB8\xAD"
                                "c",
                                {}, 3),
              2);
    EXPECT_EQ(row_text(buffer, 0), "ab    ");
    // A character of no width is skipped.
    buffer.reset();
    EXPECT_EQ(buffer.set_string(0, 0,
                                "a\x01"
                                "b",
                                {}, 6),
              2);
    EXPECT_EQ(row_text(buffer, 0), "ab    ");
}

TEST(CellBuffer, AStylePatchesOnlyWhatItNames) {
    CellBuffer buffer({0, 0, 4, 3}, test_width);
    buffer.set_string(
        0, 0, "ab",
        {.fg = CellColour::named(NamedColour::Red), .add = modifier::bold | modifier::italic}, 4);
    buffer.set_string(0, 0, "c", {.bg = CellColour::indexed(42), .remove = modifier::italic}, 4);
    const Cell& c = *buffer.get(0, 0);
    EXPECT_EQ(c.symbol, "c");
    EXPECT_EQ(c.fg, CellColour::named(NamedColour::Red));
    EXPECT_EQ(c.bg, CellColour::indexed(42));
    EXPECT_EQ(c.underline_colour, CellColour::reset());
    EXPECT_EQ(c.modifiers, modifier::bold);
    // Removing all modifiers clears all nine bits.
    buffer.set_string(1, 0, "d", {.add = modifier::all}, 1);
    EXPECT_EQ(buffer.get(1, 0)->modifiers, 511);
    buffer.set_style({1, 0, 1, 1}, {.remove = modifier::all});
    EXPECT_EQ(buffer.get(1, 0)->modifiers, 0);
    EXPECT_EQ(buffer.get(1, 0)->fg, CellColour::named(NamedColour::Red));

    // A rectangle reaching past the area patches the part inside.
    buffer.set_style({2, 1, 10, 10}, {.underline_colour = CellColour::rgb(1, 2, 3)});
    for (std::uint16_t y = 0; y < 3; ++y)
        for (std::uint16_t x = 0; x < 4; ++x)
            EXPECT_EQ(buffer.get(x, y)->underline_colour == CellColour::rgb(1, 2, 3),
                      x >= 2 && y >= 1);

    buffer.add_modifiers(3, 2, modifier::dim);
    buffer.add_modifiers(4, 2, modifier::dim);  // outside: nothing
    EXPECT_EQ(buffer.get(3, 2)->modifiers, modifier::dim);
    EXPECT_EQ(buffer.get(2, 2)->modifiers, 0);
}

TEST(CellBuffer, AnAreaAwayFromTheOriginCountsInItsOwnCoordinates) {
    CellBuffer buffer({3, 2, 4, 1}, test_width);
    EXPECT_EQ(buffer.get(2, 2), nullptr);
    EXPECT_EQ(buffer.set_string(3, 2, "abcdef", {}, 10), 7);
    EXPECT_EQ(buffer.get(6, 2)->symbol, "d");
}

TEST(Terminal, EachPassStartsBlankAndTheCursorShowsOnlyWhenSet) {
    Terminal terminal(5, 2, test_width);
    EXPECT_EQ(terminal.size(), (CellRect{0, 0, 5, 2}));
    terminal.draw([](TerminalFrame& frame) {
        frame.buffer.set_string(0, 0, "hello", {.add = modifier::reversed}, 5);
        frame.set_cursor(2, 1);
    });
    EXPECT_EQ(terminal.cells().get(4, 0)->symbol, "o");
    ASSERT_TRUE(terminal.cursor);
    EXPECT_EQ(*terminal.cursor, (CellPosition{2, 1}));

    terminal.draw([](TerminalFrame& frame) {
        EXPECT_EQ(frame.buffer.get(0, 0)->symbol, " ");
        EXPECT_EQ(frame.buffer.get(0, 0)->modifiers, 0);
        frame.buffer.set_string(0, 0, "help", {.add = modifier::reversed}, 5);
    });
    EXPECT_FALSE(terminal.cursor);
    // "hello" became "help ": the last two columns changed.
    const std::vector<CellPosition> changed = terminal.changed_cells();
    EXPECT_EQ(changed, (std::vector<CellPosition>{{3, 0}, {4, 0}}));
}

}  // namespace
}  // namespace qw
