/*
 * Checks how move_block carries a paragraph, speech, line or stanza up or down, and how
 * move_paragraph then settles the move by joining speeches of one character. The move tests build
 * an App in memory, place the cursor and sometimes an anchor, move, and compare texts, positions
 * and the status line. The second argument of move_block is the direction, true for up. The App
 * remembers the series between calls: moves in a row share one undo step, and a move held at a
 * scene's edge waits for the same key, so the order of calls matters.
 */
#include "qw/edit/moving.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::texts;
using test::type_text;
using K = ParagraphKind;

class Moving : public test::EditorTest {};

using Texts = std::vector<std::string>;

TEST(CueNames, TheNameBeforeTheExtension) {
    EXPECT_EQ(cue_name("ANNA (V.O.)"), "ANNA");
    EXPECT_EQ(cue_name("  BOB "), "BOB");
    // With nothing before the bracket there is no name at all, not an empty one.
    EXPECT_EQ(cue_name(" (O.S.)"), std::nullopt);
}

TEST_F(Moving, ASeriesOfMovesIsOneUndoStep) {
    App app = make_app({body("a"), body("b"), body("c"), body("dd")});
    app.set_cursor(3, 1);
    for (int i = 0; i < 3; ++i) move_block(app, true);
    EXPECT_EQ(texts(app), (Texts{"dd", "a", "b", "c"}));
    EXPECT_EQ(app.cursor, (Position{0, 1}));
    EXPECT_EQ(app.status,
              "Paragraph moved up  ·  Further (Alt+↑)  ·  Back where it started (Ctrl+Z)");
    // A move that can go no further adds nothing to undo: the single undo below takes back all
    // three moves, the cursor with them, and leaves the stack empty.
    move_block(app, true);
    EXPECT_EQ(app.status, "Already at the top");
    undo(app);
    EXPECT_EQ(texts(app), (Texts{"a", "b", "c", "dd"}));
    EXPECT_EQ(app.cursor, (Position{3, 1}));
    EXPECT_TRUE(app.undo_stack.empty());

    // Another edit in between starts a new step.
    move_block(app, true);
    type_text(app, "x");
    move_block(app, false);
    EXPECT_EQ(texts(app), (Texts{"a", "b", "c", "dxd"}));
    undo(app);
    // Only the last move is undone. The typed "x" and the move before it stay, so "dxd" stands at
    // index 2.
    EXPECT_EQ(texts(app), (Texts{"a", "b", "dxd", "c"}));

    app.set_cursor(3, 0);
    move_block(app, false);
    EXPECT_EQ(app.status, "Already at the end");
}

TEST_F(Moving, TheSelectionMovesWithItsParagraphs) {
    App app = make_app({body("a"), body("b"), body("c"), body("d")});
    app.anchor = Position{1, 0};
    app.set_cursor(3, 0);  // ends at the start of "d": "d" stays out
    move_block(app, true);
    // The block is "b" and "c". The end of the selection stays at the start of the paragraph after
    // the block, which is now "a" at index 2.
    EXPECT_EQ(texts(app), (Texts{"b", "c", "a", "d"}));
    EXPECT_EQ(app.anchor, (Position{0, 0}));
    EXPECT_EQ(app.cursor, (Position{2, 0}));
    EXPECT_EQ(app.status,
              "Paragraphs moved up  ·  Further (Alt+↑)  ·  Back where they started (Ctrl+Z)");
    move_block(app, false);
    move_block(app, false);
    EXPECT_EQ(texts(app), (Texts{"a", "d", "b", "c"}));
    EXPECT_EQ(app.anchor, (Position{2, 0}));
    EXPECT_EQ(app.cursor, (Position{3, 1}));  // nothing after the block: its last paragraph's end
}

// The first scene is indexes 0 and 1, the second 2 to 7. BOB's speech is three paragraphs, 5 to 7:
// cue, parenthetical and dialogue.
std::vector<Paragraph> two_scenes() {
    return {para(K::SceneHeading, "INT. HALL - DAY"),
            para(K::Action, "Rain."),
            para(K::SceneHeading, "INT. ROOM - DAY"),
            para(K::Character, "ANNA"),
            para(K::Dialogue, "Hello."),
            para(K::Character, "BOB (V.O.)"),
            para(K::Parenthetical, "(low)"),
            para(K::Dialogue, "Bye.")};
}

