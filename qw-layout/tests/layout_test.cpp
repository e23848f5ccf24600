/*
 * Checks how paragraphs become positioned lines, from hand-picked breaks up to a whole document.
 * The set_lines tests build a break list from a paragraph's runs, choose indexes in it and pass
 * both on, so the search for good breaks plays no part in what they measure; the layout_paragraph
 * and layout_document tests let the breaks be found. Expected hangs are computed from glyph
 * advances in the same font, size and features, not stored as numbers. The caret tests map between
 * byte offsets in the paragraph and x positions on a line, in both directions.
 */
#include "qw/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/break_items.hpp"
#include "qw/breaker.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

// The break builder and the shape_cached calls below take these same features, so an expected
// advance comes from the same shaping as the line it is compared with.
constexpr FontFeatures kern_liga{1, 1, 0, 0};

// Returns a copy, so a test can change indents or alignment without altering the preset that other
// tests read.
ParagraphStyle demy_body() {
    return Preset::by_name("demy")->style(ParagraphKind::Body);
}

Length right_edge(const Line& line) {
    return line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
}

// Index of the first glue after the fragment whose text is `word`.
std::size_t glue_after(const BreakList& list, std::string_view word) {
    // Written as i + 1 < size because size - 1 would wrap round to a huge unsigned value on an
    // empty list.
    for (std::size_t i = 0; i + 1 < list.items.size(); ++i) {
        const auto* box = list.items[i].box();
        // A box may carry no fragment, so the optional index is tested before it is used. The
        // whole fragment has to match, punctuation included: "beta" does not find "beta.".
        if (box && box->fragment && list.fragments[*box->fragment].text == word) {
            for (std::size_t j = i + 1; j < list.items.size(); ++j) {
                if (list.items[j].glue()) return j;
            }
        }
    }
    // ADD_FAILURE records the failure without returning, and FAIL() cannot be used in a function
    // that returns a value, so the caller goes on with index 0 in a test that has already failed.
    ADD_FAILURE() << "no glue after " << word;
    return 0;
}

