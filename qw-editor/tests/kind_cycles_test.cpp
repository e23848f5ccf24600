/*
 * Checks which kinds a paragraph can step through, in which order, and where in that list it
 * stands now. kind_cycle answers by the sort of piece, the neighbouring paragraphs and the line's
 * own text, and has no answer where the kind cannot be changed by stepping. kind_next_in_cycle
 * turns the list into the next kind, with quote_run_step deciding for runs of quotes. The tests
 * ask these functions directly and change no kinds through the editor, so the order of the lists
 * is itself the expectation: it is the order in which Tab offers the kinds.
 */
#include "qw/edit/kind_cycles.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using K = ParagraphKind;
using Kinds = std::vector<K>;

class KindCycles : public test::EditorTest {};

// A missing cycle becomes an empty list, so it fails against an expected list instead of being
// read through an empty optional.
Kinds kinds_of(const std::optional<KindCycle>& cycle) {
    return cycle ? cycle->kinds : Kinds{};
}

// Gives n characters in 2n bytes, so a length limit counted in bytes would show up as a failure.
std::string chars(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "é";  // two bytes, one character
    return out;
}

// Two things set the order. Epigraph is offered only at the head of a chapter, where empty lines
// do not count as text, so paragraph 2 is still at the head. An empty line lists the headings
// before the quotes, a written one after them.
TEST_F(KindCycles, NovelCyclesDependOnTheHeadOfAChapter) {
    const App app = make_app({para(K::Chapter, "One"), body(""), body("Text."), body(""),
                              para(K::Epigraph, "A line"), body("More.")},
                             "a4-manuscript");
    EXPECT_EQ(kinds_of(kind_cycle(app, 1)),
              (Kinds{K::Body, K::Chapter, K::Part, K::Epigraph, K::BlockQuote}));
    EXPECT_EQ(kinds_of(kind_cycle(app, 2)),
              (Kinds{K::Body, K::Epigraph, K::BlockQuote, K::Chapter, K::Part}));
    EXPECT_EQ(kinds_of(kind_cycle(app, 3)), (Kinds{K::Body, K::Chapter, K::Part, K::BlockQuote}));
    // An epigraph away from a chapter's head keeps its kind in the cycle.
    const auto epigraph = kind_cycle(app, 4);
    EXPECT_EQ(kinds_of(epigraph),
              (Kinds{K::Body, K::Epigraph, K::BlockQuote, K::Chapter, K::Part}));
    // Position counts from 0 in the list, so 1 is the epigraph itself and the next step goes to
    // BlockQuote.
    EXPECT_EQ(epigraph->position, 1u);
    EXPECT_EQ(kinds_of(kind_cycle(app, 5)), (Kinds{K::Body, K::BlockQuote, K::Chapter, K::Part}));
}

// The limit is 60 characters: 61 are too many. The spaces around the third line do not count, so
// its 63 characters fit as 60.
TEST_F(KindCycles, LongLinesLoseTheHeadingKinds) {
    const App app = make_app(
        {body("Text."), body(chars(61)), body("  " + chars(60) + " "), para(K::Chapter, chars(61))},
        "a4-manuscript");
    EXPECT_FALSE(fits_heading(app, 1));
    EXPECT_EQ(kinds_of(kind_cycle(app, 1)), (Kinds{K::Body, K::BlockQuote}));
    EXPECT_TRUE(fits_heading(app, 2));
    EXPECT_EQ(kinds_of(kind_cycle(app, 2)), (Kinds{K::Body, K::BlockQuote, K::Chapter, K::Part}));
    const auto chapter = kind_cycle(app, 3);
    // A heading already too long keeps its own kind in the list, so that it has a place to step
    // from, but Part is not offered to it.
    EXPECT_EQ(kinds_of(chapter), (Kinds{K::Body, K::BlockQuote, K::Chapter}));
    EXPECT_EQ(chapter->position, 2u);
}

TEST_F(KindCycles, Screenplay) {
    const App app =
        make_app({para(K::SceneHeading, "INT. HALL"), body("She waits."),
                  para(K::Chapter, "ACT ONE"), para(K::Part, "PART"), para(K::Dialogue, "Hello.")},
                 "bbc-screenplay");
    const Kinds order = {K::Action,        K::Character,  K::Dialogue,
                         K::Parenthetical, K::Transition, K::SceneHeading};
    // Body counts as Action, place 0, and Chapter as SceneHeading, place 5, though neither is in
    // the list. Part matches nothing and has no cycle.
    EXPECT_EQ(kind_cycle(app, 1), (KindCycle{order, 0}));
    EXPECT_EQ(kind_cycle(app, 2), (KindCycle{order, 5}));
    EXPECT_EQ(kind_cycle(app, 3), std::nullopt);
    EXPECT_EQ(kind_cycle(app, 4), (KindCycle{order, 2}));
}

