/*
 * Checks how paragraphs with an enlarged opening letter, chapter headings and numbered scene
 * headings come out as lines of glyph runs. The tests take a style from a named preset, alter the
 * fields they need, and compare positions, sizes and source byte ranges with values worked out by
 * hand. Lengths are thousandths of a point, so 11500 is 11.5 pt. Byte ranges count UTF-8 bytes of
 * the paragraph's text, not characters.
 */
#include "qw/drop_cap.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qw/font.hpp"
#include "qw/layout.hpp"
#include "qw/preset.hpp"

namespace qw {
namespace {

constexpr FontFeatures kern_liga{1, 1, 0, 0};
// Comes to 286299, the line width used with the demy styles below.
constexpr Length demy_measure = 391181 - 56693 - 48189;

// The opening quote takes three bytes in UTF-8, so the first letter covers bytes 3 to 4. The text
// must fill at least three lines, so that a two-line initial has ordinary lines below it.
const std::string long_text =
    "\u201CYes,\u201D she said, \u201Cthe house is let at last, and to a young man of large "
    "fortune from the north of England; he came down on Monday in a chaise and four to see the "
    "place, and was so much delighted with it that he agreed with the agent at once.\u201D";

// The first-line indent is cleared so that the x positions checked below come from the initial
// alone. The preset must exist, as the lookup is dereferenced at once; its body size of 11500 and
// leading of 16000 are built into the expected numbers.
ParagraphStyle drop_style(std::uint8_t lines) {
    ParagraphStyle s = Preset::by_name("demy")->style(ParagraphKind::Body);
    s.first_indent = 0;
    s.drop_cap_lines = lines;
    return s;
}

TEST(DropCap, InitialAfterAHangingQuote) {
    const ParagraphStyle style = drop_style(2);
    const Paragraph p = Paragraph::make(ParagraphKind::Body, long_text);
    const std::vector<Line> lines = layout_paragraph(p, style, kern_liga, demy_measure);
    ASSERT_GE(lines.size(), 3u);
    const Line& first = lines[0];
    ASSERT_GE(first.runs.size(), 3u);
    const GlyphRun& lead = first.runs[0];
    const GlyphRun& initial = first.runs[1];
    EXPECT_EQ(lead.text(), "\u201C");
    EXPECT_EQ(lead.start, 0u);
    EXPECT_EQ(lead.end, 3u);
    // The quote hangs outside the margin: its right edge stands 11500 / 12 = 958 to the left of x
    // = 0.
    EXPECT_EQ(lead.x, -(11500 / 12) - lead.width);
    EXPECT_EQ(initial.text(), "Y");
    EXPECT_EQ(initial.start, 3u);
    EXPECT_EQ(initial.end, 4u);
    // Positive y is downwards: one leading of 16000 puts the letter on the second line's baseline.
    EXPECT_EQ(initial.y, 16000);
    EXPECT_GT(initial.size, 2 * 11500);
    EXPECT_FALSE(initial.bold || initial.italic || initial.underline || initial.tracked);
    EXPECT_EQ(first.start, 0u);
    // Searching backwards from position 0 can match only there, so this is a prefix test: the
    // line's text stays whole although its opening is split over separate runs.
    EXPECT_EQ(first.text.rfind("\u201CYes,\u201D", 0), 0u);

    // The narrowed lines start past the letter's ink and a quarter em; later lines do not.
    const FontKey regular{};
    const auto [ink_left, ink_right] = ink_extents(regular, initial.glyphs(), initial.size);
    // The gap is 11500 / 4 = 2875, added to the width of the ink. The left extent is subtracted
    // because the letter itself is shifted by it, so that its ink begins exactly at the margin.
    const Length indent = 11500 / 4 + ink_right - ink_left;
    EXPECT_EQ(initial.x, -ink_left);
    EXPECT_EQ(initial.width, ink_right);
    EXPECT_EQ(first.runs[2].x, indent);
    EXPECT_EQ(first.runs[2].start, 4u);
    EXPECT_EQ(lines[1].runs.front().x, indent);
    EXPECT_LT(lines.back().runs.front().x, indent);
    // The runs carry on where the initial ends and never go back.
    std::size_t at = 0;
    for (const Line& line : lines) {
        for (const GlyphRun& run : line.runs) {
            // A run with an empty range stands for no source text and must not move the position.
            if (run.start == run.end) continue;
            EXPECT_GE(run.start, at);
            at = run.end;
        }
    }
    EXPECT_EQ(at, long_text.size());
}

TEST(DropCap, DepthFallsBackAndRaisedInitialNeedsOneLine) {
    const Paragraph one_line = Paragraph::make(ParagraphKind::Body, "Yes, she said.");

    const std::vector<Line> none =
        layout_paragraph(one_line, drop_style(3), kern_liga, demy_measure);
    // Three lines are asked for and only one is there, so no initial is made: the first word stays
    // in one piece and the leading is unchanged.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].runs.front().text(), "Yes,");
    EXPECT_EQ(none[0].leading, 16000);

    const std::vector<Line> raised =
        layout_paragraph(one_line, drop_style(1), kern_liga, demy_measure);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].runs.front().text(), "Y");
    EXPECT_EQ(raised[0].runs.front().y, 0);
    // A raised initial stands on the first baseline and grows upwards, so the line gets one more
    // leading above it: 16000 + 16000.
    EXPECT_EQ(raised[0].leading, 32000);
    EXPECT_EQ(raised[0].ascent, ascender(FontKey{}, 11500) + 16000);
    EXPECT_EQ(raised[0].text, "Yes, she said.");