// Each paragraph is broken by hand after the given word, and its first line must overrun the
// measure by exactly the hanging share of its closing mark. If a full stop had an advance of 2600,
// 50 percent would put the right edge at 200000 + 1300 = 201300. The case without a mark must end
// at 200000.
TEST(SetLines, JustifiedLinesHangPunctuationAndMeetTheMeasure) {
    ParagraphStyle style = demy_body();
    style.first_indent = 0;
    const Length w = 200000;
    struct Case {
        std::string text;
        std::string last_word;  // the first line ends after it
        std::string mark;       // its last character
        int percent;
    };
    const std::vector<Case> cases = {
        {"Alpha beta. Gamma delta omega", "beta.", ".", 50},
        {"Alpha beta, gamma delta omega", "beta,", ",", 50},
        {"Alpha beta: gamma delta omega", "beta:", ":", 30},
        {"Alpha beta; gamma delta omega", "beta;", ";", 30},
        {"Alpha beta\u2019 gamma delta omega", "beta\u2019", "\u2019", 50},
        {"Alpha beta gamma delta omega", "beta", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Paragraph p = Paragraph::make(ParagraphKind::Body, c.text);
        const BreakList list = build_break_items(p.runs, style, kern_liga, 0, false);
        // Breaks are indexes into list.items: the glue where the first line ends, then the final
        // item, which closes the paragraph. Two breaks give two lines.
        const std::vector<std::size_t> breaks{glue_after(list, c.last_word), list.items.size() - 1};
        const std::vector<Length> widths{w};
        const std::vector<Line> lines = set_lines(list, breaks, widths);
        ASSERT_EQ(lines.size(), 2u);
        // Multiplying before dividing leaves a single truncation at the end. The case without a
        // mark yields 0 directly, because back() needs a shaped glyph to return.
        const Length right =
            c.percent == 0
                ? 0
                : c.percent *
                      shape_cached(c.mark, FontKey{}, style.size, kern_liga).back().advance / 100;
        EXPECT_EQ(lines[0].x, 0);
        EXPECT_EQ(right_edge(lines[0]), w + right);
        EXPECT_EQ(lines[0].text, "Alpha " + c.last_word);
        EXPECT_EQ(lines[0].start, 0u);
        // The last line keeps its natural spacing: its gaps are plain spaces.
        const Line& last = lines[1];
        const Length space = shape_cached(" ", FontKey{}, style.size, kern_liga).front().advance;
        // Starts at 1 because each run is compared with the one before it. A justified gap would
        // put the run further right than the previous end plus one space.
        for (std::size_t r = 1; r < last.runs.size(); ++r) {
            EXPECT_EQ(last.runs[r].x, last.runs[r - 1].x + last.runs[r - 1].width + space);
        }
    }
}

// The text has an opening quote at the start of both the first and the second line, so one
// paragraph covers the line that can be indented and a line that cannot.
TEST(SetLines, OpeningQuoteHangsExceptAfterAnIndent) {
    const Length w = 200000;
    for (const Length indent : {Length{0}, Length{11500}}) {
        SCOPED_TRACE(indent);
        ParagraphStyle style = demy_body();
        style.first_indent = indent;
        style.left_indent = 5000;
        const Paragraph p =
            Paragraph::make(ParagraphKind::Body, "\u201CAlpha beta gamma \u201Cdelta omega zeta");
        const BreakList list = build_break_items(p.runs, style, kern_liga, 0, false);
        const std::vector<std::size_t> breaks{glue_after(list, "gamma"), glue_after(list, "omega"),
                                              list.items.size() - 1};
        // One entry is enough for all three lines: the second is still set to w below.
        const std::vector<Length> widths{w};
        const std::vector<Line> lines = set_lines(list, breaks, widths);
        ASSERT_EQ(lines.size(), 3u);
        // Half the mark's advance as set, kerning included.
        const Length half = lines[0].runs[0].glyphs()[0].advance * 50 / 100;
        // The hang moves the start left and lengthens the line by the same amount, so the far edge
        // stays put: (5000 - half) + (w + half) = 5000 + w. With an indent of 11500 the quote does
        // not hang, and the indent does not show in Line::x, which is the plain left indent.
        EXPECT_EQ(lines[0].x, indent == 0 ? 5000 - half : 5000);
        EXPECT_EQ(right_edge(lines[0]), (indent == 0 ? w + half : w));
        // A later line always hangs its opening quote.
        const Length later = lines[1].runs[0].glyphs()[0].advance * 50 / 100;
        EXPECT_EQ(lines[1].x, 5000 - later);
        EXPECT_EQ(right_edge(lines[1]), w + later);
        EXPECT_EQ(lines[1].text,
                  "\u201C"
                  "delta omega");
    }
}

TEST(SetLines, HyphensHangSeventyPercent) {
    ParagraphStyle style = demy_body();
    style.first_indent = 0;
    const Paragraph p = Paragraph::make(ParagraphKind::Body, "Some well-known extraordinary words");
    const BreakList list = build_break_items(p.runs, style, kern_liga, 0, false);
    // Break at the explicit break after "well-" and at the first hyphenation point.
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const auto* pen = list.items[i].penalty();
        // A flagged penalty is either kind of hyphen break: after a hyphen in the text, or at a
        // point where a hyphen is added. Stopping at two leaves later hyphenation points unused.
        if (pen && pen->flagged && breaks.size() < 2) breaks.push_back(i);
    }
    ASSERT_EQ(breaks.size(), 2u);
    breaks.push_back(list.items.size() - 1);
    const std::vector<Length> widths{150000};
    const std::vector<Line> lines = set_lines(list, breaks, widths);
    ASSERT_EQ(lines.size(), 3u);
    const Length hyphen = shape_cached("-", FontKey{}, style.size, kern_liga).back().advance;
    EXPECT_EQ(lines[0].text, "Some well-");
    // The hyphen of "well-" belongs to the text, so the line is not marked hyphenated, though it
    // hangs by the same 70 percent as an added one.
    EXPECT_FALSE(lines[0].hyphenated);
    EXPECT_EQ(right_edge(lines[0]), 150000 + 70 * hyphen / 100);
    EXPECT_TRUE(lines[1].hyphenated);
    EXPECT_EQ(lines[1].text.back(), '-');
    EXPECT_EQ(lines[1].runs.back().text(), "-");
    // The added hyphen stands for no bytes of the paragraph. Its run therefore starts where the
    // line's text ends, and the next line resumes at that same offset with nothing skipped.
    EXPECT_EQ(lines[1].runs.back().start, lines[1].end);
    EXPECT_EQ(right_edge(lines[1]), 150000 + 70 * hyphen / 100);
    EXPECT_EQ(lines[2].start, lines[1].end);
}

