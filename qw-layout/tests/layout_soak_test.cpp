// Every paragraph of a real novel under every preset: no fault, exact justification, and runs
// that cover the text in order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qw/break_items.hpp"
#include "qw/breaker.hpp"
#include "qw/layout.hpp"
#include "qw/para_style.hpp"
#include "qw/preset.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

// Each non-empty line of the file is one paragraph. A file that can't be opened gives an empty
// list, which the size check in EveryParagraph turns into a failure.
std::vector<std::string> novel_paragraphs() {
    std::ifstream in(QW_NOVEL_PATH);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// Removes just the ASCII space and tab. Other spaces, such as a no-break space, stay and must
// therefore appear in a run.
std::string without_spaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t') out += c;
    }
    return out;
}

// The runs with text, joined, are the setting text without its spaces, and never go back.
void expect_runs_cover(const std::vector<Line>& lines, const std::string& setting,
                       const std::string& where) {
    std::string joined;
    // Carried across lines as well as runs, so a line that repeats or steps back into earlier text
    // fails. Gaps are allowed here, because the spaces between runs are not covered; text lost in
    // a gap shows up in the joined comparison instead.
    std::size_t at = 0;
    for (const Line& line : lines) {
        for (const GlyphRun& run : line.runs) {
            // A run with an empty range stands for no source text, so it must neither move the
            // position nor add to the joined text.
            if (run.start >= run.end) continue;
            EXPECT_GE(run.start, at) << where;
            at = run.end;
            joined += run.text();
        }
    }
    EXPECT_EQ(joined, without_spaces(setting)) << where;
}

// How much of the last glyph's advance, in percent, may hang past the right edge, judged by the
// last character. It steps back to a character boundary first, since a closing quote such as
// U+2019 takes three bytes in UTF-8. A final comma 3000 wide hangs by 3000 * 50 / 100 = 1500.
int right_percent(std::string_view text) {
    if (text.empty()) return 0;
    switch (decode_utf8_at(text, prev_char_boundary(text, text.size())).code_point) {
        case U'"':
        case U'\'':
        case U',':
        case U'.':
        case U'\u2019':
        case U'\u201D':
            return 50;
        case U':':
        case U';':
            return 30;
        case U'-':
        case U'\u2013':
            return 70;
        default:
            return 0;
    }
}

// A justified line that is not the last, can flex and is not overfull ends exactly at its width
// plus what hangs out at both sides.
void expect_justified(const std::vector<Line>& lines, const Paragraph& p,
                      const ParagraphStyle& style, FontFeatures features, Length w,
                      const std::string& where) {
    // Builds the break items and breaks again from the same paragraph, because the finished lines
    // don't tell how far their glue could give. The arguments have to match what the layout itself
    // used, or the breaks would not pair up with the lines.
    const BreakList list = build_break_items(p.runs, style, features, 0, false);
    const std::vector<Length> widths{w, w - style.turnover_indent};
    const std::vector<std::size_t> breaks = break_lines(list.items, style, widths);
    ASSERT_EQ(breaks.size(), lines.size()) << where;
    std::size_t s = 0;
    // Stops before the last line, which is not justified.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const Line& line = lines[k];
        Length natural = 0;
        Length stretch = 0;
        Length shrink = 0;
        // Adds up the items before the break. The item at the break is left out, so glue chosen as
        // a break adds no width to the line.
        for (std::size_t i = s; i < breaks[k]; ++i) {
            if (const auto* b = list.items[i].box()) natural += b->width;
            if (const auto* g = list.items[i].glue()) {
                natural += g->width;
                stretch += g->stretch;
                shrink += g->shrink;
            }
        }
        // A hyphen is set only when the line breaks at its penalty, so its width counts here and
        // nowhere else in the sum.
        if (const auto* pen = list.items[breaks[k]].penalty(); pen && pen->hyphen) {
            natural += pen->width;
        }
        // The next line starts at its first box, so glue and unused penalties after the break are
        // passed over. A forced break stops the skipping, because it ends a line itself and must
        // not be swallowed.
        s = breaks[k] + 1;
        while (s < list.items.size() && !list.items[s].box()) {
            const auto* pen = list.items[s].penalty();
            if (pen && pen->penalty <= forced_break_penalty) break;
            ++s;
        }
        ASSERT_FALSE(line.runs.empty()) << where;
        const GlyphRun& first = line.runs.front();
        const GlyphRun& last = line.runs.back();
        // A line that hangs out to the left has an x smaller than the indent, so the difference is
        // the amount of the hang.
        const Length left = style.left_indent - line.x;
        const Length right =
            last.glyphs().empty()
                ? 0
                : right_percent(last.text()) * last.glyphs().back().advance / 100;
        // Hanging parts widen the line beyond its measure. With w at 300000, no turnover indent,
        // 2000 hanging at the left and 1500 at the right, the runs must end at 303500.
        const Length target = (k == 0 ? w : w - style.turnover_indent) + left + right;
        // An opening quote at the very start of a line hangs by half its advance, rounded down by
        // the integer division; other lines must start exactly at the indent.
        if (first.x == 0 && !first.glyphs().empty() &&
            (first.text().starts_with("\u2018") || first.text().starts_with("\u201C"))) {
            EXPECT_EQ(left, first.glyphs().front().advance / 2) << where << " line " << k;
        } else {
            EXPECT_EQ(left, 0) << where << " line " << k;
        }
        // A line narrower than its target needs glue that can stretch, and a wider one needs glue
        // that can shrink. A single long word has neither, so no exact end can be asked of it.
        const bool flexes = target >= natural ? stretch > 0 : shrink > 0;
        // Overfull means too wide even at full shrink: natural 310 with shrink 5 is still 305
        // against a target of 300.
        const bool overfull = natural - shrink > target;
        if (!flexes || overfull) continue;
        EXPECT_EQ(last.x + last.width, target) << where << " line " << k << ": " << line.text;
    }
}

