/*
 * Checks how a selection grows and shrinks by words, sentences and paragraphs, and what the status
 * line says about it. The first three tests call the text rules directly on strings and compare
 * byte offsets. The later ones build an App from paragraphs, place the cursor and sometimes the
 * anchor, pass steps to extend_selection() and read back selection_range() and status. A step can
 * depend on the one before it, since a collapsed or snapped selection is remembered, so the order
 * of calls inside a test matters. The last test mixes steps with deletions, undo and redo over
 * text of several byte lengths.
 */
#include "qw/edit/selection.hpp"

#include <gtest/gtest.h>

#include <random>

#include "edit_fixture.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using K = ParagraphKind;
using S = SelectionStep;

class Selection : public test::EditorTest {};

// Builds the same optional pair that selection_range() returns, so EXPECT_EQ can compare the two.
// The call's parentheses also keep the commas of the braced positions from splitting the macro's
// arguments. The start comes first even when the selection was made backwards.
std::optional<std::pair<Position, Position>> sel(Position a, Position b) {
    return std::pair{a, b};
}

TEST(WordRules, WordRangeAt) {
    struct Case {
        std::string_view text;
        std::size_t from, to;
        std::optional<std::pair<std::size_t, std::size_t>> want;
    };
    // Offsets are bytes and the end is exclusive: in "one two", offset 5 lies in "two", which runs
    // from 4 to 7. The é in "café" takes two bytes, so that word ends at 5, not 4. Dashes standing
    // alone hold no word, which gives nullopt.
    const Case cases[] = {
        {"one two", 5, 5, std::pair<std::size_t, std::size_t>{4, 7}},
        {"don't stop", 2, 2, std::pair<std::size_t, std::size_t>{0, 5}},  // a contraction
        {"well-known", 0, 0, std::pair<std::size_t, std::size_t>{0, 10}},
        {"'quoted'", 3, 3, std::pair<std::size_t, std::size_t>{1, 7}},  // edges dropped
        {"'quoted'", 0, 8, std::pair<std::size_t, std::size_t>{0, 8}},  // unless covered
        {"caf\u00E9 au", 1, 1, std::pair<std::size_t, std::size_t>{0, 5}},
        {"a -- b", 3, 3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(word_range_at(c.text, c.from, c.to), c.want) << c.text;

    // Inside or just after a word: its start; otherwise the start of the next one.
    EXPECT_EQ(word_start_from("one two", 6), 4u);
    // Offset 3 is the space right after "one" and still belongs to that word, so the answer is 0.
    // In the next line offset 4 is the second of two spaces, touches no word, and moves on to 5.
    EXPECT_EQ(word_start_from("one two", 3), 0u);
    EXPECT_EQ(word_start_from("one  two", 4), 5u);
    // With no word at or after the offset, the offset itself comes back unchanged.
    EXPECT_EQ(word_start_from("one ...", 5), 5u);
}

TEST(SentenceRules, Boundaries) {
    using B = std::vector<SentenceBoundary>;
    struct Case {
        std::string_view text;
        B want;
    };
    // In these pairs the first number is the end of a sentence, after its closing marks, and the
    // second is where the next one starts. "He said “Go.” Then" gives 17 and 18 because each curly
    // quote is three bytes. At the end of the text the second number is the text's length, so two
    // trailing spaces turn {8, 8} into {8, 10}. "No." ends a sentence before "Then" but not before
    // a digit, while "e.g." and "i.e." don't end one even before a capital.
    const Case cases[] = {
        {"Mr. Smith left. Then rain", B{{15, 16}}},
        {"No. 5 is here", B{}},
        {"No. Then", B{{3, 4}}},
        {"He said \u201CGo.\u201D Then", B{{17, 18}}},
        {"J. R. Tolkien wrote", B{}},
        {"It cost 3.5 pounds", B{}},
        {"Wait?! Yes", B{{6, 7}}},
        {"So e.g. this", B{}},
        {"e.g. The end", B{}},
        {"i.e. The end", B{}},
        {"Well\u2026 then", B{}},
        {"Well\u2026 Then", B{{7, 8}}},
        {"Done. \u00C9mile", B{{5, 6}}},
        {"Done. (Aside", B{{5, 6}}},
        {"The end.", B{{8, 8}}},
        {"The end.  ", B{{8, 10}}},
    };
    for (const Case& c : cases) EXPECT_EQ(sentence_boundaries(c.text), c.want) << c.text;
}

TEST(SentenceRules, QuotesAndClosers) {
    // The opening mark has no partner inside the range, so the start moves past its three bytes,
    // from 0 to 3. A lone closing mark is cut from the other end in the same way below, 6 becoming
    // 3, and a matched pair leaves the range whole.
    EXPECT_EQ(trim_unbalanced_quotes("\u201CStop it. Now", 0, 12),
              (std::pair<std::size_t, std::size_t>{3, 12}));
    EXPECT_EQ(trim_unbalanced_quotes("\u201CStop.\u201D", 0, 11),
              (std::pair<std::size_t, std::size_t>{0, 11}));
    EXPECT_EQ(trim_unbalanced_quotes("Go.\u201D", 0, 6),
              (std::pair<std::size_t, std::size_t>{0, 3}));
    // Empty text counts as true, because there is nothing in it that isn't a space or a closing
    // quote. A bracket isn't among the closers.
    EXPECT_TRUE(only_spaces_and_closers(""));
    EXPECT_TRUE(only_spaces_and_closers(" \u201D\u2019\" "));
    EXPECT_FALSE(only_spaces_and_closers(" )"));
}

TEST_F(Selection, WordStepsOnAndOff) {
    App app = make_app({body("one two three")});
    app.set_cursor(0, 5);
    // The cursor is inside "two", so the first step goes back to the start of the word at 4 and
    // takes it whole instead of selecting from 5.
    extend_selection(app, S::WordRight);
    EXPECT_EQ(app.selection_range(), sel({0, 4}, {0, 7}));
    EXPECT_EQ(app.status, "1 word selected  ·  A word more (Shift+→)  ·  Less (Shift+←)");
    extend_selection(app, S::WordRight);
    EXPECT_EQ(app.selection_range(), sel({0, 4}, {0, 13}));
    EXPECT_EQ(app.status, "2 words selected  ·  A word more (Shift+→)  ·  Less (Shift+←)");
    extend_selection(app, S::WordLeft);
    EXPECT_EQ(app.selection_range(), sel({0, 4}, {0, 7}));
    // Giving up the last word removes the anchor altogether; an empty selection isn't left
    // standing.
    extend_selection(app, S::WordLeft);
    EXPECT_FALSE(app.anchor);
    EXPECT_EQ(app.status, "Selection cleared");
}

TEST_F(Selection, WordRightGoesOnIntoTheNextParagraph) {
    App app = make_app({body("last"), body(""), body("  next one")});
    app.set_cursor(0, 4);
    app.anchor = Position{0, 0};
    // The step passes over the empty paragraph and the two leading spaces of the third: "next"
    // fills bytes 2 to 6, hence {2, 6}.
    extend_selection(app, S::WordRight);
    EXPECT_EQ(app.selection_range(), sel({0, 0}, {2, 6}));
    extend_selection(app, S::WordRight);
    // No word is left after "one", so this third step changes the status and leaves the range
    // where the second put it, ending at 10.
    extend_selection(app, S::WordRight);
    EXPECT_EQ(app.status, "That's the end of the piece");
    EXPECT_EQ(app.selection_range(), sel({0, 0}, {2, 10}));
}

TEST_F(Selection, BackwardWordStepsAndTheCollapsePoint) {
    App app = make_app({body("well, then and so")});
    app.set_cursor(0, 2);
    extend_selection(app, S::WordLeft);  // the word with its comma
    EXPECT_EQ(app.selection_range(), sel({0, 0}, {0, 5}));

    App other = make_app({body("alpha beta gamma")});
    other.set_cursor(0, 8);
    extend_selection(other, S::WordLeft);
    EXPECT_EQ(other.selection_range(), sel({0, 6}, {0, 10}));
    extend_selection(other, S::WordRight);  // shrinks away at the front
    EXPECT_FALSE(other.anchor);
    EXPECT_EQ(other.cursor, (Position{0, 10}));
    // The collapse left the cursor at 10, just after "beta", where word_start_from() would answer
    // 6. The new selection must start at 10 all the same, or the word just given up would come
    // back with "gamma".
    extend_selection(other, S::WordRight);  // from exactly there, not from "beta"
    EXPECT_EQ(other.selection_range(), sel({0, 10}, {0, 16}));
}

TEST_F(Selection, SentenceStepsTrimAnUnbalancedQuote) {
    App app = make_app({body("First one. \u201CSecond here. Third there.\u201D Last.")});
    // Offset 16 is inside "Second". The quotation opens at 11 and its mark takes three bytes, so
    // the sentence without the mark starts at 14.
    app.set_cursor(0, 16);
    extend_selection(app, S::SentenceRight);
    EXPECT_EQ(app.selection_range(), sel({0, 14}, {0, 26}));
    EXPECT_EQ(app.status,
              "1 sentence (2 words)  ·  A sentence more (Alt+Shift+→)  ·  Less (Alt+Shift+←)");
    extend_selection(app, S::SentenceRight);
    // Now the quotation is whole: the opening mark is taken back in.
    EXPECT_EQ(app.selection_range(), sel({0, 11}, {0, 42}));
    EXPECT_EQ(app.status,
              "2 sentences (4 words)  ·  A sentence more (Alt+Shift+→)  ·  Less (Alt+Shift+←)");
    // Stepping back leaves the closing mark outside the range, so the opening one is trimmed off
    // again and the start returns from 11 to 14.
    extend_selection(app, S::SentenceLeft);
    EXPECT_EQ(app.selection_range(), sel({0, 14}, {0, 26}));
}

TEST_F(Selection, SentenceRightStopsBeforeAChapter) {
    App app = make_app({body("One. Two."), para(K::Chapter, "Next"), body("More.")});
    // The cursor is at the very end of "One. Two.", with a chapter heading next. The step must
    // neither take in the heading nor jump over it to "More.", and it leaves no anchor behind.
    app.set_cursor(0, 9);
    extend_selection(app, S::SentenceRight);
    EXPECT_EQ(app.status, "That's the end of the chapter");
    EXPECT_FALSE(app.selection_range());
    EXPECT_EQ(app.cursor, (Position{0, 9}));
}

TEST_F(Selection, SnapToWholeParagraphsAndBack) {
    App app = make_app({body("one two"), body("three four"), body("five")});
    app.anchor = Position{0, 4};
    app.set_cursor(1, 5);
    // Both ends lie inside paragraphs, so the first step down only widens them to whole
    // paragraphs, 0 to 10 in the second, and doesn't yet add "five".
    extend_selection(app, S::ParagraphDown);
    EXPECT_EQ(app.selection_range(), sel({0, 0}, {1, 10}));
    EXPECT_EQ(app.status,
              "2 paragraphs selected  ·  More (Shift+↓)  ·  Less (Shift+↑)  ·  "
              "Move (Alt+↑ ↓)");
    // Straight after the snap, a step up puts back the exact ends from before it instead of
    // dropping a paragraph.
    extend_selection(app, S::ParagraphUp);
    EXPECT_EQ(app.anchor, (Position{0, 4}));
    EXPECT_EQ(app.cursor, (Position{1, 5}));
    EXPECT_EQ(app.status, "2 words selected  ·  A word more (Shift+→)  ·  Less (Shift+←)");

    // Any change in between and Shift+↑ is an ordinary step.
    extend_selection(app, S::ParagraphDown);
    // Marking the document modified makes the remembered ends stale, as their offsets might no
    // longer fit the text. The step up then gives up the second paragraph and keeps the first
    // whole.
    app.mark_modified();
    extend_selection(app, S::ParagraphUp);
    EXPECT_EQ(app.selection_range(), sel({0, 0}, {0, 7}));
    EXPECT_EQ(app.status, "Paragraph selected  ·  More (Shift+↓)  ·  Move (Alt+↑ ↓)");
}

TEST_F(Selection, ParagraphStepMessages) {
    App app = make_app({body("one"), body(""), body("three")});
    app.set_cursor(1, 0);
    extend_selection(app, S::ParagraphDown);
    EXPECT_EQ(app.status, "An empty line: nothing to select here");

    // Clears whatever the step before may have left, so that the next one starts without a
    // selection.
    app.anchor.reset();
    app.set_cursor(0, 0);
    extend_selection(app, S::ParagraphUp);
    EXPECT_EQ(app.status, "That's the start of the piece");
    EXPECT_FALSE(app.anchor);

    app.set_cursor(2, 2);
    // Selecting upwards turns the hint round: more is now on Shift+↑, where a downward selection
    // offers Shift+↓.
    extend_selection(app, S::ParagraphUp);  // backwards from the end of the paragraph
    EXPECT_EQ(app.selection_range(), sel({2, 0}, {2, 5}));
    EXPECT_EQ(app.status, "Paragraph selected  ·  More (Shift+↑)  ·  Move (Alt+↑ ↓)");
}

TEST_F(Selection, ScreenplaySpeeches) {
    App app = make_app(
        {para(K::SceneHeading, "INT. ROOM - DAY"), para(K::Character, "ANNA"),
         para(K::Dialogue, "Hello there."), para(K::Action, "She goes."), para(K::Character, "BOB"),
         para(K::Parenthetical, "(quietly)"), para(K::Dialogue, "Bye.")},
        "bbc-screenplay");
    // The cursor is in ANNA's dialogue, but a speech is one unit in a script, so the selection
    // starts at her name in paragraph 1.
    app.set_cursor(2, 3);
    extend_selection(app, S::ParagraphDown);
    EXPECT_EQ(app.selection_range(), sel({1, 0}, {2, 12}));
    EXPECT_EQ(app.status, "Speech selected  ·  More (Shift+↓)  ·  Move (Alt+↑ ↓)");
    extend_selection(app, S::ParagraphDown);
    // The second step added the action line and this one takes BOB's name, parenthetical and
    // dialogue together. Two speeches and one action make the 3 in the status.
    extend_selection(app, S::ParagraphDown);
    EXPECT_EQ(app.selection_range(), sel({1, 0}, {6, 4}));
    EXPECT_EQ(app.status,
              "3 speeches and lines selected  ·  More (Shift+↓)  ·  "
              "Less (Shift+↑)  ·  Move (Alt+↑ ↓)");
    extend_selection(app, S::ParagraphDown);
    EXPECT_EQ(app.status, "That's the end of the piece");
}

TEST_F(Selection, Summaries) {
    struct Case {
        std::string_view preset;
        std::vector<Paragraph> paragraphs;
        Position anchor, cursor;
        std::optional<std::pair<std::string, bool>> want;
    };
    // The flag beside the text is true in the cases where more than one unit is selected.
    const auto want = [](std::string_view text, bool more) {
        return std::optional(std::pair{std::string(text), more});
    };
    const std::vector<Paragraph> poem = {body("Line one"), body("Line two"), body(""),
                                         body("Line three"), body("")};
    const std::vector<Paragraph> screen = {para(K::Character, "ANNA"), para(K::Dialogue, "Hi."),
                                           para(K::Character, "BOB"), para(K::Dialogue, "Yo.")};
    // An end at offset 0 of a paragraph doesn't count that paragraph, so {0, 0} to {1, 0} is one
    // paragraph. A start inside a paragraph gives no summary. In the poem, empty lines part the
    // stanzas and aren't counted as lines; a selection that begins at the second line of a stanza
    // is counted in lines, not stanzas.
    const Case cases[] = {
        {"", {body("a"), body("b")}, {0, 0}, {1, 1}, want("2 paragraphs selected", true)},
        {"", {body("a"), body("b")}, {0, 0}, {1, 0}, want("Paragraph selected", false)},
        {"", {body("a"), body("b")}, {0, 1}, {1, 1}, std::nullopt},
        {"poetry", poem, {0, 0}, {1, 8}, want("Stanza selected (2 lines)", false)},
        {"poetry", poem, {0, 0}, {4, 0}, want("2 stanzas selected (3 lines)", true)},
        {"poetry", poem, {0, 0}, {0, 8}, want("Line selected", false)},
        {"poetry", poem, {1, 0}, {3, 10}, want("2 lines selected", true)},
        {"poetry", poem, {2, 0}, {2, 0}, std::nullopt},
        {"bbc-screenplay", screen, {0, 0}, {3, 3}, want("2 speeches selected", true)},
        {"bbc-screenplay", screen, {1, 0}, {1, 3}, want("Speech selected", false)},
    };
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs, c.preset);
        app.anchor = c.anchor;
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        EXPECT_EQ(selection_summary(app), c.want) << c.preset << " " << c.cursor.paragraph;
    }
}

