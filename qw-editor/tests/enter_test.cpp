/*
 * Puts a cursor into small made-up pieces, presses Enter and compares what is left: the kind and
 * text of the paragraphs, the cursor and the status line. Plain situations are rows of a Case
 * table that run_cases plays, each on an App of its own from app_at. Situations that need a second
 * press, an undo, styled runs or a flag on the App are written out by hand. The tables cover
 * headings, splitting, blank lines, recognised lines and the article's order of kinds; the last
 * parts cover read-only pieces, enter_successor and the scene-break wording.
 */
#include "qw/edit/enter.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "edit_fixture.hpp"
#include "qw/edit/chapters.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using test::type_text;
using K = ParagraphKind;
using test::at;
using test::shape;
using test::Shape;

App app_at(std::vector<Paragraph> paragraphs, Position cursor, std::string_view preset = "") {
    App app = make_app(std::move(paragraphs), preset);
    app.set_cursor(cursor.paragraph, cursor.offset);
    return app;
}

// One Enter from a cursor: the paragraphs, the cursor and the status line it leaves.
struct Case {
    // Printed with a failed check, since all rows share the same three EXPECT lines.
    std::string_view name;
    std::string_view preset;
    std::vector<Paragraph> paragraphs;
    Position cursor;
    // Holds kind and text per paragraph, so a wrong bold or italic would pass; run styles need a
    // check of their own, as in SplittingMovesTheSpaceToTheFirstPart.
    Shape want;
    Position cursor_after;
    // nullopt demands that no status line is set. It does not mean that the status is ignored.
    std::optional<std::string> status;
    std::optional<Position> anchor = std::nullopt;  // a selection from here to the cursor
};

// Uses EXPECT and a new App per row, so a failing row neither stops the later ones nor hands them
// its state. The rows are const, so their paragraphs are copied into the App.
void run_cases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        App app = app_at(c.paragraphs, c.cursor, c.preset);
        app.anchor = c.anchor;
        press_enter(app);
        EXPECT_EQ(shape(app), c.want) << c.name;
        EXPECT_EQ(app.cursor, c.cursor_after) << c.name;
        EXPECT_EQ(app.status, c.status) << c.name;
    }
}

class Enter : public test::EditorTest {};

// The cursor at offset 11 is the end of "Chapter One". Enter there adds an empty Body unless
// ordinary text follows, in which case it steps into that text and adds nothing. At offset 0 the
// empty Body goes above, and the cursor stays with the heading, whose index is now 1.
TEST_F(Enter, ChapterHeadings) {
    const Case cases[] = {
        {"heading before text steps into it",
         "",
         {para(K::Chapter, "Chapter One"), body("Text")},
         {0, 11},
         {{K::Chapter, "Chapter One"}, {K::Body, "Text"}},
         {1, 0},
         std::nullopt},
        {"heading before a heading",
         "",
         {para(K::Chapter, "Chapter One"), para(K::Chapter, "Chapter Two")},
         {0, 11},
         {{K::Chapter, "Chapter One"}, {K::Body, ""}, {K::Chapter, "Chapter Two"}},
         {1, 0},
         std::nullopt},
        {"heading at the end of the piece",
         "",
         {para(K::Chapter, "Chapter One")},
         {0, 11},
         {{K::Chapter, "Chapter One"}, {K::Body, ""}},
         {1, 0},
         std::nullopt},
        {"start of a heading",
         "",
         {para(K::Chapter, "Chapter One")},
         {0, 0},
         {{K::Body, ""}, {K::Chapter, "Chapter One"}},
         {1, 0},
         std::nullopt},
    };
    run_cases(cases);
}

// In this preset a heading that is just a number takes two presses. The first adds ": " and waits
// for a title, so the cursor goes from 11 to 13. The second, with no title typed, takes the ": "
// off again and moves on as Enter does from any finished heading.
TEST_F(Enter, NumberOnlyHeadingOpensForItsTitleThenMovesOn) {
    App app = app_at({para(K::Chapter, "Chapter Two"), body("Text")}, {0, 11}, "demy");
    press_enter(app);
    EXPECT_EQ(text_of(app, 0), "Chapter Two: ");
    EXPECT_EQ(app.cursor, at(0, 13));
    EXPECT_EQ(app.status, "The chapter's title, if it has one  ·  Start writing (↵)");
    press_enter(app);
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Chapter Two"}, {K::Body, "Text"}}));
    EXPECT_EQ(app.cursor, at(1, 0));
    // The waiting state has to end with the second press, or the heading would still count as open
    // after the cursor has left it.
    EXPECT_FALSE(app.fresh_heading);

    // The same two presses without the word "Chapter" and with no text below: the heading ends up
    // unchanged, and a new Body is made to step into.
    App last = app_at({para(K::Chapter, "Four")}, {0, 4}, "demy");
    press_enter(last);
    press_enter(last);
    EXPECT_EQ(shape(last), (Shape{{K::Chapter, "Four"}, {K::Body, ""}}));
    EXPECT_EQ(last.cursor, at(1, 0));
}