    // Depth 3 on a paragraph long enough for 2 but not 3 lines takes 2.
    const Paragraph two_lines = Paragraph::make(
        ParagraphKind::Body,
        "It is a truth universally acknowledged, that a single man in possession of a good "
        "fortune must be in want of a wife.");
    const std::vector<Line> two =
        layout_paragraph(two_lines, drop_style(3), kern_liga, demy_measure);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].runs.front().text(), "I");
    EXPECT_EQ(two[0].runs.front().y, 16000);
}

// The first text opens with a space and the second holds only quotes, an ellipsis and spaces, so
// neither offers a letter to enlarge.
TEST(DropCap, NoneWithoutAnOpeningLetter) {
    for (const char* text : {" Yes, she said, and more words follow here to fill several lines "
                             "of a paragraph that is long enough for any drop capital at all.",
                             "\u201C \u2026 \u201D"}) {
        const Paragraph p = Paragraph::make(ParagraphKind::Body, text);
        EXPECT_FALSE(layout_drop_cap(p, drop_style(2), kern_liga, demy_measure)) << text;
    }
}

TEST(DropCap, SizeFromTheCapHeight) {
    ParagraphStyle s = drop_style(2);
    const Length cap = cap_height(FontKey{}, 11500);
    EXPECT_EQ(cap, 7475);
    // The capital must reach from its own baseline to the top of the first line's capitals, which
    // is one leading per extra line plus the cap height: 11500 × 23475 / 7475 = 36115, multiplied
    // first and then cut to an integer.
    EXPECT_EQ(drop_cap_size(s), 11500 * (7475 + 16000) / 7475);
    s.drop_cap_lines = 3;
    EXPECT_EQ(drop_cap_size(s), 11500 * (7475 + 32000) / 7475);
    s.drop_cap_lines = 0;
    EXPECT_EQ(drop_cap_size(s), 11500);
}

TEST(PageParagraph, ChapterNumberThenItalicTitle) {
    const ParagraphStyle style = Preset::by_name("demy")->style(ParagraphKind::Chapter);
    ASSERT_TRUE(style.all_small_caps);
    const Paragraph p = Paragraph::make(ParagraphKind::Chapter, "Chapter One: The Storm");
    const std::vector<Line> lines = layout_page_paragraph(p, style, kern_liga, demy_measure);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Chapter One");
    EXPECT_EQ(lines[1].text, "The Storm");
    // "Chapter One" fills bytes 0 to 11; the colon and the space after it belong to neither line,
    // so the title begins at 13.
    EXPECT_EQ(lines[1].start, 13u);
    EXPECT_EQ(lines[1].end, 22u);
    for (const GlyphRun& run : lines[0].runs) EXPECT_FALSE(run.italic);
    for (const GlyphRun& run : lines[1].runs) {
        EXPECT_TRUE(run.italic);
        EXPECT_FALSE(run.tracked);
    }
    EXPECT_EQ(lines[1].runs[0].start, 13u);

    const Paragraph plain = Paragraph::make(ParagraphKind::Chapter, "Chapter One");
    EXPECT_EQ(layout_page_paragraph(plain, style, kern_liga, demy_measure).size(), 1u);
    // With nothing before the colon there is no number to set apart, so the text keeps its colon.
    const Paragraph leading_colon = Paragraph::make(ParagraphKind::Chapter, ": The Storm");
    EXPECT_EQ(layout_page_paragraph(leading_colon, style, kern_liga, demy_measure)[0].text,
              ": The Storm");
}

TEST(PageParagraph, SceneNumberStandsOutsideTheMeasure) {
    const Preset& script = *Preset::by_name("bbc-screenplay");
    ParagraphStyle style = script.style(ParagraphKind::SceneHeading);
    style.scene_number = 12;
    const Length measure = script.width - script.margin_inner - script.margin_outer;
    const Paragraph p = Paragraph::make(ParagraphKind::SceneHeading, "INT. HALL \u2013 DAY");
    const std::vector<Line> lines = layout_page_paragraph(p, style, script.features, measure);
    ASSERT_EQ(lines.size(), 1u);
    const Line& line = lines[0];
    const GlyphRun& left = line.runs.front();
    const GlyphRun& right = line.runs.back();
    EXPECT_EQ(left.text(), "12");
    EXPECT_EQ(right.text(), "12");
    // The left number ends 18000 before the measure and the right one starts 18000 after it. Run
    // positions are relative to the line, so line.x has to be added.
    EXPECT_EQ(line.x + left.x + left.width, -18000);
    EXPECT_EQ(line.x + right.x, measure + 18000);
    EXPECT_TRUE(left.bold);
    EXPECT_EQ(left.start, line.start);
    // The range is empty because the number comes from the style, not the paragraph; for the same
    // reason the line's text leaves it out.
    EXPECT_EQ(left.end, line.start);
    EXPECT_EQ(line.text, "INT. HALL \u2013 DAY");
}

}  // namespace
}  // namespace qw