TEST_F(Selection, WordCountsInTheHint) {
    std::string many;
    for (int i = 0; i < 1234; ++i) many += "word ";
    App app = make_app({body(many)});
    app.anchor = Position{0, 0};
    // "word " is five bytes, so 1233 * 5 is the start of the last word. One step then completes
    // 1,234 words, enough to show the thousands comma without taking that many steps.
    app.set_cursor(0, 1233 * 5);
    extend_selection(app, S::WordRight);
    EXPECT_EQ(app.status, "1,234 words selected  ·  A word more (Shift+→)  ·  Less (Shift+←)");
}

TEST_F(Selection, SelectedParagraphsAreCutToTheSelection) {
    App app = make_app({body("one two"), para(K::BlockQuote, "three"), body("four five")});
    app.anchor = Position{0, 4};
    app.set_cursor(2, 4);
    // The first and last copies are cut at the anchor and the cursor, while the middle one stays
    // whole and keeps its kind.
    const auto copies = app.selected_paragraphs();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].text(), "two");
    EXPECT_EQ(copies[1].kind, K::BlockQuote);
    EXPECT_EQ(copies[2].text(), "four");
    // Without an anchor the result is one paragraph with no text, not an empty list.
    app.anchor.reset();
    ASSERT_EQ(app.selected_paragraphs().size(), 1u);
    EXPECT_EQ(app.selected_paragraphs()[0].text(), "");
}

