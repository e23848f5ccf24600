/*
 * Checks what changing a paragraph's kind does to the rest of the piece: words filled in and taken
 * out again, paragraphs added or removed, selection, cursor, status line and undo. Tests build a
 * small piece with make_app, place the cursor and step it with cycle_kind, where false goes on and
 * true goes back, or choose a kind with set_kind. Many of them step one App several times, so a
 * later expectation rests on the state the earlier steps left. The rule that recurs is that words
 * filled in by a kind change leave with that kind only while the writer has not edited them.
 */
#include "qw/edit/kind_change.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/edit/utilities.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using test::type_text;
using K = ParagraphKind;
using Kinds = std::vector<K>;

class KindChange : public test::EditorTest {};

// Lists the kinds in order, so one comparison catches both a wrong kind and a paragraph added or
// lost.
Kinds kinds(const App& app) {
    Kinds out;
    for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.kind);
    return out;
}

// Turning the empty last line into a closing fills in stock words and adds an empty Signature
// below; stepping back at once must undo both, so the count goes from three paragraphs to four and
// back to three.
TEST_F(KindChange, LetterClosingIsFilledInAndTakenBackAtOnce) {
    App app = make_app({para(K::Salutation, "Dear Jo,"), body("News."), body("")}, "letter");
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    EXPECT_EQ(kinds(app), (Kinds{K::Salutation, K::Body, K::Closing, K::Signature}));
    EXPECT_EQ(text_of(app, 2), "With love,");
    EXPECT_EQ(text_of(app, 3), "");
    // The anchor at 0 and the cursor at 10, the length of "With love,", select the whole closing,
    // so the next key typed replaces it.
    EXPECT_EQ(app.cursor, (Position{2, 10}));
    EXPECT_EQ(app.anchor, (Position{2, 0}));
    EXPECT_EQ(app.status, "The closing: type over it  ·  Your name (↵)");

    cycle_kind(app, true);
    EXPECT_EQ(kinds(app), (Kinds{K::Salutation, K::Body, K::Body}));
    EXPECT_EQ(text_of(app, 2), "");
    EXPECT_EQ(app.cursor, (Position{2, 0}));

    // Once the writer has typed over the words, they stay.
    cycle_kind(app, false);
    // Typing replaces the selected closing, which is why the text is exactly "Yours," and not the
    // two run together.
    type_text(app, "Yours,");
    EXPECT_EQ(text_of(app, 2), "Yours,");
    cycle_kind(app, true);
    EXPECT_EQ(text_of(app, 2), "Yours,");
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Body);
}

// The Signature is added only when none follows: here "Al" is already there, so the count stays at
// four paragraphs.
TEST_F(KindChange, ClosingBeforeANameAddsNoSecondName) {
    App app = make_app(
        {para(K::Salutation, "Dear Jo,"), body("News."), body(""), para(K::Signature, "Al")},
        "letter");
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    EXPECT_EQ(kinds(app), (Kinds{K::Salutation, K::Body, K::Closing, K::Signature}));
    EXPECT_EQ(text_of(app, 3), "Al");

    // A line that already has words keeps them when it becomes the closing: nothing is filled in,
    // so nothing is selected and the cursor stays at offset 2. The missing Signature is still
    // added, and the flash marks the changed line.
    App written =
        make_app({para(K::Salutation, "Dear Jo,"), body("News."), body("Best,")}, "letter");
    written.set_cursor(2, 2);
    cycle_kind(written, false);
    EXPECT_EQ(kinds(written), (Kinds{K::Salutation, K::Body, K::Closing, K::Signature}));
    EXPECT_EQ(text_of(written, 2), "Best,");
    EXPECT_EQ(written.cursor, (Position{2, 2}));
    EXPECT_FALSE(written.anchor);
    ASSERT_TRUE(written.kind_flash);
    EXPECT_EQ(written.kind_flash->paragraph, 2u);
}