// Enter over a selection normally deletes it first. A heading selected from end to end is the
// exception: it is kept, and the press acts as if the cursor stood at its end.
TEST_F(Enter, SelectedHeadingIsKeptAndAPartialSelectionDeleted) {
    App whole = app_at({para(K::Chapter, "Chapter One"), body("Text")}, {0, 0});
    whole.anchor = Position{0, 0};
    whole.set_cursor(0, 11);
    press_enter(whole);
    EXPECT_EQ(shape(whole), (Shape{{K::Chapter, "Chapter One"}, {K::Body, "Text"}}));
    EXPECT_EQ(whole.cursor, at(1, 0));

    App half = app_at({para(K::Chapter, "Chapter One"), body("Text")}, {0, 0});
    // Offsets 7 to 11 cover " One", so "Chapter" is left and the cursor then steps into the text
    // below.
    half.anchor = Position{0, 7};
    half.set_cursor(0, 11);
    press_enter(half);
    EXPECT_EQ(shape(half), (Shape{{K::Chapter, "Chapter"}, {K::Body, "Text"}}));
    EXPECT_EQ(half.cursor, at(1, 0));

    App prose = app_at({body("one two three")}, {0, 4});
    // The anchor lies after the cursor here, as in a selection made backwards. "two " goes, and
    // the split falls at offset 4.
    prose.anchor = Position{0, 8};
    press_enter(prose);
    EXPECT_EQ(shape(prose), (Shape{{K::Body, "one "}, {K::Body, "three"}}));
}

// Cursors at 5 and 6 in "Hello world" must give the same result: the space ends the first
// paragraph and the new one starts with its word. A quotation carries on into a second quotation,
// but Enter in an empty one turns it into Body without adding a paragraph.
TEST_F(Enter, SplittingMovesTheSpaceToTheFirstPart) {
    const Case cases[] = {
        {"after the space",
         "",
         {body("Hello world")},
         {0, 6},
         {{K::Body, "Hello "}, {K::Body, "world"}},
         {1, 0},
         std::nullopt},
        {"before the space",
         "",
         {body("Hello world")},
         {0, 5},
         {{K::Body, "Hello "}, {K::Body, "world"}},
         {1, 0},
         std::nullopt},
        {"inside a word",
         "",
         {body("Hello")},
         {0, 3},
         {{K::Body, "Hel"}, {K::Body, "lo"}},
         {1, 0},
         std::nullopt},
        {"at the end",
         "",
         {body("Hello")},
         {0, 5},
         {{K::Body, "Hello"}, {K::Body, ""}},
         {1, 0},
         std::nullopt},
        {"start of text",
         "",
         {body("Hello")},
         {0, 0},
         {{K::Body, ""}, {K::Body, "Hello"}},
         {1, 0},
         std::nullopt},
        {"quotation goes on",
         "",
         {para(K::BlockQuote, "Two lines")},
         {0, 4},
         {{K::BlockQuote, "Two "}, {K::BlockQuote, "lines"}},
         {1, 0},
         std::nullopt},
        {"empty quotation ends",
         "",
         {para(K::BlockQuote, "Quoted"), para(K::BlockQuote, "")},
         {1, 0},
         {{K::BlockQuote, "Quoted"}, {K::Body, ""}},
         {1, 0},
         "Back to the text"},
    };
    run_cases(cases);

    // The added space takes the style of the text that moved down.
    App styled = app_at({body("")}, {0, 0});
    // Two spaces open the bold run and the cursor goes to offset 5, right between the runs. Both
    // spaces leave the lower paragraph, and a single bold one is added to the upper.
    styled.doc.paragraphs[0].runs = {qw::Run{"plain", false, false, false},
                                     qw::Run{"  bold", true, false, false}};
    // Set after the runs are in place, because the paragraph was empty when app_at put the cursor
    // at 0.
    styled.set_cursor(0, 5);
    press_enter(styled);
    EXPECT_EQ(styled.doc.paragraphs[0].runs.back(), (qw::Run{" ", true, false, false}));
    EXPECT_EQ(text_of(styled, 1), "bold");
}