TEST(LayoutParagraph, AlignmentsPlaceTheLine) {
    const Length measure = 300000;
    const Paragraph p = Paragraph::make(ParagraphKind::Body, "A short line");
    ParagraphStyle style = demy_body();
    style.first_indent = 0;
    style.left_indent = 10000;
    style.right_indent = 20000;
    // The width between the indents, 300000 - 10000 - 20000 = 270000. Alignment works inside it,
    // so each expected x starts from the left indent.
    const Length w = measure - 30000;
    style.alignment = Alignment::Left;
    const std::vector<Line> left = layout_paragraph(p, style, kern_liga, measure);
    ASSERT_EQ(left.size(), 1u);
    // The left-aligned line supplies the natural width for the other alignments. If n were 70000,
    // centring would give x = 10000 + 200000 / 2 = 110000, and right alignment 10000 + 200000 =
    // 210000.
    const Length n = right_edge(left[0]);
    EXPECT_EQ(left[0].x, 10000);
    style.alignment = Alignment::Justify;
    const std::vector<Line> justified = layout_paragraph(p, style, kern_liga, measure);
    EXPECT_EQ(right_edge(justified[0]), n) << "a last line is not stretched";
    EXPECT_EQ(justified[0].x, 10000);
    style.alignment = Alignment::Centre;
    EXPECT_EQ(layout_paragraph(p, style, kern_liga, measure)[0].x, 10000 + (w - n) / 2);
    style.alignment = Alignment::Right;
    EXPECT_EQ(layout_paragraph(p, style, kern_liga, measure)[0].x, 10000 + w - n);
}

// A paragraph without runs still gives one line with leading and ascent, so it keeps its height on
// a page. The second pass checks that an indent does not add a run to it.
TEST(LayoutParagraph, EmptyParagraphGivesOneBareLine) {
    for (const Length indent : {Length{0}, Length{11500}}) {
        ParagraphStyle style = demy_body();
        style.first_indent = indent;
        const std::vector<Line> lines = layout_paragraph(Paragraph{}, style, kern_liga, 286299);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].runs.empty());
        EXPECT_EQ(lines[0].start, 0u);
        EXPECT_EQ(lines[0].end, 0u);
        EXPECT_EQ(lines[0].text, "");
        EXPECT_EQ(lines[0].leading, 16000);
        EXPECT_EQ(lines[0].ascent, ascender(FontKey{}, 11500));
    }
}

TEST(LayoutParagraph, TurnoverIndentNarrowsAndShiftsLaterLines) {
    ParagraphStyle style = Preset::by_name("poetry")->style(ParagraphKind::Body);
    ASSERT_EQ(style.turnover_indent, 23000);
    const Paragraph p = Paragraph::make(
        ParagraphKind::Body,
        "Whose woods these are I think I know, his house is in the village though; he will not "
        "see me stopping here to watch his woods fill up with snow.");
    const std::vector<Line> lines = layout_paragraph(p, style, kern_liga, 120000);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].x, 0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].x, 23000);
        // The turnover indent narrows the line as well as moving it, leaving 120000 - 23000 =
        // 97000. A later line as wide as the full measure would stick out by 23000.
        EXPECT_LE(right_edge(lines[k]), 120000 - 23000);
    }
}

