/*
 * Checks how laid-out paragraphs become one flow of lines and how that flow is cut into pages. The
 * tests build a document and a hand-made layout side by side, hand both to build_flow_lines, which
 * marks each line with its gaps and break rules, and then read those marks or pass the flow to
 * fill_page. fill_page takes a starting line and a height and returns the index where the next
 * page starts. Line counts and leading are chosen by the tests rather than measured from text, so
 * the expected indices can be worked out by hand. The last test covers sentence ends and the text
 * of continued cues.
 */
#include "qw/pagination.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout_fixtures.hpp"

namespace qw {
namespace {

using testing::laid;
using testing::piece;
using testing::preset_named;
using K = ParagraphKind;

// The two vectors run in parallel: paragraphs[i] is the layout of document.paragraphs[i], and
// build_flow_lines is given both.
struct Flowed {
    Document document;
    std::vector<SharedParagraph> paragraphs;
};

// Paragraphs of `kinds`, each with the matching number of hand-made lines.
Flowed flowed(const std::vector<std::pair<K, std::size_t>>& paragraphs, Length leading,
              const Preset& preset) {
    Flowed f;
    for (auto [kind, lines] : paragraphs) {
        // The text is the same whatever the line count, so a test that wants a blank paragraph
        // clears its runs afterwards; its hand-made line stays in the layout.
        f.document.paragraphs.push_back(Paragraph::make(kind, "text"));
        f.paragraphs.push_back(laid(lines, leading, preset.style(kind)));
    }
    return f;
}

TEST(FillPage, OrphansAndWidowsDecideWhereAParagraphSplits) {
    const Preset& demy = preset_named("demy");
    const Length text_height = demy.height - demy.margin_top - demy.margin_bottom;
    const Length leading = 20000;
    // Integer division rounds down, so the strip left at the foot of the page is less than one
    // leading and can't hold a further line.
    const std::size_t fits = static_cast<std::size_t>(text_height / leading);  // lines on a page
    // A split must leave at least two lines on either side. Three lines with room for two move
    // over whole, since 2+1 strands the last line and 1+2 the first; four lines with room for
    // three go back to 2+2; five with room for three split 3+2.
    struct Case {
        std::size_t last_lines;
        std::size_t room_left;  // lines of the last paragraph that fit on the first page
        std::size_t expected_end;  // flow index of the next page's first line
    };
    // Filler of one-line paragraphs, then the paragraph under test.
    for (const Case c : {Case{3, 1, 0}, Case{3, 2, 0}, Case{4, 2, 2}, Case{4, 3, 2}, Case{5, 3, 3}}) {
        const std::size_t filler = fits - c.room_left;
        std::vector<std::pair<K, std::size_t>> kinds(filler, {K::Action, 1});
        kinds.push_back({K::Action, c.last_lines});
        const Flowed f = flowed(kinds, leading, demy);
        const std::vector<FlowLine> flow = build_flow_lines(f.document, demy, f.paragraphs);
        EXPECT_EQ(fill_page(flow, 0, text_height, std::nullopt), filler + c.expected_end)
            << c.last_lines << " lines with room for " << c.room_left;
    }
}

TEST(FillPage, AForcedBreakEndsThePageAndALineTooTallStandsAlone) {
    const Preset& demy = preset_named("demy");
    const Flowed f = flowed({{K::Body, 1}, {K::Chapter, 1}, {K::Body, 1}}, 10000, demy);
    const std::vector<FlowLine> flow = build_flow_lines(f.document, demy, f.paragraphs);
    EXPECT_EQ(fill_page(flow, 0, 1000000, std::nullopt), 1u);
    // The page now starts on the chapter line itself, so its forced break doesn't end the page
    // again and both remaining lines fit.
    EXPECT_EQ(fill_page(flow, 1, 1000000, std::nullopt), 3u);
    EXPECT_EQ(fill_page(flow, 1, 1, std::nullopt), 2u);  // a page holds at least one line
}

TEST(FlowLines, FirstLineOfThePieceIsNeverForcedAndGapsJoinSpaceAfterAndBefore) {
    const Preset& demy = preset_named("demy");
    const Flowed f = flowed({{K::Chapter, 1}, {K::Body, 2}, {K::SceneBreak, 1}}, 10000, demy);
    const std::vector<FlowLine> flow = build_flow_lines(f.document, demy, f.paragraphs);
    ASSERT_EQ(flow.size(), 4u);
    EXPECT_FALSE(flow[0].forced_break);
    EXPECT_TRUE(flow[0].chapter_start);
    EXPECT_EQ(flow[0].sink, 96000);
    EXPECT_FALSE(flow[1].break_allowed);  // the heading keeps with the next paragraph
    // The 32000 is the room after a demy chapter title. The second line of the same paragraph,
    // checked next, has no gap at all.
    EXPECT_EQ(flow[1].gap_before, 32000);
    EXPECT_EQ(flow[2].gap_before, 0);
    EXPECT_EQ(flow[3].gap_before, 16000);
}

TEST(FlowLines, BlockQuotationThatFitsIsKeptWholeAndOneTooTallMaySplit) {
    const Preset& demy = preset_named("demy");
    const Length text_height = demy.height - demy.margin_top - demy.margin_bottom;
    // At 10000 the six quoted lines take 60000 and fit on a page; at half the text height they
    // would need three pages, so a break has to be allowed somewhere.
    for (Length leading : {Length{10000}, text_height / 2}) {
        const Flowed f = flowed({{K::Body, 1}, {K::BlockQuote, 3}, {K::BlockQuote, 3}}, leading, demy);
        const std::vector<FlowLine> flow = build_flow_lines(f.document, demy, f.paragraphs);
        if (leading == 10000) {
            for (std::size_t j = 2; j < flow.size(); ++j) EXPECT_FALSE(flow[j].break_allowed) << j;
        } else {
            EXPECT_TRUE(flow[4].break_allowed);
        }
    }
}

TEST(FlowLines, PoetryStanzasNeverLeaveOneLineAlone) {
    const Preset& poetry = preset_named("poetry");
    Flowed f = flowed({{K::Chapter, 1}, {K::Body, 1}, {K::Body, 1}, {K::Body, 1}, {K::Body, 1},
                       {K::Body, 1}, {K::Body, 1}, {K::Body, 1}, {K::Body, 1}},
                      10000, poetry);
    f.document.paragraphs[4].runs.clear();  // a stanza break
    const std::vector<FlowLine> flow = build_flow_lines(f.document, poetry, f.paragraphs);
    // Stanza one: lines 1-3; stanza two: lines 5-8.
    std::vector<bool> allowed;
    for (const FlowLine& line : flow) allowed.push_back(line.break_allowed);
    EXPECT_THAT(allowed, ::testing::ElementsAre(true, false, false, false, true, true, false, true,
                                                false));
    EXPECT_TRUE(flow[4].blank_verse);
    EXPECT_EQ(flow[4].leading, 10000);  // a stanza break inside a poem keeps its room
}

TEST(FlowLines, BlankVerseBeforeATitleOrAtTheEndTakesNoRoom) {
    const Preset& poetry = preset_named("poetry");
    Flowed f = flowed({{K::Body, 1}, {K::Body, 1}, {K::Chapter, 1}, {K::Body, 1}, {K::Body, 1}},
                      10000, poetry);
    // Paragraph 1 is blank just before a title and paragraph 4 is blank at the very end, the two
    // places where a blank line shrinks to nothing.
    f.document.paragraphs[1].runs.clear();
    f.document.paragraphs[4].runs.clear();
    const std::vector<FlowLine> flow = build_flow_lines(f.document, poetry, f.paragraphs);
    EXPECT_EQ(flow[1].leading, 0);
    EXPECT_EQ(flow[1].ascent, 0);
    EXPECT_EQ(flow[4].leading, 0);
    EXPECT_EQ(flow[3].leading, 10000);
}

TEST(FillPage, ChapterStartFlagsMoveAPoemThatDoesNotFitToTheNextPage) {
    const Preset& poetry = preset_named("poetry");
    const Flowed f = flowed({{K::Chapter, 1}, {K::Body, 5}, {K::Chapter, 1}, {K::Body, 1},
                             {K::Body, 1}, {K::Body, 1}, {K::Body, 1}, {K::Body, 1}},
                            10000, poetry);
    std::vector<FlowLine> flow = build_flow_lines(f.document, poetry, f.paragraphs);
    // With the forced breaks cleared, only the chapter flags can move the second title to a new
    // page.
    for (FlowLine& line : flow) line.forced_break = false;
    std::vector<std::uint8_t> flags;
    for (const FlowLine& line : flow) flags.push_back(line.chapter_start);
    // The second poem needs 135000 with its title's space; 110000 are left.
    EXPECT_EQ(fill_page(flow, 0, 200000, flags), 6u);
    // Without flags the second poem splits: its six lines take 60000 of the 135000, leaving 75000
    // of space, so three lines need 105000 and fit in 110000 while a fourth would need 115000.
    EXPECT_EQ(fill_page(flow, 0, 200000, std::nullopt), 9u);
}

TEST(Continuations, SentenceEndsAndContinuedCues) {
    struct Case {
        std::string_view text;
        bool ends;
    };
    // Closing quotes, brackets and spaces after the stop are skipped, but a letter after them
    // means the sentence goes on. An empty line doesn't end one.
    for (const Case c : {Case{"She left.", true}, Case{"Really?” ", true}, Case{"(Sighs.)", true},
                         Case{"Wait…’\"", true}, Case{"and then", false}, Case{"", false},
                         Case{"“Stop” she", false}, Case{"No!) more", false}}) {
        auto p = std::make_shared<LaidParagraph>();
        p->lines.push_back(Line{});
        p->lines.back().text = std::string(c.text);
        const std::vector<SharedParagraph> paragraphs{p};
        const std::vector<FlowLine> flow{FlowLine{}};
        EXPECT_EQ(line_ends_sentence(flow, paragraphs, 0), c.ends) << c.text;
    }
    EXPECT_EQ(continued_cue_text("ANNA"), "ANNA (CONT’D)");
    // Runs of spaces collapse, other extensions stay, and a mark already there isn't doubled. The
    // next cases show that the old mark is found in lower case, with a straight apostrophe or cut
    // short, while the name keeps its own case.
    EXPECT_EQ(continued_cue_text("  ANNA   (V.O.) (CONT’D) "), "ANNA (V.O.) (CONT’D)");
    EXPECT_EQ(continued_cue_text("Anna (cont'd)"), "Anna (CONT’D)");
    EXPECT_EQ(continued_cue_text("ANNA (CONT"), "ANNA (CONT’D)");
    EXPECT_EQ(continued_cue_text(""), " (CONT’D)");
}

}  // namespace
}  // namespace qw