// The blank line itself becomes the SceneBreak and a new empty Body follows it, so the cursor
// lands on index 2. Poems and letters use blank lines as they are: there the line stays Body and
// no message is shown.
TEST_F(Enter, EmptyLineAfterTextIsASceneBreakInProse) {
    const Case cases[] = {
        {"novel",
         "",
         {body("Text"), body("")},
         {1, 0},
         {{K::Body, "Text"}, {K::SceneBreak, ""}, {K::Body, ""}},
         {2, 0},
         "Scene break  ·  Just an empty line (Ctrl+Z)"},
        {"article",
         "article",
         {body("Text"), body("")},
         {1, 0},
         {{K::Body, "Text"}, {K::SceneBreak, ""}, {K::Body, ""}},
         {2, 0},
         "Section break  ·  Just an empty line (Ctrl+Z)"},
        {"poem",
         "poetry",
         {body("A line"), body("")},
         {1, 0},
         {{K::Body, "A line"}, {K::Body, ""}, {K::Body, ""}},
         {2, 0},
         std::nullopt},
        {"letter",
         "letter",
         {body("Text"), body("")},
         {1, 0},
         {{K::Body, "Text"}, {K::Body, ""}, {K::Body, ""}},
         {2, 0},
         std::nullopt},
    };
    run_cases(cases);
}

// The line's own text decides its new kind, and the wording is kept as typed, except that a
// scene-break mark is dropped. Where the next part already exists, as with the signature, Enter
// goes to its end (offset 9 of "Ann Smith") and adds nothing.
TEST_F(Enter, RecognisedLinesAreAStepOfTheirOwn) {
    const Case cases[] = {
        {"hash sign in a manuscript",
         "a4-manuscript",
         {body("#")},
         {0, 1},
         {{K::SceneBreak, ""}, {K::Body, ""}},
         {1, 0},
         "Made that a scene break, printed as #, as manuscripts mark it  ·  Undo (Ctrl+Z)"},
        {"chapter heading",
         "",
         {body("Chapter 3")},
         {0, 9},
         {{K::Chapter, "Chapter 3"}, {K::Body, ""}},
         {1, 0},
         "Made that a chapter heading  ·  Undo (Ctrl+Z)"},
        {"salutation",
         "letter",
         {body("Dear Anna,")},
         {0, 10},
         {{K::Salutation, "Dear Anna,"}, {K::Body, ""}},
         {1, 0},
         "Salutation recognised  ·  Undo (Ctrl+Z)  ·  The letter"},
        {"closing before the name",
         "letter",
         {body("Yours sincerely,"), para(K::Signature, "Ann Smith")},
         {0, 16},
         {{K::Closing, "Yours sincerely,"}, {K::Signature, "Ann Smith"}},
         {1, 9},
         "Closing recognised  ·  Undo (Ctrl+Z)  ·  Your name, as you'll sign it. Your signature "
         "goes above it on the page"},
        {"transition",
         "bbc-screenplay",
         {para(K::Action, "cut to:")},
         {0, 7},
         {{K::Transition, "cut to:"}, {K::SceneHeading, ""}},
         {1, 0},
         "Transition recognised  ·  Undo (Ctrl+Z)  ·  Scene heading: INT. or EXT., the place, - "
         "DAY or - NIGHT  ·  Action (↵ or ⇥)"},
    };
    run_cases(cases);

    App app = app_at({body("Text"), body("#")}, {1, 1});
    press_enter(app);
    undo(app);
    // One undo gives back the "#" but keeps the paragraph that Enter added, so the recognition
    // must be recorded as a step after the split.
    EXPECT_EQ(shape(app), (Shape{{K::Body, "Text"}, {K::Body, "#"}, {K::Body, ""}}));
}

// A headline leads to a standfirst, that to the byline, and that to the text. A part already there
// is entered at its end, and an empty Body is reused. Unlike a chapter heading, a byline before
// written text gets a new empty Body.
TEST_F(Enter, ArticleKindsWalkOn) {
    const Case cases[] = {
        {"headline",
         "article",
         {para(K::Headline, "Big News")},
         {0, 8},
         {{K::Headline, "Big News"}, {K::Standfirst, ""}},
         {1, 0},
         "Standfirst: a sentence or two that draws the reader in  ·  Byline (↵)"},
        {"standfirst before its byline",
         "article",
         {para(K::Standfirst, "It drew."), para(K::Byline, "A. Writer")},
         {0, 8},
         {{K::Standfirst, "It drew."}, {K::Byline, "A. Writer"}},
         {1, 9},
         "Byline: your name  ·  Begin the piece (↵)"},
        {"byline before an empty line",
         "article",
         {para(K::Byline, "A. Writer"), body("")},
         {0, 9},
         {{K::Byline, "A. Writer"}, {K::Body, ""}},
         {1, 0},
         "The piece itself  ·  Crosshead (Ctrl+Enter)  ·  Change this paragraph (⇥)"},
        {"byline before text",
         "article",
         {para(K::Byline, "A. Writer"), body("Text")},
         {0, 9},
         {{K::Byline, "A. Writer"}, {K::Body, ""}, {K::Body, "Text"}},
         {1, 0},
         "The piece itself  ·  Crosshead (Ctrl+Enter)  ·  Change this paragraph (⇥)"},
    };
    run_cases(cases);

    // A crosshead put before text steps into that text, once.
    App app = app_at({body("Text")}, {0, 0}, "article");
    new_crosshead(app);
    type_text(app, "Aside");
    press_enter(app);
    EXPECT_EQ(shape(app), (Shape{{K::Crosshead, "Aside"}, {K::Body, "Text"}}));
    EXPECT_EQ(app.cursor, at(1, 0));
    // The flag is spent by the one Enter that stepped into the text; left set, it could steer a
    // later press.
    EXPECT_FALSE(app.crosshead_before_text);
}

