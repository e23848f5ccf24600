// Hebrew and Arabic words on a line stand in the order they are read, right to left; the line
// keeps its text, its offsets and its extent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/layout.hpp"
#include "qw/preset.hpp"

namespace qw {
namespace {

// Liberation Serif has Hebrew letters; ragged, so spaces keep their width.
ParagraphStyle serif_body() {
    ParagraphStyle s = Preset::by_name("a4-manuscript")->style(ParagraphKind::Body);
    s.first_indent = 0;
    return s;
}

std::vector<std::string> words_left_to_right(const Line& line) {
    std::vector<std::string> words;
    for (const GlyphRun& run : line.runs) words.emplace_back(run.text());
    return words;
}

TEST(ReadingOrder, RightToLeftWordsStandAsTheyAreRead) {
    struct Case {
        const char* text;
        std::vector<std::string> seen;  // the runs from left to right
    };
    const Case cases[] = {
        {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC",
         {"\u05D2\u05D3\u05D5\u05DC", "\u05E2\u05D5\u05DC\u05DD", "\u05E9\u05DC\u05D5\u05DD"}},
        // Within a line that reads left to right, the Hebrew words turn round among themselves.
        {"He said \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and left.",
         {"He", "said", "\u05E2\u05D5\u05DC\u05DD", "\u05E9\u05DC\u05D5\u05DD", "and", "left."}},
        // A paragraph that begins in Hebrew reads right to left; English in it keeps its order.
        {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, he said.",
         {"he", "said.", "\u05E2\u05D5\u05DC\u05DD,", "\u05E9\u05DC\u05D5\u05DD"}},
        // Arabic too, though the face lacks its letters.
        {"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
         {"\u0639\u0644\u064A\u0643\u0645", "\u0633\u0644\u0627\u0645"}},
        {"Plain words stay put.", {"Plain", "words", "stay", "put."}},
    };
    const ParagraphStyle style = serif_body();
    for (const Case& c : cases) {
        const std::string text = c.text;
        const Paragraph p = Paragraph::make(ParagraphKind::Body, text);
        const std::vector<Line> lines = layout_paragraph(p, style, {1, 1, 0, 0}, 400000);
        ASSERT_EQ(lines.size(), 1u) << text;
        const Line& line = lines[0];
        EXPECT_EQ(words_left_to_right(line), c.seen) << text;
        // The text, offsets and extent are those of the text's order.
        EXPECT_EQ(line.text, text);
        EXPECT_EQ(line.start, 0u);
        EXPECT_EQ(line.end, text.size());
        EXPECT_EQ(line.runs.front().x, 0) << text;
        Length spaces = 0;
        for (std::size_t r = 0; r + 1 < line.runs.size(); ++r) {
            const Length gap = line.runs[r + 1].x - (line.runs[r].x + line.runs[r].width);
            EXPECT_GT(gap, 0) << text << ": runs overlap or touch";
            spaces += gap;
        }
        const Length space = line.runs.size() > 1 ? spaces / Length(line.runs.size() - 1) : 0;
        EXPECT_EQ(spaces, space * Length(line.runs.size() - 1)) << text << ": spaces kept";
    }
}

TEST(ReadingOrder, TheCaretInASpaceBetweenHebrewWordsStandsBetweenThem) {
    const std::string text = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
    const Paragraph p = Paragraph::make(ParagraphKind::Body, text);
    const std::vector<Line> lines = layout_paragraph(p, serif_body(), {1, 1, 0, 0}, 400000);
    ASSERT_EQ(lines.size(), 1u);
    const Line& line = lines[0];
    ASSERT_EQ(line.runs.size(), 2u);
    const GlyphRun& left = line.runs[0];   // the second word
    const GlyphRun& right = line.runs[1];  // the first
    ASSERT_EQ(right.start, 0u);
    const Length at = line.x_at_offset(right.end);  // just after the first word, in the space
    EXPECT_GE(at, line.x + left.x + left.width);
    EXPECT_LE(at, line.x + right.x);
}

TEST(ReadingOrder, EveryLineOfALongHebrewParagraphReadsRightToLeft) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += i % 2 ? "\u05E2\u05D5\u05DC\u05DD " : "\u05E9\u05DC\u05D5\u05DD ";
    text += "\u05E1\u05D5\u05E3";
    const Paragraph p = Paragraph::make(ParagraphKind::Body, text);
    const std::vector<Line> lines = layout_paragraph(p, serif_body(), {1, 1, 0, 0}, 200000);
    ASSERT_GT(lines.size(), 2u);
    std::size_t end = 0;
    for (const Line& line : lines) {
        EXPECT_EQ(line.start, end == 0 ? 0 : end + 1);
        // From left to right the offsets fall: the first word read is the rightmost.
        for (std::size_t r = 0; r + 1 < line.runs.size(); ++r)
            EXPECT_GT(line.runs[r].start, line.runs[r + 1].start);
        end = line.end;
    }
    EXPECT_EQ(end, text.size());
}

}  // namespace
}  // namespace qw