TEST_F(KindCycles, ArticleCyclesFollowThePreviousKind) {
    const App app = make_app({para(K::Headline, "News"), para(K::Standfirst, "Short."),
                              para(K::Byline, "Me"), para(K::Standfirst, "Stray."), body("Text.")},
                             "article");
    // After the Headline both Standfirst and Byline are offered, after a Standfirst only Byline,
    // and on the first line neither. A Standfirst after the Byline is out of its place and has no
    // cycle, unlike a novel's stray epigraph, which keeps its kind.
    EXPECT_EQ(kinds_of(kind_cycle(app, 1)),
              (Kinds{K::Body, K::Crosshead, K::PullQuote, K::BlockQuote, K::Standfirst, K::Byline,
                     K::Headline}));
    EXPECT_EQ(kinds_of(kind_cycle(app, 2)),
              (Kinds{K::Body, K::Crosshead, K::PullQuote, K::BlockQuote, K::Byline, K::Headline}));
    EXPECT_EQ(kind_cycle(app, 3), std::nullopt);
    EXPECT_EQ(kinds_of(kind_cycle(app, 0)),
              (Kinds{K::Body, K::Crosshead, K::PullQuote, K::BlockQuote, K::Headline}));
}

TEST_F(KindCycles, LetterKindsFitTheirPlaceInTheLetter) {
    const App app = make_app({para(K::SenderAddress, "1 Road"), para(K::LetterDate, "1 May"),
                              para(K::Salutation, "Dear Jo,"), body(""), para(K::Closing, "Yours,"),
                              para(K::Signature, "Al")},
                             "letter");
    // Between the salutation and the closing only the letter's text fits.
    EXPECT_EQ(kinds_of(kind_cycle(app, 3)), (Kinds{K::Body}));
    App closing = make_app(
        {para(K::Salutation, "Dear Jo,"), body("News."), body("Yours,"), para(K::Signature, "Al")},
        "letter");
    EXPECT_EQ(kinds_of(kind_cycle(closing, 2)), (Kinds{K::Body, K::Closing}));
    // Only the last character differs: "Yours," with its comma can be a closing, "Yours." with a
    // full stop cannot.
    closing.doc.paragraphs[2] = body("Yours.");
    EXPECT_EQ(kinds_of(kind_cycle(closing, 2)), (Kinds{K::Body}));
    // The name line belongs only where it is.
    EXPECT_EQ(kinds_of(letter_kind_cycle(app, 5)), (Kinds{K::Signature}));
    // A letter with a date offers no second one.
    const App dated = make_app({para(K::SenderAddress, "1 Road"), body(""),
                                para(K::LetterDate, "1 May"), para(K::Salutation, "Dear Jo,")},
                               "letter");
    for (std::size_t i = 0; i < dated.doc.paragraphs.size(); ++i) {
        // The date's own line is left out, since it must keep LetterDate in its cycle.
        if (i == 2) continue;
        const Kinds kinds = kinds_of(kind_cycle(dated, i));
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), K::LetterDate), 0) << i;
    }
    // Slots rise down the letter: 4 for the text between salutation and closing, 6 for the name, 7
    // for what comes after it.
    EXPECT_EQ(letter_slot(app, 3), 4);
    EXPECT_EQ(letter_slot(app, 5), 6);
    const App after_name = make_app({para(K::Signature, "Al"), body("PS.")}, "letter");
    EXPECT_EQ(letter_slot(after_name, 1), 7);
}

TEST_F(KindCycles, PoemLinesAfterTheTitleAndAtTheFoot) {
    const App app = make_app(
        {para(K::Chapter, "Title"), body("Short line"), body(""), body("First"), body("Second"),
         body(""), body("Last"), body(""), para(K::BlockQuote, "Quoted"), body("After")},
        "poetry");
    // A single line right after the title has the widest choice, since it may be a dedication, an
    // epigraph, verse or another heading.
    EXPECT_EQ(poetry_kind_cycle(app, 1).kinds,
              (Kinds{K::Body, K::Dedication, K::Epigraph, K::VerseCentred, K::VerseRight,
                     K::VerseIndented, K::ProsePoem, K::Chapter, K::Part}));
    // An empty line between two stanzas of one poem offers no date.
    EXPECT_EQ(poetry_kind_cycle(app, 5).kinds, (Kinds{K::Body, K::Chapter, K::Part}));
    // A stanza of two lines offers no headings.
    EXPECT_EQ(poetry_kind_cycle(app, 3).kinds,
              (Kinds{K::Body, K::VerseCentred, K::VerseRight, K::VerseIndented, K::ProsePoem}));

    // The empty line is now the last of the poem with no stanza after it, and this is what brings
    // in LetterDate, ahead of the headings.
    const App foot = make_app({para(K::Chapter, "Title"), body("Only verse"), body("")}, "poetry");
    EXPECT_EQ(poetry_kind_cycle(foot, 2).kinds,
              (Kinds{K::Body, K::LetterDate, K::Chapter, K::Part}));

    // A quote that is not in its cycle steps on as if it stood at the fourth place.
    const KindCycle quote = poetry_kind_cycle(app, 8);
    EXPECT_EQ(quote.position, 3u);
    App at_quote = make_app(app.doc.paragraphs, "poetry");
    at_quote.set_cursor(8, 0);
    // Stepping on from place 3 asks for place 4, and the remainder brings it round to the start if
    // the cycle has only four kinds.
    EXPECT_EQ(kind_next_in_cycle(at_quote, false), quote.kinds[4 % quote.kinds.size()]);
}