// The pieces stand at places where Enter would otherwise make a scene break, recognise a mark, add
// a paragraph or go on to a standfirst.
TEST_F(Enter, ReadOnlyPieceChangesNothing) {
    const std::vector<Paragraph> pieces[] = {
        {body("Text"), body("")}, {body("#")}, {body("Hello world")}, {para(K::Headline, "News")}};
    for (const auto& paragraphs : pieces) {
        App app = make_app(paragraphs);
        const std::size_t last = paragraphs.size() - 1;
        app.set_cursor(last, app.paragraph_len(last));
        app.unreadable = true;
        press_enter(app);
        EXPECT_EQ(shape(app), shape(make_app(paragraphs)));
        EXPECT_EQ(app.status,
                  "Part of this file can't be read, so it's left as it is: Save a copy "
                  "(Ctrl+Shift+S) to work on it");
        // A refused press must leave nothing to undo either.
        EXPECT_TRUE(app.undo_stack.empty());
    }
    // Stepping over a heading changes no text and still happens.
    App heading = app_at({para(K::Chapter, "One"), body("Text")}, {0, 3});
    heading.newer_format = true;
    press_enter(heading);
    EXPECT_EQ(heading.cursor, at(1, 0));
}

// Headline returns itself here, although Enter at a headline's end opens a Standfirst. That walk
// is therefore decided outside enter_successor, and changing one doesn't change the other.
TEST(EnterSuccessor, KindsThatGoOn) {
    for (K k : {K::Epigraph, K::BlockQuote, K::Headline, K::Standfirst, K::PullQuote,
                K::VerseCentred, K::VerseRight, K::VerseIndented, K::ProsePoem}) {
        EXPECT_EQ(enter_successor(k), k);
    }
    for (K k : {K::Body, K::Part, K::Chapter, K::SceneBreak, K::Dialogue, K::Closing, K::Byline,
                K::Crosshead, K::Dedication}) {
        EXPECT_EQ(enter_successor(k), K::Body);
    }
}

// The scene-break message names the ornament the piece prints, its spaces made single.
TEST_F(Enter, ARecognisedSceneBreakSaysHowItPrints) {
    App demy = app_at({body("Text."), body("* * *")}, {1, 5}, "demy");
    press_enter(demy);
    EXPECT_EQ(demy.status,
              "Made that a scene break, printed as \u2619 \u2767  \u00B7  Undo (Ctrl+Z)");

    App plain = app_at({body("Text."), body("#")}, {1, 1}, "demy");
    // The piece's own setting wins over the ornament of the same preset used above.
    plain.doc.metadata["breaks"] = "none";
    press_enter(plain);
    EXPECT_EQ(plain.status, "Made that a scene break, printed as a space  \u00B7  Undo (Ctrl+Z)");
    EXPECT_EQ(shape(plain), (Shape{{K::Body, "Text."}, {K::SceneBreak, ""}, {K::Body, ""}}));
}

// The selection goes first and the split follows. In the second row offsets 8 to 12 hold "One ",
// so "Chapter " stays the heading, while "Rain" becomes Body and is not joined to "Text."
TEST_F(Enter, PartOfAHeadingSelected) {
    const Case cases[] = {
        {"the second half, at the piece's end",
         "",
         {para(K::Chapter, "Chapter One")},
         {0, 11},
         {{K::Chapter, "Chapter"}, {K::Body, ""}},
         {1, 0},
         std::nullopt,
         Position{0, 7}},
        {"a middle stretch",
         "",
         {para(K::Chapter, "Chapter One Rain"), body("Text.")},
         {0, 12},
         {{K::Chapter, "Chapter "}, {K::Body, "Rain"}, {K::Body, "Text."}},
         {1, 0},
         std::nullopt,
         Position{0, 8}},
    };
    run_cases(cases);
}

}  // namespace
}  // namespace qw