// Every step leaves both ends on character boundaries, whatever the text.
// Thousands of selection steps mixed with deletions, undo, redo and jumps over text of several
// byte lengths: the cursor and anchor stay on character boundaries of existing paragraphs, and a
// paragraph is always left.
TEST_F(Selection, MixedStepsStayOnCharacterBoundaries) {
    // The characters here take from one byte (plain letters) to four (the emoji), and empty
    // paragraphs, a chapter and a scene break stand between the texts, so steps and deletions meet
    // many kinds of border.
    App app = make_app({body("\u201CCaf\u00E9,\u201D she said\u2026 \u00C9t\u00E9. Mr. Ng\u2019s."),
                        body(""), para(K::Chapter, "Two"), para(K::SceneBreak, ""),
                        body("\u00A0\u00A0na\u00EFve \u2014 r\u00E9sum\u00E9? Oui! 3.5 \u2026"),
                        body("\u4E00\u4E01 \U0001F600 end.")});
    // A fixed seed repeats the same sequence on each run, so the step number printed by a failed
    // check can be reached again.
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) {
        switch (const unsigned r = rng() % 14; r) {
            case 6:
                backspace(app);
                break;
            case 7:
                delete_forward(app);
                break;
            case 8:
                delete_word(app, rng() % 2 == 0);
                break;
            case 9:
            case 10:
                undo(app);
                break;
            case 11:
                redo(app);
                break;
            case 12: {
                app.anchor.reset();
                const std::size_t p = rng() % app.doc.paragraphs.size();
                const std::string text = text_of(app, p);
                // The + 1 lets the jump land at the end of the text as well. An offset inside a
                // character is then moved back to its first byte: 1 in "é" becomes 0.
                std::size_t o = text.empty() ? 0 : rng() % (text.size() + 1);
                while (!is_char_boundary(text, o)) --o;
                app.set_cursor(p, o);
                break;
            }
            default:
                // Takes 0 to 5 and also 13, since the other values have cases of their own; 13 % 6
                // is 1, so that step comes up twice as often.
                extend_selection(app, static_cast<S>(r % 6));
        }
        ASSERT_FALSE(app.doc.paragraphs.empty()) << i;
        // The cursor is wrapped in an optional so that it can share one list with the anchor,
        // which may be unset and is then skipped.
        for (const auto at : {std::optional(app.cursor), app.anchor}) {
            if (!at) continue;
            // Has to come before the next check, which reads the text of that paragraph by its
            // index. Being an ASSERT, it ends the test before a bad index is used.
            ASSERT_LT(at->paragraph, app.doc.paragraphs.size()) << i;
            ASSERT_TRUE(is_char_boundary(text_of(app, at->paragraph), at->offset)) << i;
        }
    }
}

}  // namespace
}  // namespace qw
