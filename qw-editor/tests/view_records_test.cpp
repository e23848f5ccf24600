/*
 * Checks the plain values a view hands to its painters, with no App behind them. Status items
 * carry shorter texts for higher levels, and the search walks up the levels until a fit test,
 * passed in as a callable on both texts, accepts the pair. The cell and pixel fit tests, the cell
 * painter's cut and the splitting of a field's text into highlighted spans are then checked with
 * hand-made numbers.
 */
#include <gtest/gtest.h>

#include "qw/commands/field.hpp"
#include "qw/view/view.hpp"

namespace qw {
namespace {

std::string chars(std::size_t n) { return std::string(n, 'x'); }

TEST(ViewRecords, StatusLineFitting) {
    View bare;
    // With no status items there is nothing to shorten, so both texts come back whole although 3
    // cells can't hold them.
    bare.status_text = "a prompt that is far too long for any line at all";
    bare.status_right = "right";
    EXPECT_EQ(status_line_texts(bare, cells_fit(3)),
              (std::pair<std::string, std::string>{bare.status_text, "right"}));

    View v;
    v.status_items.push_back(StatusItem::left("always"));
    // From level 3 on the text is empty, and the item then drops out together with its separator.
    v.status_items.push_back(StatusItem::left("until three").shorter(3, ""));
    v.status_items.push_back(StatusItem::right("Page 3 of 12").shorter(4, "Page 3/12"));
    const auto at = [&](std::uint8_t level) { return status_texts_at_level(v, level); };
    EXPECT_EQ(at(0).first, "always  \u00B7  until three");
    EXPECT_EQ(at(2).first, "always  \u00B7  until three");
    EXPECT_EQ(at(3).first, "always");
    EXPECT_EQ(at(9).first, "always");
    EXPECT_EQ(at(3).second, "Page 3 of 12");
    EXPECT_EQ(at(4).second, "Page 3/12");

    // The first level that fits wins; none fitting gives level 9 as it is.
    const auto level_of = [&](std::size_t width) {
        // Levels 0 to 2 give the same texts here, so the lowest match is reported; 255 would mean
        // that the result matched no level.
        const auto texts = status_line_texts(v, cells_fit(width));
        for (std::uint8_t l = 0; l <= 9; ++l)
            if (at(l) == texts) return l;
        return std::uint8_t{255};
    };
    EXPECT_EQ(level_of(200), 0);
    // "always" has 6 characters, the page text 12, or 9 when shortened, and 5 columns must stay
    // free between and around them.
    EXPECT_EQ(level_of(6 + 12 + 5), 3);
    EXPECT_EQ(level_of(6 + 9 + 5), 4);
    EXPECT_EQ(status_line_texts(v, [](auto, auto) { return false; }), at(9));

    // The side whose items are all left out is the empty text.
    View gone;
    gone.status_items.push_back(StatusItem::right("x").shorter(1, ""));
    EXPECT_EQ(status_texts_at_level(gone, 1).second, "");

    EXPECT_EQ(StatusItem::left("a").text_at_level(9), "a");
    EXPECT_EQ(StatusItem{}.text_at_level(0), "");
}

TEST(ViewRecords, FitTests) {
    struct Case {
        std::size_t a, b, width;
        bool fits;
    };
    // The rule is a + b + 5 <= width: 10 + 6 + 5 = 21 misses 20, and two empty texts still need 5.
    for (const Case& c : {Case{10, 6, 20, false}, Case{10, 5, 20, true}, Case{0, 0, 5, true},
                          Case{0, 0, 4, false}})
        EXPECT_EQ(status_fits_cells(c.width, chars(c.a), chars(c.b)), c.fits) << c.a << "+" << c.b;
    // Characters, not bytes.
    EXPECT_TRUE(status_fits_cells(20, "\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7",
                                  chars(5)));
    // At size 10 a character takes 6 pixels: 16 make 96 and fit in 100, 17 make 102 and don't,
    // however they are split.
    for (const auto& [a, b, fits] : {std::tuple{16u, 0u, true}, {10u, 6u, true}, {9u, 8u, false},
                                     {17u, 0u, false}})
        EXPECT_EQ(status_fits_pixels(10.0f, 100.0f, chars(a), chars(b)), fits) << a << "+" << b;
    // An exact fit fits: 10 + 20 characters at size 10 take 180 pixels.
    EXPECT_TRUE(status_fits_pixels(10.0f, 180.0f, chars(10), chars(20)));

    // The cell painter's cut: the left text to width − b − 3, the right text ending one column
    // before the edge.
    const CellStatusLine line = cell_status_line(chars(30), "Page 3", 20);
    // 20 − 6 − 3 leaves 11 of the 30 characters, and 20 − 6 − 1 puts the right text at column 13.
    EXPECT_EQ(line.left, chars(11));
    EXPECT_EQ(line.right, "Page 3");
    EXPECT_EQ(line.right_column, 13u);
    // At width 11 the right text would start in column 0, so both sides come out empty; width 12
    // gives column 1.
    const CellStatusLine narrow = cell_status_line("left", chars(10), 11);
    EXPECT_EQ(narrow.left, "");
    EXPECT_EQ(narrow.right, "");
    EXPECT_EQ(cell_status_line("left", chars(10), 12).right_column, 1u);
}

TEST(ViewRecords, HighlightedSpansCountCharacters) {
    using Stretch = std::optional<std::pair<std::size_t, std::size_t>>;
    struct Case {
        std::string text;
        Stretch stretch;
        std::vector<std::pair<std::string, int>> spans;  // text, highlight
    };
    // An empty stretch and no stretch differ only for empty text: the first gives no span, the
    // second one empty span. Offsets count characters, so {1, 2} picks the b after a two-byte
    // letter.
    const std::vector<Case> cases = {
        {"abc", Stretch{{1, 2}}, {{"a", 0}, {"b", 1}, {"c", 0}}},
        {"abc", Stretch{{0, 0}}, {{"abc", 0}}},
        {"abc", Stretch{{0, 3}}, {{"abc", 1}}},
        {"", Stretch{{0, 0}}, {}},
        {"", std::nullopt, {{"", 0}}},
        {"\u00E9b", Stretch{{1, 2}}, {{"\u00E9", 0}, {"b", 1}}},
        {"abc", std::nullopt, {{"abc", 0}}},
    };
    for (const Case& c : cases) {
        FieldParts parts;
        parts.text = c.text;
        parts.selection = c.stretch;
        const auto spans = highlighted_spans(parts, SpanStyle::underlined());
        ASSERT_EQ(spans.size(), c.spans.size()) << c.text;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.spans[i].first);
            EXPECT_EQ(spans[i].highlight, c.spans[i].second);
            EXPECT_EQ(spans[i].underline, 1);
        }
    }
    EXPECT_EQ(ViewLine{}.text(), "");
    ViewLine two({ViewSpan("ab"), ViewSpan("c", SpanStyle::bolded())}, RowKind::Block);
    EXPECT_EQ(two.text(), "abc");
}

}  // namespace
}  // namespace qw