TEST_F(KindCycles, RunsOfQuotesStepAsOne) {
    App app = make_app({body("Text."), para(K::Epigraph, "One"), para(K::Epigraph, "Two"),
                        body("More."), para(K::Epigraph, "Alone"), para(K::Chapter, "II"),
                        para(K::BlockQuote, "A"), para(K::BlockQuote, "B")},
                       "a4-manuscript");
    // Ranges are half-open: {1, 3} means paragraphs 1 and 2.
    EXPECT_EQ(same_kind_run(app, 2), (std::pair<std::size_t, std::size_t>{1, 3}));
    EXPECT_EQ(quote_run_step(app, 1, false), K::BlockQuote);
    EXPECT_EQ(quote_run_step(app, 2, true), K::Body);
    // A lone quote is no run, so there is no answer here and the ordinary cycle decides, as the
    // last two checks show.
    EXPECT_EQ(quote_run_step(app, 4, false), std::nullopt);
    EXPECT_EQ(quote_run_step(app, 7, false), K::Body);
    // A quote run at a chapter's head steps back to epigraphs.
    EXPECT_EQ(quote_run_step(app, 7, true), K::Epigraph);
    // Just changed here, the run follows the ordinary cycle until another edit.
    app.last_kind_change = KindChangeMark{1, app.undo_pushes};
    EXPECT_EQ(quote_run_step(app, 1, false), std::nullopt);
    // The mark counts only while its number equals the app's undo_pushes. A difference of one
    // stands for an edit made since, and the run steps as one again.
    app.last_kind_change = KindChangeMark{1, app.undo_pushes + 1};
    EXPECT_EQ(quote_run_step(app, 1, false), K::BlockQuote);

    app.set_cursor(1, 0);
    EXPECT_EQ(kind_next_in_cycle(app, false), K::BlockQuote);
    app.set_cursor(4, 0);
    EXPECT_EQ(kind_next_in_cycle(app, false), K::BlockQuote);
    EXPECT_EQ(kind_next_in_cycle(app, true), K::Body);
}

TEST_F(KindCycles, SelectedStanzasAreWholeStanzas) {
    App app = make_app({para(K::Chapter, "Title"), body("One"), body("Two"), body(""),
                        body("Three"), body("Four")},
                       "poetry");
    EXPECT_EQ(stanza_bounds(app, 2), (std::pair<std::size_t, std::size_t>{1, 3}));
    // An empty line is a range of its own and belongs to neither stanza.
    EXPECT_EQ(stanza_bounds(app, 3), (std::pair<std::size_t, std::size_t>{3, 4}));
    struct Case {
        Position anchor, cursor;
        std::optional<std::pair<std::size_t, std::size_t>> want;
    };
    // A selection counts only when it covers whole stanzas, in either direction. Ending on the
    // empty line below adds nothing, so {3, 0} still gives {1, 3}, while two stanzas give one
    // range, {1, 6}, with the gap inside it.
    const Case cases[] = {
        {{1, 0}, {2, 3}, std::pair<std::size_t, std::size_t>{1, 3}},
        {{2, 3}, {1, 0}, std::pair<std::size_t, std::size_t>{1, 3}},
        {{1, 0}, {3, 0}, std::pair<std::size_t, std::size_t>{1, 3}},
        {{1, 0}, {5, 4}, std::pair<std::size_t, std::size_t>{1, 6}},
        {{1, 1}, {2, 3}, std::nullopt},  // starts inside a line
        {{1, 0}, {2, 2}, std::nullopt},  // one character short of the stanza's end
        {{1, 0}, {1, 3}, std::nullopt},  // half a stanza
        {{1, 0}, {1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        app.anchor = c.anchor;
        EXPECT_EQ(selected_stanzas(app), c.want)
            << c.anchor.paragraph << "," << c.anchor.offset << " " << c.cursor.paragraph;
    }
    // The whole text is selected, yet a novel has no stanzas, so the kind of piece is checked as
    // well as the selection.
    App novel = make_app({body("One"), body("Two")}, "a4-manuscript");
    novel.anchor = Position{0, 0};
    novel.set_cursor(1, 3);
    EXPECT_EQ(selected_stanzas(novel), std::nullopt);
}

}  // namespace
}  // namespace qw