// The result is an offset from the start of the text, so leading and doubled spaces count: in the
// sixth case the end of "four" is 2 + 3 + 2 + 3 + 1 + 5 + 1 + 4 = 21. Text with fewer than four
// words and no stopping mark is taken whole.
TEST(LeadInLength, EndsAtPunctuationOrAfterFourWords) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"It is a truth universally acknowledged", 13},
        {"It is, a truth", 5},
        {"Yes, she said", 13},  // the comma comes before any word has finished
        {"Oh my. Dear", 5},
        {"One two\u2014three", 7},
        {"  One  two three four five", 21},
        {"Short", 5},
        {"", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(lead_in_length(text), expected) << text;
    }
}

TEST(LayoutParagraph, FirstLineLeadInSettlesOnTheFirstLine) {
    ParagraphStyle style = demy_body();
    style.first_indent = 0;
    style.small_caps_lead_in = true;
    const Paragraph p = Paragraph::make(
        ParagraphKind::Body,
        "It is a truth universally acknowledged, that a single man in possession of a good "
        "fortune, must be in want of a wife. However little known the feelings or views of such "
        "a man may be on his first entering a neighbourhood.");
    const std::vector<Line> lines = layout_paragraph(p, style, kern_liga, 286299);
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const GlyphRun& run : lines[k].runs) {
            EXPECT_EQ(run.tracked, k == 0) << "line " << k << " run " << run.text();
        }
    }
    // Now the treatment ends after the opening words, as in the first lead_in_length case, and not
    // at the end of the line.
    style.lead_in_words = true;
    const std::vector<Line> words = layout_paragraph(p, style, kern_liga, 286299);
    std::string tracked;
    for (const GlyphRun& run : words[0].runs) {
        if (run.tracked) (tracked += run.text()) += " ";
    }
    EXPECT_EQ(tracked, "It is a truth ");
}

TEST(LayoutParagraph, SecondPassNeverTradesALooseLineForALooserOne) {
    // The first pass fails on the unhyphenable "Somebody"; ending the first line before it is
    // loose (ratio 5.24), and leaving "Harriet Smith" alone on it far looser.
    Document document;
    document.metadata["preset"] = "demy";
    // This short paragraph puts the tested one second, where its first line is indented. The
    // indent narrows that line, and the choice of break depends on the width, so the indent is
    // asserted before the text.
    document.paragraphs.push_back(
        Paragraph::make(ParagraphKind::Body, "Emma was not quite sure of it."));
    document.paragraphs.push_back(Paragraph::make(
        ParagraphKind::Body,
        "Harriet Smith was the natural daughter of somebody. Somebody had placed her, several "
        "years back, at Mrs. Goddard's school, and somebody had lately raised her from the "
        "condition of scholar to that of parlour-boarder. This was all that was generally known "
        "of her history. She had no visible friends but what had been acquired at Highbury, and "
        "was now just returned from a long visit in the country to some young ladies who had "
        "been at school there with her."));
    const auto layout = layout_document(document, *Preset::by_name("demy"));
    const LaidParagraph& harriet = *layout->paragraphs.at(1);
    EXPECT_EQ(harriet.style.first_indent, 11500);
    ASSERT_GE(harriet.lines.size(), 2u);
    EXPECT_EQ(harriet.lines[0].text, "Harriet Smith was the natural daughter of somebody.");
}

// A paragraph of two runs on one line, with known positions.
struct CaretFixture : ::testing::Test {
    ParagraphStyle style = demy_body();
    std::vector<Line> lines;
    void SetUp() override {
        style.first_indent = 0;
        // A line x other than 0 makes any mix-up between absolute positions and positions relative
        // to the line show in the results.
        style.left_indent = 7000;
        Paragraph p = Paragraph::make(ParagraphKind::Body, "ab cd");
        lines = layout_paragraph(p, style, kern_liga, 286299);
    }
};