TEST_F(KindChange, ParentheticalsGetTheirParenthesesAndLoseThemAgain) {
    App app = make_app({para(K::SceneHeading, "INT. HALL"), para(K::Character, "JOHN"),
                        para(K::Dialogue, "softly")},
                       "bbc-screenplay");
    // The cursor must stay between the same two letters. The opening parenthesis moves it from 2
    // to 3, and taking the parentheses off moves it back to 2.
    app.set_cursor(2, 2);
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Parenthetical);
    EXPECT_EQ(text_of(app, 2), "(softly)");
    EXPECT_EQ(app.cursor, (Position{2, 3}));
    EXPECT_EQ(app.status, screenplay_kind_hint(K::Parenthetical, false));

    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Transition);
    EXPECT_EQ(text_of(app, 2), "softly");
    EXPECT_EQ(app.cursor, (Position{2, 2}));

    // After an edit, the parentheses are the writer's.
    cycle_kind(app, true);
    EXPECT_EQ(text_of(app, 2), "(softly)");
    // Offset 7 lies just before the closing parenthesis of "(softly)", so the typed letter gives
    // "(softlyy)". That edit is enough to make the parentheses part of the text, and the step to
    // Transition leaves them in.
    app.set_cursor(2, 7);
    type_text(app, "y");
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Transition);
    EXPECT_EQ(text_of(app, 2), "(softlyy)");
}

// With no words to wrap, the cursor goes between the two parentheses, ready for typing, and the
// next step must leave the line truly empty again.
TEST_F(KindChange, EmptyParentheticalIsAPairOfParentheses) {
    App app = make_app(
        {para(K::SceneHeading, "INT. HALL"), para(K::Character, "JOHN"), para(K::Dialogue, "")},
        "bbc-screenplay");
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    EXPECT_EQ(text_of(app, 2), "()");
    EXPECT_EQ(app.cursor, (Position{2, 1}));
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Transition);
    EXPECT_EQ(text_of(app, 2), "");
    EXPECT_EQ(app.cursor, (Position{2, 0}));
}

// MARY stands between two dialogue paragraphs of John's. Making her line a cue would hand her
// "Two." as well, so a second cue for John is written in before it, and five paragraphs become
// six.
TEST_F(KindChange, ANewCueInASpeechBringsBackTheSpeaker) {
    App app =
        make_app({para(K::SceneHeading, "INT. HALL"), para(K::Character, "John (CONT'D)"),
                  para(K::Dialogue, "One."), para(K::Action, "MARY"), para(K::Dialogue, "Two.")},
                 "bbc-screenplay");
    const Document before = app.doc;
    app.set_cursor(3, 4);
    cycle_kind(app, false);
    EXPECT_EQ(kinds(app), (Kinds{K::SceneHeading, K::Character, K::Dialogue, K::Character,
                                 K::Character, K::Dialogue}));
    // The new cue carries the bare name: "(CONT'D)" is dropped from the cue it is taken from.
    EXPECT_EQ(text_of(app, 4), "John");
    EXPECT_EQ(app.status,
              "Character: who speaks  ·  The lines after go back to JOHN  ·  Their "
              "dialogue (↵)");
    // The mark names paragraph 3, the line the writer changed, and not the cue added at 4. It is
    // gone once the next step has taken that cue out.
    ASSERT_TRUE(app.cue_change);
    EXPECT_EQ(app.cue_change->paragraph, 3u);
    const Document with_cue = app.doc;

    // Stepping on at once takes the written-back cue out again.
    cycle_kind(app, false);
    EXPECT_EQ(kinds(app),
              (Kinds{K::SceneHeading, K::Character, K::Dialogue, K::Dialogue, K::Dialogue}));
    EXPECT_FALSE(app.cue_change);

    // Each step is one undo entry together with the cue it added or removed, so two undos pass
    // through exactly the two earlier documents. Were the cue recorded on its own, the first undo
    // would stop halfway.
    undo(app);
    EXPECT_EQ(app.doc, with_cue);
    undo(app);
    EXPECT_EQ(app.doc, before);
}

// The same change of kind flashes on a line with words but not on an empty one, so the two halves
// differ only in whether the line has text.
TEST_F(KindChange, JournalHeadingOnAnEmptyLineIsLeftToTheEntryDate) {
    App app =
        make_app({para(K::Chapter, "1 May"), body("Text."), body("More."), body("")}, "journal");
    app.set_cursor(3, 0);
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[3].kind, K::Chapter);
    EXPECT_FALSE(app.kind_flash);

    app.set_cursor(2, 0);
    // This steps through the journal's cycle until the paragraph is a Chapter. The words of the
    // line are kept, and the flash is set for it.
    set_kind_by_cycling(app, K::Chapter);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Chapter);
    EXPECT_EQ(text_of(app, 2), "More.");
    ASSERT_TRUE(app.kind_flash);
    EXPECT_EQ(app.kind_flash->paragraph, 2u);
}

