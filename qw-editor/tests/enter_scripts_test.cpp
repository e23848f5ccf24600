/*
 * Checks what Enter does in screenplays and letters, where the kind of the current paragraph
 * decides the kind of the next. Most cases sit in tables: run_cases builds an app from a row,
 * presses Enter once and compares the paragraphs, the cursor and the status line. The tests that
 * need several presses, an undo or a special flag are written out by hand. Among them are the cues
 * recognised from action lines, where the recognition is an undo step apart from the Enter itself.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <utility>

#include "edit_fixture.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/enter.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using K = ParagraphKind;
using test::at;
using test::shape;
using test::Shape;

// One press of Enter: the paragraphs and cursor beforehand, then the expected paragraphs, cursor
// and status line. A status of "before" means the press must leave the message alone.
struct Case {
    std::string_view name;
    std::vector<Paragraph> paragraphs;
    Position cursor;
    Shape want;
    Position cursor_after;
    std::optional<std::string> status;
};

// The preset is shared by the whole table, since it decides which sequence of kinds Enter follows.
// The name is printed with each failure to tell the rows apart.
void run_cases(std::span<const Case> cases, std::string_view preset) {
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs, preset);
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        // A marker no real message uses. It separates a press that says nothing from one that
        // clears or replaces the status.
        app.status = "before";
        press_enter(app);
        EXPECT_EQ(shape(app), c.want) << c.name;
        EXPECT_EQ(app.cursor, c.cursor_after) << c.name;
        EXPECT_EQ(app.status, c.status) << c.name;
    }
}

// The hints are compared whole, so a change of wording in the editor has to be made here too.
constexpr std::string_view scene_hint =
    "Scene heading: INT. or EXT., the place, - DAY or - NIGHT  ·  Action (↵ or ⇥)";
constexpr std::string_view new_action_hint =
    "Action: what we see and hear  ·  New scene (↵)  ·  Character (⇥)";
constexpr std::string_view dialogue_hint =
    "Dialogue: what they say  ·  Action (↵)  ·  Parenthetical (⇥)";
constexpr std::string_view dear_hint = "Dear…  ·  Begin the letter (↵)";
constexpr std::string_view name_hint =
    "Your name, as you'll sign it. Your signature goes above it on the page";

class EnterInScreenplay : public test::EditorTest {};

TEST_F(EnterInScreenplay, TheSequenceOfKinds) {
    // An empty line changes kind where it stands and adds no paragraph, and " () " counts as
    // empty. With the cursor at 0, "ANNA" moves down as dialogue and leaves an empty cue above. At
    // offset 7 of "(softly)" the cursor is just before the closing mark, which stays on its line.
    // "CUT TO:  " leads to a scene heading despite its trailing spaces, while "FADE OUT." leads to
    // action.
    const Case cases[] = {
        {"scene heading",
         {para(K::SceneHeading, "INT. HALL - DAY")},
         {0, 15},
         {{K::SceneHeading, "INT. HALL - DAY"}, {K::Action, ""}},
         {1, 0},
         std::string(new_action_hint)},
        {"empty action starts a scene",
         {para(K::Action, "He waits."), para(K::Action, "")},
         {1, 0},
         {{K::Action, "He waits."}, {K::SceneHeading, ""}},
         {1, 0},
         std::string(scene_hint)},
        {"empty scene heading",
         {para(K::SceneHeading, "")},
         {0, 0},
         {{K::Action, ""}},
         {0, 0},
         std::string(new_action_hint)},
        {"cue",
         {para(K::Character, "ANNA")},
         {0, 4},
         {{K::Character, "ANNA"}, {K::Dialogue, ""}},
         {1, 0},
         std::string(dialogue_hint)},
        {"cue split at its start",
         {para(K::Character, "ANNA")},
         {0, 0},
         {{K::Character, ""}, {K::Dialogue, "ANNA"}},
         {1, 0},
         std::string(dialogue_hint)},
        {"end of dialogue",
         {para(K::Dialogue, "Hello.")},
         {0, 6},
         {{K::Dialogue, "Hello."}, {K::Action, ""}},
         {1, 0},
         std::string(new_action_hint)},
        {"empty dialogue",
         {para(K::Dialogue, "Hi."), para(K::Dialogue, "")},
         {1, 0},
         {{K::Dialogue, "Hi."}, {K::Action, ""}},
         {1, 0},
         "before"},
        {"empty parenthetical",
         {para(K::Parenthetical, " () ")},
         {0, 2},
         {{K::Action, ""}},
         {0, 0},
         "before"},
        {"parenthetical keeps its closing mark",
         {para(K::Parenthetical, "(softly)")},
         {0, 7},
         {{K::Parenthetical, "(softly)"}, {K::Dialogue, ""}},
         {1, 0},
         std::string(dialogue_hint)},
        {"transition to a scene",
         {para(K::Transition, "CUT TO:  ")},
         {0, 9},
         {{K::Transition, "CUT TO:  "}, {K::SceneHeading, ""}},
         {1, 0},
         std::string(scene_hint)},
        {"transition to action",
         {para(K::Transition, "FADE OUT.")},
         {0, 9},
         {{K::Transition, "FADE OUT."}, {K::Action, ""}},
         {1, 0},
         std::string(new_action_hint)},
    };
    run_cases(cases, "bbc-screenplay");
}

class EnterInLetter : public test::EditorTest {};

// Three presses in a row on one app, each starting from what the one before left behind.
TEST_F(EnterInLetter, FromTheAddressToTheSalutation) {
    App app = make_app({para(K::SenderAddress, "1 High Street")}, "letter");
    app.set_cursor(0, 13);
    press_enter(app);
    EXPECT_EQ(shape(app), (Shape{{K::SenderAddress, "1 High Street"}, {K::SenderAddress, ""}}));
    press_enter(app);
    const std::string today = todays_date_text();
    // The empty address line itself becomes the date, so there are still two paragraphs, and the
    // cursor waits after the text that was filled in.
    EXPECT_EQ(shape(app), (Shape{{K::SenderAddress, "1 High Street"}, {K::LetterDate, today}}));
    EXPECT_EQ(app.cursor, at(1, today.size()));
    EXPECT_EQ(app.status, "The date (today's, ready)  ·  Dear… (↵)");
    press_enter(app);
    EXPECT_EQ(app.doc.paragraphs[2].kind, K::Salutation);
    EXPECT_EQ(text_of(app, 2), "Dear ");
    // "Dear " ends in a space, so offset 5 is where the name goes.
    EXPECT_EQ(app.cursor, at(2, 5));
    EXPECT_EQ(app.status, dear_hint);
}

TEST_F(EnterInLetter, TheSequenceOfKinds) {
    // Enter uses a following part where it can. After the date, an existing "Dear Jo," is kept and
    // the cursor goes to its end, offset 8; after the closing, an existing "Ann" is treated the
    // same way. An address is different: a blank line goes in above "2 Low Road". An empty name
    // straight after the closing stays and repeats its hint, but one after "Ann" turns into body
    // text. Splitting "1 High Street" at 2 keeps the space on the first line.
    const Case cases[] = {
        {"date before their address",
         {para(K::LetterDate, "3 March 2026"), para(K::InsideAddress, "2 Low Road")},
         {0, 12},
         {{K::LetterDate, "3 March 2026"},
          {K::InsideAddress, ""},
          {K::InsideAddress, "2 Low Road"}},
         {1, 0},
         "Their address, a line at a time, or leave it out. A blank line moves on to Dear…"},
        {"date before the salutation",
         {para(K::LetterDate, "3 March 2026"), para(K::Salutation, "Dear Jo,")},
         {0, 12},
         {{K::LetterDate, "3 March 2026"}, {K::Salutation, "Dear Jo,"}},
         {1, 8},
         std::string(dear_hint)},
        {"empty address line",
         {para(K::InsideAddress, "2 Low Road"), para(K::InsideAddress, "")},
         {1, 0},
         {{K::InsideAddress, "2 Low Road"}, {K::Salutation, "Dear "}},
         {1, 5},
         std::string(dear_hint)},
        {"salutation",
         {para(K::Salutation, "Dear Jo,")},
         {0, 8},
         {{K::Salutation, "Dear Jo,"}, {K::Body, ""}},
         {1, 0},
         "The letter"},
        {"closing before the name",
         {para(K::Closing, "Love,"), para(K::Signature, "Ann")},
         {0, 5},
         {{K::Closing, "Love,"}, {K::Signature, "Ann"}},
         {1, 3},
         std::string(name_hint)},
        {"closing",
         {para(K::Closing, "Love,")},
         {0, 5},
         {{K::Closing, "Love,"}, {K::Signature, ""}},
         {1, 0},
         std::string(name_hint)},
        {"empty name line",
         {para(K::Closing, "Love,"), para(K::Signature, "")},
         {1, 0},
         {{K::Closing, "Love,"}, {K::Signature, ""}},
         {1, 0},
         std::string(name_hint)},
        {"second empty name line",
         {para(K::Signature, "Ann"), para(K::Signature, "")},
         {1, 0},
         {{K::Signature, "Ann"}, {K::Body, ""}},
         {1, 0},
         "The letter"},
        {"address line",
         {para(K::SenderAddress, "1 High Street")},
         {0, 2},
         {{K::SenderAddress, "1 "}, {K::SenderAddress, "High Street"}},
         {1, 0},
         "Your address: a line at a time  ·  The date (empty line)"},
    };
    run_cases(cases, "letter");
}

// In a letter that can be changed, Enter on an empty address line would turn it into the date.
// Here the text must stay, and no letter hint may cover the refusal in the status line.
TEST_F(EnterInLetter, ReadOnlyLetterKeepsTheRefusal) {
    App app = make_app({para(K::SenderAddress, "")}, "letter");
    app.newer_format = true;
    press_enter(app);
    EXPECT_EQ(shape(app), (Shape{{K::SenderAddress, ""}}));
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
}

// Enter at the end of a capitalised action line turns it into a cue with dialogue below.
TEST_F(EnterInScreenplay, ACueRecognisedAndTakenBack) {
    App app = make_app({para(K::Action, "JOHN")}, "bbc-screenplay");
    app.set_cursor(0, 4);
    press_enter(app);
    EXPECT_EQ(shape(app), (Shape{{K::Character, "JOHN"}, {K::Dialogue, ""}}));
    EXPECT_EQ(app.status,
              fmt::format("Character recognised  ·  Undo (Ctrl+Z)  ·  {}", dialogue_hint));
    undo(app);
    // One undo takes back only the recognition. The new line from Enter remains, and both
    // paragraphs are plain action, as if the name had not been recognised.
    EXPECT_EQ(shape(app), (Shape{{K::Action, "JOHN"}, {K::Action, ""}}));
}

TEST_F(EnterInScreenplay, TheOfferedNameIsWrittenOut) {
    // Two speakers in turn, JOHN and then MARY, so the next turn is JOHN's.
    const std::vector<Paragraph> speeches = {para(K::Character, "JOHN"), para(K::Dialogue, "Hi."),
                                             para(K::Character, "MARY"),
                                             para(K::Dialogue, "Hello.")};
    {  // an empty cue after two speakers: the one whose turn it is
        std::vector<Paragraph> ps = speeches;
        // The empty cue is paragraph 4. Enter fills in the name there and adds the dialogue as
        // paragraph 5.
        ps.push_back(para(K::Character, ""));
        App app = make_app(ps, "bbc-screenplay");
        app.set_cursor(4, 0);
        press_enter(app);
        EXPECT_EQ(text_of(app, 4), "JOHN");
        EXPECT_EQ(app.doc.paragraphs[5].kind, K::Dialogue);
        EXPECT_EQ(text_of(app, 5), "");
    }
    {  // a name begun in an action line
        App app =
            make_app({para(K::Character, "JOHN"), para(K::Dialogue, "Hi."), para(K::Action, "Jo")},
                     "bbc-screenplay");
        app.set_cursor(2, 2);
        // The paragraph is ready made, so the flag is set by hand to stand for "Jo" having just
        // been typed. Enter then completes it to "JOHN" and makes the line a cue.
        app.last_key_typed = true;
        press_enter(app);
        EXPECT_EQ(app.doc.paragraphs[2].kind, K::Character);
        EXPECT_EQ(text_of(app, 2), "JOHN");
    }
}

TEST_F(EnterInScreenplay, ACueInTheMiddleOfASpeechGivesTheLinesBack) {
    // "Two." belongs to JOHN until MARY becomes a cue; after that it would read as hers.
    App app = make_app({para(K::Character, "JOHN"), para(K::Dialogue, "One."),
                        para(K::Action, "MARY"), para(K::Dialogue, "Two.")},
                       "bbc-screenplay");
    app.set_cursor(2, 4);
    press_enter(app);
    // Four paragraphs become six: MARY gets an empty line for her speech, and a second JOHN cue
    // goes in above "Two." so that it stays his.
    EXPECT_EQ(shape(app), (Shape{{K::Character, "JOHN"},
                                 {K::Dialogue, "One."},
                                 {K::Character, "MARY"},
                                 {K::Dialogue, ""},
                                 {K::Character, "JOHN"},
                                 {K::Dialogue, "Two."}}));
    EXPECT_EQ(app.status,
              "Character recognised  ·  The lines after go back to JOHN  ·  Undo (Ctrl+Z)");
    undo(app);  // the cue written back and the recognition together
    // A single undo leaves five paragraphs: the added JOHN cue is gone and MARY is action again,
    // but the empty line made by Enter is still there.
    EXPECT_EQ(shape(app), (Shape{{K::Character, "JOHN"},
                                 {K::Dialogue, "One."},
                                 {K::Action, "MARY"},
                                 {K::Action, ""},
                                 {K::Dialogue, "Two."}}));
}

}  // namespace
}  // namespace qw