// One test per preset, so that they run side by side.
class LayoutSoak : public ::testing::TestWithParam<std::string_view> {};

TEST_P(LayoutSoak, EveryParagraph) {
    // Static, so the novel is read once per process and shared by the presets that run in it.
    static const std::vector<std::string> texts = novel_paragraphs();
    // Guards against a missing or cut file, with which the loop would pass after checking little
    // or nothing.
    ASSERT_GT(texts.size(), 2000u);
    const Preset& preset = *Preset::by_name(GetParam());
    const ParagraphStyle style = preset.style(ParagraphKind::Body);
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    // The layout call takes the full measure and applies the indents from the style, while the
    // justification check needs the width already reduced by them.
    const Length w = measure - style.left_indent - style.right_indent;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string where = std::string(preset.id) + " paragraph " + std::to_string(i);
        const Paragraph p = Paragraph::make(ParagraphKind::Body, texts[i]);
        const std::vector<Line> lines = layout_paragraph(p, style, preset.features, measure);
        ASSERT_FALSE(lines.empty()) << where;
        expect_runs_cover(lines, texts[i], where);
        // Other alignments leave their lines at natural width, so the exact end is checked for
        // justified styles alone.
        if (style.alignment == Alignment::Justify) {
            expect_justified(lines, p, style, preset.features, w, where);
        }
    }
}

// The ids come from Preset::all(), so a new preset gets its own test without a change here.
INSTANTIATE_TEST_SUITE_P(Presets, LayoutSoak, ::testing::ValuesIn([] {
                             std::vector<std::string_view> ids;
                             for (const Preset& p : Preset::all()) ids.push_back(p.id);
                             return ids;
                         }()),
                         [](const auto& param_info) {
                             std::string name;
                             for (char c : param_info.param) name += c == '-' ? '_' : c;
                             return name;
                         });

// A class of its own, because a suite instantiated on LayoutSoak would run for the full preset
// list, and this test is meant for the four named below.
class LayoutSoakInContext : public ::testing::TestWithParam<std::string_view> {};

// Chapter openings with lead-ins and drop capitals, and the article's end mark.
TEST_P(LayoutSoakInContext, TheNovel) {
    static const Document doc = [] {
        Document d;
        for (const std::string& text : novel_paragraphs()) {
            // The line must begin with "Chapter " exactly, including case and the space; other
            // lines become body paragraphs.
            const bool chapter = text.starts_with("Chapter ");
            d.paragraphs.push_back(
                Paragraph::make(chapter ? ParagraphKind::Chapter : ParagraphKind::Body, text));
        }
        return d;
    }();
    const Preset& preset = *Preset::by_name(GetParam());
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    std::size_t asked = 0;
    std::size_t made = 0;
    for (std::size_t i = 0; i < doc.paragraphs.size(); ++i) {
        // The style depends on the paragraph's place in the document, so the whole novel is passed
        // along with the index rather than the paragraph alone.
        const ParagraphStyle style = paragraph_style_at(doc, preset, i);
        const Paragraph& p = doc.paragraphs[i];
        const std::vector<Line> lines = layout_page_paragraph(p, style, preset.features, measure);
        ASSERT_FALSE(lines.empty());
        // Too short a paragraph is set without its drop capital.
        if (style.drop_cap_lines > 0 && p.len() > 300) {
            ++asked;
            // A run in the first line larger than the style's size is taken as the drop capital.
            // The break keeps a paragraph with several such runs from being counted twice, which
            // would upset the comparison with asked.
            for (const GlyphRun& run : lines[0].runs) {
                if (run.size > style.size) {
                    ++made;
                    break;
                }
            }
        }
        // A replacement is set instead of the paragraph's own text, so the runs can't be compared
        // with that text.
        if (style.replacement) continue;
        std::string setting = p.text();
        // A suffix, such as the end mark, is set after the text, so it belongs to what the runs
        // must cover.
        if (style.suffix) setting += *style.suffix;
        expect_runs_cover(lines, setting,
                          std::string(preset.id) + " paragraph " + std::to_string(i));
    }
    // Every paragraph long enough for a drop capital must have got one. Zero would equal zero if
    // no style asked for any, so presets with drop capitals must also show at least one.
    EXPECT_EQ(made, asked);
    if (preset.drop_caps) {
        EXPECT_GT(made, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, LayoutSoakInContext,
                         ::testing::Values("demy", "journal", "article", "a4-manuscript"),
                         [](const auto& param_info) {
                             std::string name;
                             for (char c : param_info.param) name += c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
}  // namespace qw