TEST_F(KindChange, PoemStanzasChangeTogether) {
    App app = make_app(
        {para(K::Chapter, "Title"), body("Short"), body(""), body("a"), body("b"), body("c")},
        "poetry");
    // The cursor is in the middle line of a three-line stanza, so the change has to reach both up
    // and down. "Short", past the empty line, stays as it is.
    app.set_cursor(4, 1);
    cycle_kind(app, false);
    EXPECT_EQ(kinds(app), (Kinds{K::Chapter, K::Body, K::Body, K::VerseCentred, K::VerseCentred,
                                 K::VerseCentred}));
    EXPECT_EQ(app.cursor, (Position{4, 1}));
    // A heading is given to the cursor's line alone, even inside a stanza: only paragraph 4
    // becomes a Chapter, and its neighbours keep their verse kind.
    set_kind(app, K::Chapter);
    EXPECT_EQ(kinds(app),
              (Kinds{K::Chapter, K::Body, K::Body, K::VerseCentred, K::Chapter, K::VerseCentred}));
}

// A date line at the poem's foot follows the same rule as a letter's closing: today's date is
// filled in and selected, leaves with the next step if untouched, and stays once edited.
TEST_F(KindChange, PoemDateLine) {
    App app = make_app({para(K::Chapter, "Title"), body("Only verse"), body("")}, "poetry");
    const std::string today = todays_date_text();
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::LetterDate);
    EXPECT_EQ(text_of(app, 2), today);
    EXPECT_EQ(app.anchor, (Position{2, 0}));
    EXPECT_EQ(app.cursor, (Position{2, today.size()}));
    EXPECT_EQ(app.status, "The poem's date: today's, to keep (↵) or type over");
    EXPECT_TRUE(app.is_untouched_date_line(2));

    // Stepping on at once takes the date away.
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Chapter);
    EXPECT_EQ(text_of(app, 2), "");

    // An edited date is the writer's.
    cycle_kind(app, true);
    ASSERT_EQ(app.doc.paragraphs[2].kind, K::LetterDate);
    // Without dropping the selection first, the "!" would replace the date instead of being added
    // to its end.
    app.anchor.reset();
    app.set_cursor(2, app.paragraph_len(2));
    type_text(app, "!");
    EXPECT_FALSE(app.is_untouched_date_line(2));
    // The untouched date went on to Chapter and left an empty line; the edited one goes to Body
    // and keeps its text.
    cycle_kind(app, false);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Body);
    EXPECT_EQ(text_of(app, 2), today + "!");
}

// Choosing the kind a paragraph already has works as a switch back to Body. The test also covers
// set_kind on a run of quotes and on a poem's date line.
TEST_F(KindChange, SetKindOfTheOwnKindMakesOrdinaryText) {
    App app =
        make_app({para(K::Chapter, "One"), para(K::BlockQuote, "A"), para(K::BlockQuote, "B")},
                 "a4-manuscript");
    set_kind(app, K::Chapter);
    EXPECT_EQ(app.doc.paragraphs[0].kind, K::Body);
    EXPECT_EQ(app.status, std::nullopt);
    // A run of quotes changes as one, the cursor staying.
    app.set_cursor(2, 1);
    set_kind(app, K::Epigraph);
    EXPECT_EQ(kinds(app), (Kinds{K::Body, K::Epigraph, K::Epigraph}));
    EXPECT_EQ(app.cursor, (Position{2, 1}));
    // The undo entry has to hold the cursor where the writer had it, in the second quote, not at
    // the start of the run that was changed.
    EXPECT_EQ(app.undo_stack.back().cursor, (Position{2, 1}));

    App poem = make_app({para(K::Chapter, "Title"), body("Only verse"), body("")}, "poetry");
    poem.set_cursor(2, 0);
    set_kind(poem, K::LetterDate);
    EXPECT_EQ(text_of(poem, 2), todays_date_text());
    // The untouched date is taken out first, and the line left empty ends as Body, not as the
    // VerseRight that was asked for.
    set_kind(poem, K::VerseRight);
    EXPECT_EQ(poem.doc.paragraphs[2].kind, K::Body);
    EXPECT_EQ(text_of(poem, 2), "");
}