// The five bytes of "ab cd" have six caret offsets, 0 to 5. Positions far beyond either end clamp
// to the nearest of them, and each offset must survive the trip to x and back, including 2 and 3
// on either side of the space.
TEST_F(CaretFixture, OffsetAtXPicksTheNearestEdge) {
    ASSERT_EQ(lines.size(), 1u);
    const Line& line = lines[0];
    ASSERT_EQ(line.runs.size(), 2u);
    EXPECT_EQ(line.offset_at_x(-100000), 0u);
    EXPECT_EQ(line.offset_at_x(1000000), 5u);
    for (std::size_t o = 0; o <= 5; ++o) {
        EXPECT_EQ(line.offset_at_x(line.x_at_offset(o)), o) << o;
    }
    EXPECT_EQ(line.x_at_offset(0), 7000);
}

TEST_F(CaretFixture, XAtOffsetInterpolatesSpacesAndRunsOnPastTheEnd) {
    const Line& line = lines[0];
    const GlyphRun& a = line.runs[0];
    const GlyphRun& b = line.runs[1];
    const Length edge = a.x + a.width;
    // Offset 2 is the end of "ab"; offset 3 starts "cd".
    EXPECT_EQ(line.x_at_offset(2), line.x + edge);
    EXPECT_EQ(line.x_at_offset(3), line.x + b.x);
    EXPECT_EQ(line.x_at_offset(5), line.x + b.x + b.width);
    // Past the end, each further byte adds a quarter of the font size: offset 9 is 9 - 5 = 4 bytes
    // beyond the text.
    EXPECT_EQ(line.x_at_offset(9), line.x + b.x + b.width + 4 * style.size / 4);
    // Without runs the offset is not extrapolated, so offset 3 stays at the line's x of 0.
    EXPECT_EQ(Line{}.x_at_offset(3), 0);
    EXPECT_EQ(Line{}.offset_at_x(300), 0u);
}

// Upper-casing can change the number of bytes and letters, so positions in the shaped text do not
// match offsets in the paragraph. The sharp s becomes two letters, for instance, and a caret
// between them must not land inside its two bytes. "Anna" is the plain case, one byte to a letter.
TEST(Caret, UpperCasedTextMapsToParagraphBoundaries) {
    ParagraphStyle style = Preset::by_name("bbc-screenplay")->style(ParagraphKind::Character);
    ASSERT_TRUE(style.upper_case);
    for (const char* cue : {"I\u015F\u0131k", "stra\u00DFe", "\uFB01ne day", "Anna"}) {
        SCOPED_TRACE(cue);
        const Paragraph p = Paragraph::make(ParagraphKind::Character, cue);
        const std::string text = p.text();
        const std::vector<Line> lines = layout_paragraph(p, style, FontFeatures{}, 300000);
        ASSERT_EQ(lines.size(), 1u);
        const Line& line = lines[0];
        EXPECT_EQ(line.start, 0u);
        // The end counts the paragraph's bytes, not those of the capitals: the cue with the fi
        // ligature has 9 bytes, but "FINE DAY" has 8.
        EXPECT_EQ(line.end, text.size());
        Length previous = line.x_at_offset(0);
        for (Length x = line.x - 5000; x < line.x + 100000; x += 500) {
            const std::size_t o = line.offset_at_x(x);
            EXPECT_TRUE(is_char_boundary(text, o)) << o;
        }
        for (std::size_t o = 0; o <= text.size(); o = next_char_boundary(text, o)) {
            const Length at = line.x_at_offset(o);
            EXPECT_GE(at, previous);
            previous = at;
            // The last offset has to be tested too, so the loop condition admits it, and this
            // break ends the loop without relying on what next_char_boundary returns at the end of
            // the text.
            if (o == text.size()) break;
        }
    }
}

}  // namespace
}  // namespace qw