TEST_F(Moving, ScreenplaySpeechesMoveWholeAndStopAtTheScene) {
    App app = make_app(two_scenes(), "bbc-screenplay");
    // The cursor is in the last paragraph of the speech, yet the cue and the parenthetical go
    // along. The speech passes ANNA's two paragraphs, so the cursor goes from 7 to 5.
    app.set_cursor(7, 2);
    move_block(app, true);
    EXPECT_EQ(texts(app), (Texts{"INT. HALL - DAY", "Rain.", "INT. ROOM - DAY", "BOB (V.O.)",
                                 "(low)", "Bye.", "ANNA", "Hello."}));
    EXPECT_EQ(app.cursor, (Position{5, 2}));
    EXPECT_EQ(app.status,
              "BOB's speech moved up  ·  Further (Alt+↑)  ·  Back where it started (Ctrl+Z)");

    move_block(app, true);  // held at the top of the scene
    EXPECT_EQ(app.status, "Top of the scene  ·  Into the scene before (Alt+↑)");
    EXPECT_EQ(app.doc.paragraphs[3].text(), "BOB (V.O.)");
    move_block(app, true);  // the same key again crosses
    // Crossing puts the speech just above the heading, at the end of the scene before.
    EXPECT_EQ(texts(app), (Texts{"INT. HALL - DAY", "Rain.", "BOB (V.O.)", "(low)", "Bye.",
                                 "INT. ROOM - DAY", "ANNA", "Hello."}));
    undo(app);
    // "Bye." is back at 7, where it began, and not at 5, where the first move had put it: the
    // crossing belongs to the same undo step.
    EXPECT_EQ(texts(app)[7], "Bye.");

    App down = make_app(two_scenes(), "bbc-screenplay");
    // "Rain." is all that its scene holds under the heading, so the first move down is held at
    // once.
    down.set_cursor(1, 0);
    move_block(down, false);
    EXPECT_EQ(down.status, "End of the scene  ·  Into the next scene (Alt+↓)");
    move_block(down, true);  // another move forgets the held crossing
    move_block(down, false);
    EXPECT_EQ(down.status, "End of the scene  ·  Into the next scene (Alt+↓)");
}

TEST_F(Moving, SettlingJoinsSpeechesOfOneCharacter) {
    const std::vector<Paragraph> scene = {para(K::Character, "ANNA"), para(K::Dialogue, "One."),
                                          para(K::Character, "BOB"),  para(K::Dialogue, "Two."),
                                          para(K::Character, "Anna"), para(K::Dialogue, "Three.")};
    {  // the moved speech joins the one beside it
        App app = make_app(scene, "bbc-screenplay");
        app.set_cursor(5, 0);
        move_block(app, true);
        move_paragraph(app);
        // The move alone gives ANNA, One., Anna, Three., BOB, Two.; settling drops the second cue.
        // The names match although the case differs, and the cursor follows "Three." from 3 to 2.
        EXPECT_EQ(texts(app), (Texts{"ANNA", "One.", "Three.", "BOB", "Two."}));
        EXPECT_EQ(app.cursor, (Position{2, 0}));
        EXPECT_EQ(app.status,
                  "Anna's speech moved up, joined to ANNA's speech beside it  ·  "
                  "Further (Alt+↑)  ·  Back where it started (Ctrl+Z)");
        // Settling ends the series, so no later move adds to it.
        EXPECT_FALSE(app.move_state);
        undo(app);  // the move and the join together
        EXPECT_EQ(texts(app), (Texts{"ANNA", "One.", "BOB", "Two.", "Anna", "Three."}));
    }
    {  // two other speeches brought together
        App app = make_app(scene, "bbc-screenplay");
        app.set_cursor(3, 0);
        // BOB goes below Anna's speech, which leaves ANNA's two side by side. Neither of them was
        // the one moved, hence the other wording of the status.
        move_block(app, false);
        move_paragraph(app);
        EXPECT_EQ(texts(app), (Texts{"ANNA", "One.", "Three.", "BOB", "Two."}));
        EXPECT_EQ(app.status,
                  "BOB's speech moved down; ANNA's two speeches are one now  ·  "
                  "Further (Alt+↓)  ·  Back where it started (Ctrl+Z)");
    }
    {  // speeches that stood together before the move stay apart; an edit since cancels
        App app = make_app(
            {para(K::Character, "ANNA"), para(K::Dialogue, "One."), para(K::Character, "ANNA"),
             para(K::Dialogue, "Two."), para(K::Action, "Rain.")},
            "bbc-screenplay");
        app.set_cursor(4, 0);
        move_block(app, true);
        move_paragraph(app);
        EXPECT_EQ(app.doc.paragraphs.size(), 5u);
        app.set_cursor(2, 0);  // Rain. now stands between the two
        // Takes "Rain." back below the second speech, so the two now meet because of a move. They
        // would be joined if the typing did not come before move_paragraph.
        move_block(app, false);
        type_text(app, "x");
        move_paragraph(app);
        EXPECT_EQ(app.doc.paragraphs.size(), 5u);
    }
}