TEST_F(KindChange, CyclingToAKindOutsideTheCycleStopsAfterTwelveSteps) {
    App app = make_app({body("Text."), body("More.")}, "a4-manuscript");
    app.set_cursor(1, 0);
    // Headline is no kind of this cycle, so only the limit ends the stepping. Each step pushes one
    // undo entry: twelve steps over four kinds are three full rounds, which end on Body where they
    // began.
    set_kind_by_cycling(app, K::Headline);
    EXPECT_EQ(app.undo_stack.size(), 12u);
    // Body, BlockQuote, Chapter, Part, round three times.
    EXPECT_EQ(app.doc.paragraphs[1].kind, K::Body);

    // From Body the way to Chapter is BlockQuote, then Chapter: two steps, so the undo stack grows
    // from 12 to 14.
    set_kind_by_cycling(app, K::Chapter);
    EXPECT_EQ(app.doc.paragraphs[1].kind, K::Chapter);
    EXPECT_EQ(app.undo_stack.size(), 14u);
}

// The status line after a step depends on the piece: it names the new kind, explains why nothing
// changed, or is cleared.
TEST_F(KindChange, MessagesOfTheOtherPieces) {
    App quotes = make_app({body("Text."), para(K::Epigraph, "One"), para(K::Epigraph, "Two")},
                          "a4-manuscript");
    quotes.set_cursor(2, 0);
    cycle_kind(quotes, false);
    EXPECT_EQ(kinds(quotes), (Kinds{K::Body, K::BlockQuote, K::BlockQuote}));
    EXPECT_EQ(quotes.status, "These lines are now: Block quote  ·  Change them (⇥, Shift+⇥)");

    App script =
        make_app({para(K::SceneHeading, "INT. HALL"), para(K::Part, "ONE")}, "bbc-screenplay");
    // A Part heading in a screenplay has no cycle, so the step changes nothing and says why
    // instead of doing nothing in silence.
    script.set_cursor(1, 0);
    cycle_kind(script, false);
    EXPECT_EQ(script.doc.paragraphs[1].kind, K::Part);
    EXPECT_EQ(script.status, "Part heading — ⇥ changes ordinary paragraphs and headings");

    App letter = make_app({para(K::Salutation, "Dear Jo,"), body("News."),
                           para(K::Closing, "Yours,"), para(K::Signature, "Al")},
                          "letter");
    letter.set_cursor(3, 0);
    // A refused step must not push an undo entry, or the writer's next undo would seem to do
    // nothing.
    cycle_kind(letter, false);
    EXPECT_EQ(letter.status, "Only your name goes here");
    EXPECT_EQ(letter.undo_stack.size(), 0u);

    App article = make_app({para(K::Headline, "News"), body("Text.")}, "article");
    article.set_cursor(1, 0);
    cycle_kind(article, false);
    EXPECT_EQ(article.doc.paragraphs[1].kind, K::Crosshead);
    EXPECT_EQ(article.status,
              "Crosshead: a few words to head the next part  ·  Carry on (↵)  ·  "
              "Change it (⇥, Shift+⇥)");
    cycle_kind(article, true);
    EXPECT_EQ(article.status,
              "The piece itself  ·  Crosshead (Ctrl+Enter)  ·  Change this "
              "paragraph (⇥)  ·  Back (Shift+⇥)");

    App novel = make_app({body("Text."), body("More.")}, "a4-manuscript");
    novel.set_cursor(1, 0);
    // The old message is planted to show that a novel's step clears the status even though it has
    // no message of its own.
    novel.status = "old";
    cycle_kind(novel, false);
    EXPECT_EQ(novel.status, std::nullopt);
}

