// The page loop as the editor sees it: whole pieces through the typesetter.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixtures.hpp"
#include "qw/folio.hpp"
#include "qw/pagination.hpp"

namespace qw {
namespace {

using testing::preset_named;
using K = ParagraphKind;

// The preset's name is also written into the metadata, so the document agrees with the preset that
// callers pass to layout_document.
Document make(std::string_view preset, std::initializer_list<std::pair<K, std::string>> paragraphs) {
    Document document;
    document.metadata["preset"] = std::string(preset);
    for (const auto& [kind, text] : paragraphs) document.paragraphs.push_back(Paragraph::make(kind, text));
    return document;
}

void add(Document& document, K kind, const std::string& text, std::size_t times = 1) {
    for (std::size_t i = 0; i < times; ++i) document.paragraphs.push_back(Paragraph::make(kind, text));
}

std::string repeat(std::string_view word, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += word;
    return out;
}

// A placed line holds indexes and a position; text and metrics stay with the laid paragraph. The
// returned reference is into the layout, so the layout must outlive it.
const Line& placed_line(const PageLayout& layout, const PlacedLine& placed) {
    return layout.paragraphs[placed.paragraph]->lines[placed.line];
}

TEST(PageLoop, OneEmptyBodyIsOnePageWithOneLineAndAnOpeningChapterMakesNoEmptyPage) {
    auto empty = layout_document(make("demy", {{K::Body, ""}}), preset_named("demy"));
    ASSERT_EQ(empty->pages->size(), 1u);
    ASSERT_EQ((*empty->pages)[0].lines.size(), 1u);
    EXPECT_TRUE(placed_line(*empty, (*empty->pages)[0].lines[0]).runs.empty());

    auto chapters = layout_document(
        make("demy", {{K::Chapter, "One"}, {K::Body, "Text."}, {K::Chapter, "Two"}, {K::Body, "More."}}),
        preset_named("demy"));
    // A page break made before the opening chapter as well would give three pages.
    ASSERT_EQ(chapters->pages->size(), 2u);
    const Page& first = (*chapters->pages)[0];
    EXPECT_EQ(first.lines[0].paragraph, 0u);
    // The chapter's sink lowers its heading when it opens a page.
    const Preset& demy = preset_named("demy");
    // A line's y is its baseline, not its top: the top margin, then the sink of 96000, then the
    // heading's ascent.
    EXPECT_EQ(first.lines[0].y,
              demy.margin_top + 96000 + placed_line(*chapters, first.lines[0]).ascent);
    EXPECT_EQ((*chapters->pages)[1].lines[0].paragraph, 2u);
    // Rectos have the inner margin on the left, versos the outer.
    EXPECT_EQ(first.lines[0].x, demy.margin_inner);
    EXPECT_EQ((*chapters->pages)[1].lines[0].x, demy.margin_outer);
}

// Keeps the layout alive together with the height of one cue line, which the tests need to work
// out where the text under a repeated cue begins.
struct Speech {
    std::shared_ptr<const PageLayout> layout;
    Length cue_height;
};

// Action enough to fill most of a page, then ANNA's speech.
Speech speech(const std::vector<std::string>& dialogue) {
    Document document = make("bbc-screenplay", {});
    add(document, K::Action, "He waits.", 24);
    add(document, K::Character, "ANNA");
    for (const std::string& text : dialogue) add(document, K::Dialogue, text);
    const Preset& script = preset_named("bbc-screenplay");
    return {layout_document(document, script), line_spacing(script.style(K::Character))};
}

// One dialogue paragraph of 300 words is too long for the rest of the page, so the break must fall
// inside it. That puts a closing mark at the foot of the first page and the repeated cue at the
// head of the second.
TEST(Continuations, ABreakInsideOneDialogueGivesMoreAndTheContinuedCue) {
    const Speech s = speech({repeat("word ", 300)});
    const Preset& script = preset_named("bbc-screenplay");
    const PageList& pages = *s.layout->pages;
    ASSERT_GE(pages.size(), 2u);
    ASSERT_EQ(pages[0].marks.size(), 1u);
    const MarkLine& more = pages[0].marks[0];
    EXPECT_EQ(more.line.text, "(MORE)");
    EXPECT_EQ(more.decoration, 0);
    // before_line is the index of the placed line that a mark precedes, so the number of lines
    // means after the last one, and 0 on the next page means above the first.
    EXPECT_EQ(more.before_line, pages[0].lines.size());
    const PlacedLine& last = pages[0].lines.back();
    const Line& last_line = placed_line(*s.layout, last);
    // Finds the bottom of the last line and puts the mark's baseline one ascent below it. With y =
    // 100000, ascent 9000 and leading 12000, the line's top is 91000 and its bottom 103000, so a
    // mark of ascent 9000 sits at 112000. The min keeps the top within one leading of the baseline
    // when the ascent is larger than the leading.
    EXPECT_EQ(more.y, last.y - std::min(last_line.ascent, last_line.leading) + last_line.leading +
                          more.line.ascent);

    ASSERT_EQ(pages[1].marks.size(), 1u);
    const MarkLine& cue = pages[1].marks[0];
    EXPECT_EQ(cue.line.text, "ANNA (CONT’D)");
    EXPECT_EQ(cue.before_line, 0u);
    EXPECT_EQ(cue.y, script.margin_top + cue.line.ascent);
    const Line& next = placed_line(*s.layout, pages[1].lines[0]);
    // The continued text starts one cue line lower than the top margin; its baseline is then found
    // with the same capped ascent as above.
    EXPECT_EQ(pages[1].lines[0].y,
              script.margin_top + s.cue_height + std::min(next.ascent, next.leading));
    // The page ends so that "(MORE)" fits in the text block.
    EXPECT_LE(more.y - more.line.ascent + s.cue_height,
              script.height - script.margin_bottom + s.cue_height);
}

TEST(Continuations, ABreakBetweenTwoDialogueParagraphsGivesNeither) {
    // Each "Yes." fills a single line, so a page can end only between paragraphs, where no speech
    // is cut and neither mark is due.
    const Speech s = speech(std::vector<std::string>(60, "Yes."));
    ASSERT_GE(s.layout->pages->size(), 2u);
    for (const Page& page : *s.layout->pages) EXPECT_TRUE(page.marks.empty()) << page.number;
}

TEST(Continuations, ThePageEndsAfterAWholeSentenceWhenOneIsNear) {
    // Short sentences: some line near the break ends one.
    const Speech s = speech({repeat("It is late. We should go now, she said. ", 40)});
    const PageList& pages = *s.layout->pages;
    ASSERT_GE(pages.size(), 2u);
    // A mark on the first page shows that the break fell inside the speech. Without this check, a
    // page ending at a paragraph's end could pass for the wrong reason.
    ASSERT_FALSE(pages[0].marks.empty());
    const Line& last = placed_line(*s.layout, pages[0].lines.back());
    const std::string_view text = last.text;
    EXPECT_TRUE(text.ends_with(".") || text.ends_with(". ")) << text;
}

TEST(Letters, AOnePageLetterMovesDownAThirdOfItsFreeSpaceAtMost25mm) {
    const Preset& letter = preset_named("letter");
    for (std::size_t paragraphs : {std::size_t{1}, std::size_t{12}, std::size_t{80}}) {
        Document document = make("letter", {{K::Salutation, "Dear Anna,"}});
        add(document, K::Body, "I write to say the train was late again, as ever.", paragraphs);
        // The copy with "at-top" set stays where the page loop first puts it and serves as the
        // reference. The shift is worked out from its last line and then looked for in the other
        // layout.
        Document at_top = document;
        at_top.metadata["at-top"] = "";
        auto moved = layout_document(document, letter);
        auto kept = layout_document(at_top, letter);
        const PageList& pages = *kept->pages;
        Length expected = 0;
        // Letters of more than one page are not moved, so the expected shift stays 0 for them.
        if (pages.size() == 1) {
            const PlacedLine& last = pages[0].lines.back();
            const Line& line = placed_line(*kept, last);
            // The free space runs from the bottom of the last line to the bottom margin. A third
            // of it is used, up to 25 mm, which is 25 / 25.4 × 72 = 70.866 points, or 70866 here.
            // Free space of 150000 gives a shift of 50000; 300000 would give 100000 and is capped.
            expected = std::clamp<Length>(
                (letter.height - letter.margin_bottom - (last.y - line.ascent + line.leading)) / 3, 0,
                70866);
        }
        // These two checks make sure the sizes reach the branches they are meant for: one
        // paragraph hits the cap, and 80 spill onto a second page.
        if (paragraphs == 1) {
            EXPECT_EQ(expected, 70866);
        }
        if (paragraphs == 80) {
            EXPECT_GT(pages.size(), 1u);
        }
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (std::size_t i = 0; i < pages[p].lines.size(); ++i)
                EXPECT_EQ((*moved->pages)[p].lines[i].y, pages[p].lines[i].y + expected);
    }
}

// The pointers lead into the layout passed in. Callers that pass a temporary layout use the result
// within the same expression, while that layout still exists.
std::vector<const MarkLine*> ornaments_of(const PageLayout& layout) {
    std::vector<const MarkLine*> marks;
    for (const Page& page : *layout.pages)
        for (const MarkLine& mark : page.marks)
            if (mark.decoration == 1) marks.push_back(&mark);
    return marks;
}

// The book preset sets no chapter ornament unless the metadata asks for one. Each chapter opens a
// page, so three chapters give three pages with one mark each.
TEST(Ornaments, ChapterOrnamentUnderEachHeadingInBooks) {
    Document document = make("demy", {});
    for (int chapter = 0; chapter < 3; ++chapter) {
        add(document, K::Chapter, "Chapter");
        add(document, K::Body, "Text of the chapter.", 3);
    }
    EXPECT_TRUE(ornaments_of(*layout_document(document, preset_named("demy"))).empty());
    document.metadata["chapter_ornament"] = "leaves";
    auto layout = layout_document(document, preset_named("demy"));
    ASSERT_EQ(layout->pages->size(), 3u);
    for (const Page& page : *layout->pages) {
        ASSERT_EQ(page.marks.size(), 1u);
        const MarkLine& mark = page.marks[0];
        EXPECT_EQ(mark.line.text, "☙   ❧");
        EXPECT_EQ(mark.before_line, 1u);
        // Centred in the room under the heading, above the first line of text.
        EXPECT_GT(mark.y, page.lines[0].y);
        EXPECT_LT(mark.y, page.lines[1].y);
    }
    document.metadata["chapter_ornament"] = "none";
    EXPECT_TRUE(ornaments_of(*layout_document(document, preset_named("demy"))).empty());
}

TEST(Ornaments, JournalFleuronBetweenEntriesButNeverAtTheTopOfAPage) {
    Document document = make("journal", {});
    for (int entry = 0; entry < 12; ++entry) {
        add(document, K::Chapter, "Monday");
        add(document, K::Body, repeat("A quiet day of rain and letters. ", 4), 2);
    }
    auto layout = layout_document(document, preset_named("journal"));
    ASSERT_GE(layout->pages->size(), 2u);
    std::size_t between = 0;
    std::size_t opening = 0;
    for (const Page& page : *layout->pages) {
        for (const MarkLine& mark : page.marks) {
            // Must hold before the line above the mark is looked up, since before_line - 1 would
            // wrap round at 0. It also states the rule itself: no ornament at the top of a page.
            ASSERT_GT(mark.before_line, 0u);
            EXPECT_EQ(mark.line.text, "❦");
            const PlacedLine& next = page.lines[mark.before_line];
            EXPECT_EQ(next.line, 0u);
            EXPECT_EQ(document.paragraphs[next.paragraph].kind, K::Chapter);
            EXPECT_LT(mark.y, next.y);
            EXPECT_GT(mark.y, page.lines[mark.before_line - 1].y);
            ++between;
        }
        if (document.paragraphs[page.lines[0].paragraph].kind == K::Chapter) ++opening;
    }
    // Each of the 12 entries either opens a page or has a fleuron above it. The next check keeps
    // the sum from being met by page openings alone.
    EXPECT_EQ(between + opening, 12u);
    EXPECT_GT(between, 0u);

    document.metadata["chapter_ornament"] = "none";
    EXPECT_TRUE(ornaments_of(*layout_document(document, preset_named("journal"))).empty());
    // A named ornament stands between entries and, larger, under each heading.
    document.metadata["chapter_ornament"] = "diamond";
    auto diamonds = layout_document(document, preset_named("journal"));
    std::size_t under = 0;
    std::size_t before_entries = 0;
    std::size_t openings = 0;
    for (const Page& page : *diamonds->pages) {
        if (document.paragraphs[page.lines[0].paragraph].kind == K::Chapter) ++openings;
        for (const MarkLine& mark : page.marks) {
            EXPECT_EQ(mark.line.text, "◆");
            ASSERT_GT(mark.before_line, 0u);
            // The line above the mark is looked at first: a heading there means the mark belongs
            // under it. Otherwise a heading below means the mark separates two entries.
            if (document.paragraphs[page.lines[mark.before_line - 1].paragraph].kind == K::Chapter)
                ++under;
            else if (document.paragraphs[page.lines[mark.before_line].paragraph].kind == K::Chapter)
                ++before_entries;
        }
    }
    // Each heading has its mark, including those at the top of a page; only the separating marks
    // are dropped there, so page openings are added to their count.
    EXPECT_EQ(under, 12u);
    EXPECT_EQ(before_entries + openings, 12u);
    EXPECT_GT(before_entries, 0u);
}

TEST(Folios, EachStyleAtItsPlace) {
    struct Case {
        std::string_view preset;
        // Counts from 0, so page 1 prints "2." and page 3 prints "4".
        std::size_t page;
        std::string_view text;  // empty for no folio
        Length y;
        Alignment alignment;
    };
    const Preset& letter = preset_named("letter");
    for (const Case c : {Case{"bbc-screenplay", 0, "", 0, Alignment::Right},
                         Case{"bbc-screenplay", 1, "2.", 45000, Alignment::Right},
                         Case{"article", 1, "2.", 45000, Alignment::Right},
                         Case{"letter", 0, "", 0, Alignment::Centre},
                         Case{"letter", 1, "– 2 –", letter.margin_top / 2 + 4000, Alignment::Centre},
                         Case{"a4-manuscript", 0, "Quill / Night Train / 1", 45000, Alignment::Right},
                         Case{"b-format", 3, "4", 561260 - 51024 + 28346, Alignment::Centre}}) {
        const Preset& preset = preset_named(c.preset);
        Typesetter typesetter(preset);
        const Metadata metadata{{"author", "Ada Quill"}, {"title", "Night Train"}};
        const std::vector<FreeLine> extras =
            page_extras(typesetter, metadata, c.page, FlowLine{}, preset.margin_inner);
        // The continue also protects extras[0] below, which does not exist when there is no folio.
        if (c.text.empty()) {
            EXPECT_TRUE(extras.empty()) << c.preset;
            continue;
        }
        ASSERT_FALSE(extras.empty()) << c.preset;
        const FreeLine& folio = extras[0];
        EXPECT_EQ(folio.line.text, c.text);
        EXPECT_EQ(folio.y, c.y);
        EXPECT_EQ(folio.x, preset.margin_inner);
        ASSERT_FALSE(folio.line.runs.empty());
        // Both edges are relative to the folio's x, which is the inner margin, so a right-aligned
        // folio ends exactly at the measure.
        const Length right = folio.line.x + folio.line.runs.back().x + folio.line.runs.back().width;
        const Length left = folio.line.x + folio.line.runs.front().x;
        if (c.alignment == Alignment::Right) {
            EXPECT_EQ(right, preset_measure(preset)) << c.preset;
        } else {
            // Compares the space left of the text with the space right of it. Halving an odd
            // remainder leaves them one unit apart: 501 splits into 250 and 251.
            EXPECT_LE(std::abs(left - (preset_measure(preset) - right)), 1) << c.preset;
        }
    }
}

// Only the last word of the author's name is used, and extra spaces do not matter. A missing or
// blank part is dropped along with its separator, down to the bare number. The number is printed
// as passed, not counted from 0 as in page_extras.
TEST(Folios, ManuscriptHeaderPieces) {
    EXPECT_EQ(manuscript_header({{"author", "Ada Quill"}, {"title", "Night Train"}}, 12),
              "Quill / Night Train / 12");
    EXPECT_EQ(manuscript_header({{"author", " Ada  van  Quill "}}, 3), "Quill / 3");
    EXPECT_EQ(manuscript_header({{"title", "Night Train"}}, 12), "Night Train / 12");
    EXPECT_EQ(manuscript_header({{"author", "  "}}, 12), "12");
}

TEST(Folios, BookRunningHeadsSwapSidesAndChapterOpeningsHaveNeither) {
    const Preset& demy = preset_named("demy");
    const Metadata metadata{{"author", "Ada Quill"}, {"title", "Night Train"}};
    Typesetter typesetter(demy);
    FlowLine opening;
    // Marks the page as beginning with a chapter. A default FlowLine stands for an ordinary page
    // in the calls below.
    opening.chapter_start = true;
    EXPECT_TRUE(page_extras(typesetter, metadata, 0, opening, demy.margin_inner).empty());
    // Index 1 is the second page, a verso with the author's name; index 2 is the third, a recto
    // with the title. The folio comes first in the result and the running head second.
    const std::vector<FreeLine> verso = page_extras(typesetter, metadata, 1, FlowLine{}, demy.margin_outer);
    const std::vector<FreeLine> recto = page_extras(typesetter, metadata, 2, FlowLine{}, demy.margin_inner);
    ASSERT_EQ(verso.size(), 2u);
    ASSERT_EQ(recto.size(), 2u);
    EXPECT_EQ(verso[1].line.text, "Ada Quill");  // small capitals come from the font
    EXPECT_EQ(recto[1].line.text, "Night Train");
    EXPECT_EQ(verso[1].y, demy.margin_top - 16000);
    EXPECT_EQ(verso[0].x, demy.margin_outer);
    // A title of spaces counts as none, so the folio is left on its own.
    EXPECT_EQ(page_extras(typesetter, {{"title", " "}}, 2, FlowLine{}, 0).size(), 1u);

    // Poetry: a page opening a poem keeps its folio, without a running head; journals never
    // have one.
    Typesetter poetry(preset_named("poetry"));
    EXPECT_EQ(page_extras(poetry, metadata, 2, opening, 0).size(), 1u);
    EXPECT_EQ(page_extras(poetry, metadata, 2, FlowLine{}, 0).size(), 2u);
    Typesetter journal(preset_named("journal"));
    EXPECT_EQ(page_extras(journal, metadata, 2, opening, 0).size(), 1u);
    EXPECT_EQ(page_extras(journal, metadata, 2, FlowLine{}, 0).size(), 1u);
}

}  // namespace
}  // namespace qw