TEST_F(Moving, PoemsMoveLinesAndStanzas) {
    const std::vector<Paragraph> poem = {body("one"),  body("two"), body(""),    body("three"),
                                         body("four"), body(""),    body("five")};
    App app = make_app(poem, "poetry");
    app.set_cursor(1, 0);
    move_block(app, true);
    EXPECT_EQ(app.status, "Line moved up  ·  Further (Alt+↑)  ·  Back where it started (Ctrl+Z)");
    app.anchor = Position{3, 0};
    // "four" has four letters and the selection stops after the first, so the stanza is not
    // covered. The tests below end at offset 4 and move stanzas.
    app.set_cursor(4, 1);  // two lines, not the whole stanza
    move_block(app, false);
    EXPECT_EQ(app.status,
              "Lines moved down  ·  Further (Alt+↓)  ·  Back where they started (Ctrl+Z)");

    App stanzas = make_app(poem, "poetry");
    stanzas.anchor = Position{0, 0};
    stanzas.set_cursor(4, 4);
    move_block(stanzas, true);
    EXPECT_EQ(stanzas.status, "Stanzas: the first of the poem already");
    move_block(stanzas, false);
    // "five" goes to the top and single blank lines still part the stanzas. The selection shifts
    // by two, for "five" and its blank line.
    EXPECT_EQ(texts(stanzas), (Texts{"five", "", "one", "two", "", "three", "four"}));
    EXPECT_EQ(stanzas.anchor, (Position{2, 0}));
    EXPECT_EQ(stanzas.cursor, (Position{6, 4}));
    EXPECT_EQ(stanzas.status,
              "Stanzas moved down  ·  Further (Alt+↓)  ·  Back where they started (Ctrl+Z)");
    move_block(stanzas, false);
    EXPECT_EQ(stanzas.status, "Stanzas: the last of the poem already");

    App one = make_app(poem, "poetry");
    one.anchor = Position{3, 0};
    one.set_cursor(4, 4);
    move_block(one, true);
    EXPECT_EQ(texts(one), (Texts{"three", "four", "", "one", "two", "", "five"}));
    EXPECT_EQ(one.status, "Stanza moved up  ·  Further (Alt+↑)  ·  Back where it started (Ctrl+Z)");
}

TEST_F(Moving, ReadOnlyRefuses) {
    App app = make_app({body("a"), body("b")});
    // This mark alone makes the piece read-only. The refusal leaves text, cursor and undo stack as
    // they were.
    app.newer_format = true;
    app.set_cursor(1, 0);
    move_block(app, true);
    EXPECT_EQ(texts(app), (Texts{"a", "b"}));
    EXPECT_EQ(app.cursor, (Position{1, 0}));
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
}

// A speech moved down past an action line and then past another speech of its scene leaves two
// speeches of one character with the action between them: nothing to join.
TEST_F(Moving, SpeechesApartAreNotJoined) {
    App app =
        make_app({para(K::Character, "ANNA"), para(K::Dialogue, "One."), para(K::Character, "BOB"),
                  para(K::Dialogue, "Two."), para(K::Action, "Rain."), para(K::Character, "ANNA"),
                  para(K::Dialogue, "Three.")},
                 "bbc-screenplay");
    app.set_cursor(2, 0);
    // The first move passes "Rain." and the second ANNA's other speech, so BOB ends up last.
    move_block(app, false);
    move_block(app, false);
    move_paragraph(app);
    EXPECT_EQ(texts(app), (Texts{"ANNA", "One.", "Rain.", "ANNA", "Three.", "BOB", "Two."}));
}

}  // namespace
}  // namespace qw