// The cursor stands where a step would otherwise fill in a closing, so the test shows that no
// text, selection, flash or change mark slips through before the refusal. The poem does the same
// at its date line, with the unreadable flag in place of the newer format.
TEST_F(KindChange, ReadOnlyPieceOnlySaysSo) {
    App app = make_app({para(K::Salutation, "Dear Jo,"), body("News."), body("")}, "letter");
    app.newer_format = true;
    const Document before = app.doc;
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    EXPECT_EQ(app.doc, before);
    EXPECT_FALSE(app.anchor);
    EXPECT_FALSE(app.kind_flash);
    EXPECT_FALSE(app.last_kind_change);
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");

    App poem = make_app({para(K::Chapter, "Title"), body("Only verse"), body("")}, "poetry");
    poem.unreadable = true;
    poem.set_cursor(2, 0);
    cycle_kind(poem, false);
    EXPECT_EQ(poem.doc.paragraphs[2].kind, K::Body);
    EXPECT_FALSE(poem.anchor);
    EXPECT_FALSE(poem.kind_flash);
}

TEST_F(KindChange, KindChooserOfANovelsEmptyLineAfterAHeading) {
    App app = make_app({para(K::Chapter, "One"), body("")}, "a4-manuscript");
    app.set_cursor(1, 0);
    auto entries = kind_menu_entries(app);
    std::vector<std::string> labels;
    for (const MenuEntry& e : entries) labels.push_back(e.label);
    // The cycle at this place has five kinds; the sixth entry is the scene break, which stands
    // after the two headings and runs a command of its own instead of choosing a kind.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].label, "Text");
    EXPECT_EQ(entries[1].label, "Chapter heading");
    EXPECT_EQ(entries[1].keys, "Alt+N");
    EXPECT_EQ(entries[2].label, "Part heading");
    EXPECT_TRUE(entries[3].command.eq(Command::plain(Command::Tag::SceneBreak)));
    EXPECT_EQ(entries[4].label, "Epigraph");
    EXPECT_EQ(entries[5].label, "Block quote");
    EXPECT_TRUE(entries[5].command.eq(Command::with_kind(Command::Tag::TabTo, K::BlockQuote)));
    EXPECT_EQ(entries[0].keys, "");

    // The key shown for a chapter heading depends on the mode, Alt+N before and Ctrl+Enter after.
    // The mode is set by a free function and not on the App, so it is not confined to this piece.
    set_desktop_mode(true);
    EXPECT_EQ(kind_menu_entries(app)[1].keys, "Ctrl+Enter");

    App poem = make_app({para(K::Chapter, "Title"), body("Only verse"), body("")}, "poetry");
    poem.set_cursor(2, 0);
    const auto poem_entries = kind_menu_entries(poem);
    ASSERT_EQ(poem_entries.size(), 4u);
    EXPECT_EQ(poem_entries[1].label, "The date");
    EXPECT_EQ(poem_entries[1].help,
              "The date at the poem's foot, small and to the right: "
              "today's, to keep or type over.");

    App script =
        make_app({para(K::SceneHeading, "INT. HALL"), para(K::Part, "ONE")}, "bbc-screenplay");
    script.set_cursor(1, 0);
    // Where there is no cycle the chooser still offers one way out, back to Action, so the menu is
    // not empty.
    const auto lone = kind_menu_entries(script);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0].label, "Action");
}

// The closing and the name are judged apart: the typed "Yours," stays as Body, while the Signature
// added with it is still empty and is removed.
TEST_F(KindChange, AClosingTypedOverGoesBackWithoutItsEmptyName) {
    App app = make_app({para(K::Salutation, "Dear Jo,"), body("News."), body("")}, "letter");
    app.set_cursor(2, 0);
    cycle_kind(app, false);
    ASSERT_EQ(text_of(app, 2), "With love,");
    type_text(app, "Yours,");
    cycle_kind(app, true);
    EXPECT_EQ(test::shape(app),
              (test::Shape{{K::Salutation, "Dear Jo,"}, {K::Body, "News."}, {K::Body, "Yours,"}}));
}

// A read-only piece is refused before anything else, even where Tab would only explain itself.
TEST_F(KindChange, ReadOnlyPiecesGetTheRefusalFirst) {
    App app = make_app({para(K::Headline, "No cycle here")}, "bbc-screenplay");
    app.newer_format = true;
    cycle_kind(app, false);
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(kinds(app), (Kinds{K::Headline}));
}

}  // namespace
}  // namespace qw
