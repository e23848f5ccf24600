/*
 * Checks how glyph runs hold their shapes, the text and glyphs that equal words share. One helper
 * takes text through item building, line breaking and line setting, then compares each run with
 * the fragment it came from. The other tests compare shape pointers to see when a copy is shared:
 * within a paragraph, across paragraphs, after a line is moved and between threads. Paragraph
 * offsets belong to the run and not to the shared shape, which is why one shape can serve many
 * places.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "layout_fixtures.hpp"
#include "qw/break_items.hpp"
#include "qw/breaker.hpp"
#include "qw/layout.hpp"
#include "qw/line.hpp"
#include "qw/preset.hpp"

namespace qw {
namespace {

const Preset& demy() {
    return testing::preset_named("demy");
}
const Preset& screenplay() {
    return testing::preset_named("bbc-screenplay");
}

// Every run of the set lines carries what its fragment carried: the same text, glyphs and
// paragraph offset at every byte, whichever copy of the shape it holds.
void expect_runs_match_fragments(std::string_view text, const ParagraphStyle& style,
                                 FontFeatures features, Length width) {
    const std::vector<Run> runs{Run{std::string(text)}};
    const BreakList list = build_break_items(runs, style, features, 0, false);
    const std::vector<Length> widths{width};
    const std::vector<std::size_t> breaks = break_lines(list.items, style, widths);
    const std::vector<Line> lines = set_lines(list, breaks, widths);
    // Lists the fragments that should appear, in item order. The pointers lead into
    // list.fragments, so list must stay unchanged while they are used.
    std::vector<const Fragment*> fragments;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (const auto* box = list.items[i].box(); box && box->fragment)
            fragments.push_back(&list.fragments[*box->fragment]);
        // A hyphen is set only where a line ends, so its fragment counts only if this item's index
        // is among the chosen breaks.
        if (const auto* penalty = list.items[i].penalty();
            penalty && penalty->hyphen &&
            std::find(breaks.begin(), breaks.end(), i) != breaks.end())
            fragments.push_back(&list.fragments[*penalty->hyphen]);
    }
    // Walks the expected fragments in step with the runs of all lines. The check inside the loop
    // stops an extra run from reading past the end, and the one after it catches a fragment that
    // never got a run.
    std::size_t at = 0;
    for (const Line& line : lines) {
        for (const GlyphRun& run : line.runs) {
            ASSERT_LT(at, fragments.size()) << text;
            const Fragment& f = *fragments[at++];
            EXPECT_EQ(run.text(), f.text) << text;
            // Both ends are passed for each side, so a difference in glyph count fails too instead
            // of being read past.
            EXPECT_TRUE(std::equal(run.glyphs().begin(), run.glyphs().end(), f.glyphs.begin(),
                                   f.glyphs.end()))
                << f.text;
            EXPECT_EQ(run.start, f.start) << f.text;
            EXPECT_EQ(run.end, f.end) << f.text;
            EXPECT_EQ(run.width, f.width) << f.text;
            // Goes one past the last byte on purpose, because the offset at the end of the text
            // must match as well.
            for (std::size_t b = 0; b <= f.text.size(); ++b)
                EXPECT_EQ(run.paragraph_offset(b), f.paragraph_offset(b))
                    << f.text << " byte " << b;
        }
    }
    EXPECT_EQ(at, fragments.size()) << text;
}

TEST(RunShape, RunsCarryWhatTheirFragmentsCarried) {
    ParagraphStyle body = demy().style(ParagraphKind::Body);
    body.first_indent = 0;
    const ParagraphStyle cue = screenplay().style(ParagraphKind::Character);
    // The second case depends on this. Capitals change byte lengths: "ı" takes two bytes and its
    // capital "I" one, so offsets into the shown text drift from those in the paragraph.
    ASSERT_TRUE(cue.upper_case);
    struct Case {
        const ParagraphStyle* style;
        FontFeatures features;
        const char* text;
        Length width;
    };
    const Case cases[] = {
        // Justified prose that hyphenates, at a narrow measure.
        {&body, demy().features,
         "It is a truth universally acknowledged, that a single man in possession of a good "
         "fortune, must be in want of a wife; extraordinarily incomprehensible.",
         90000},
        // Capitals whose byte lengths differ from the paragraph's: offsets kept per byte.
        {&cue, screenplay().features, "Işık straße ﬁnal jane élan straße", 400000},
    };
    for (const Case& c : cases) expect_runs_match_fragments(c.text, *c.style, c.features, c.width);
}

TEST(RunShape, EqualWordsShareOneShapeAndOthersDoNot) {
    ParagraphStyle body = demy().style(ParagraphKind::Body);
    // These lines stay alive through the whole test, so no later shape can land on a freed address
    // and look shared by chance.
    const std::vector<Line> one = layout_paragraph(
        Paragraph::make(ParagraphKind::Body, "the cat and the hat"), body, demy().features, 300000);
    const std::vector<Line> two = layout_paragraph(
        Paragraph::make(ParagraphKind::Body, "under the sea"), body, demy().features, 300000);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    const auto& a = one[0].runs;
    const auto& b = two[0].runs;
    // Each word is a run and the spaces are not, so "the" is at 0 and 3 here and at 1 in the other
    // paragraph.
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a[0].shape.get(), a[3].shape.get());  // "the" twice in a paragraph
    EXPECT_EQ(a[0].shape.get(), b[1].shape.get());  // and in another one
    EXPECT_NE(a[0].shape.get(), a[1].shape.get());
    // The same word in bold is shaped in another face: a shape of its own.
    body.bold = true;
    const std::vector<Line> bold = layout_paragraph(Paragraph::make(ParagraphKind::Body, "the"),
                                                    body, demy().features, 300000);
    EXPECT_NE(bold[0].runs[0].shape.get(), a[0].shape.get());
    EXPECT_EQ(bold[0].runs[0].text(), "the");
}

TEST(RunShape, MovingALineMovesItsOffsetsAndLeavesItsShapes) {
    const ParagraphStyle cue = screenplay().style(ParagraphKind::Character);
    const std::vector<Line> lines =
        layout_paragraph(Paragraph::make(ParagraphKind::Character, "straße Işık"), cue,
                         screenplay().features, 400000);
    ASSERT_EQ(lines.size(), 1u);
    // Copying a line copies its runs but not the shapes they refer to, and shifting must keep it
    // that way.
    Line moved = lines[0];
    moved.shift_offsets(7);
    ASSERT_EQ(moved.runs.size(), lines[0].runs.size());
    for (std::size_t r = 0; r < moved.runs.size(); ++r) {
        const GlyphRun& before = lines[0].runs[r];
        const GlyphRun& after = moved.runs[r];
        EXPECT_EQ(after.shape.get(), before.shape.get());
        for (std::size_t b = 0; b <= before.text().size(); ++b)
            EXPECT_EQ(after.paragraph_offset(b), before.paragraph_offset(b) + 7) << r << " " << b;
    }
    // Offset 9 in the moved line is offset 2 in the original, since 9 - 7 = 2. Both lie at the
    // same x, so mapping back must differ by exactly 7.
    EXPECT_EQ(moved.offset_at_x(moved.x_at_offset(9)),
              lines[0].offset_at_x(lines[0].x_at_offset(2)) + 7);
    // A run compares by what it shows, not by which copy it holds.
    GlyphRun own = lines[0].runs[0];
    // Makes a separate shape with equal contents, so equality and identity give different answers
    // below.
    own.shape = ShapeRef::make(*own.shape);
    EXPECT_EQ(own, lines[0].runs[0]);
    EXPECT_NE(own.shape.get(), lines[0].runs[0].shape.get());
}

TEST(RunShape, ThreadsShareOneCopy) {
    // Every thread sets the same words; each word ends with one copy, whichever thread was first.
    constexpr int thread_count = 8;
    // Sized before the threads start, and each thread writes only to its own entry, so no lock is
    // needed around it.
    std::vector<std::vector<const RunShape*>> seen(thread_count);
    {
        // A jthread joins when destroyed, so the end of this block waits for all the threads
        // before seen is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < thread_count; ++t) {
            // The index is captured by value because the loop goes on changing it while the thread
            // runs.
            threads.emplace_back([&seen, t] {
                for (int round = 0; round < 50; ++round) {
                    for (int word = 0; word < 40; ++word) {
                        GlyphRun run;
                        run.set_shape(
                            "word" + std::to_string(word),
                            {Glyph{0, 1000 + word, 0, 0, static_cast<std::uint16_t>(word)}});
                        // Only the last round is recorded, 40 pointers for each thread. The run is
                        // gone after each pass, so the pointers are only compared and not
                        // followed.
                        if (round == 49) seen[t].push_back(run.shape.get());
                    }
                }
            });
        }
    }
    for (int t = 1; t < thread_count; ++t) EXPECT_EQ(seen[t], seen[0]);
    // Equal lists alone would also pass if all words shared one shape; 40 distinct pointers rule
    // that out.
    EXPECT_EQ(std::set<const RunShape*>(seen[0].begin(), seen[0].end()).size(), 40u);
}

}  // namespace
}  // namespace qw
