/*
 * Checks that bold, emphasis and underline land on the right text, and that toggling them leaves
 * the runs, cursor, selection, status and undo history as they should be. Each App is built from
 * paragraphs in memory; a test sets the anchor, the cursor or the last find match, calls a toggle
 * and compares the result. What a toggle acts on depends on that state: the selection if there is
 * one, else a find match that still fits, else the word at the cursor, else the style of what is
 * typed next. The anchor is set before the cursor, so that the two together make the selection.
 * Positions are a paragraph index and an offset into its text, the end not included.
 */
#include "qw/edit/styles.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::text_of;
using test::type_text;

using Runs = std::vector<qw::Run>;

class Styles : public test::EditorTest {};

// Takes the runs as given, so a test can start from a paragraph already split by style.
Paragraph runs_of(Runs runs) {
    Paragraph p;
    p.runs = std::move(runs);
    return p;
}

qw::Run plain(std::string_view text) {
    return qw::Run{std::string(text)};
}
// The fields are filled by position: text, bold, italic, underline.
qw::Run bold(std::string_view text) {
    return qw::Run{std::string(text), true};
}
qw::Run italic(std::string_view text) {
    return qw::Run{std::string(text), false, true};
}

TEST(StyleSpans, ApplyStyleToSpanSplitsAndMerges) {
    Paragraph p = runs_of({plain("one "), bold("two"), plain(" three")});
    // The runs cover 0 to 4, 4 to 7 and 7 to 13. The span 2 to 9 cuts the first after "on" and the
    // last after " t", and the three bold pieces join into "e two t".
    apply_style_to_span(p, 2, 9, StyleFlag::Bold, true);
    EXPECT_EQ(p.runs, (Runs{plain("on"), bold("e two t"), plain("hree")}));
    // With the bold gone all three runs are alike, and they must merge into one. Runs are compared
    // exactly, so equal neighbours left apart would fail.
    apply_style_to_span(p, 0, p.len(), StyleFlag::Bold, false);
    EXPECT_EQ(p.runs, (Runs{plain("one two three")}));
    apply_style_to_span(p, 4, 7, StyleFlag::Underline, true);
    // Spelled qw::Run because in a test body the bare name would find the Run member that
    // GoogleTest's Test class has.
    EXPECT_EQ(p.runs, (Runs{plain("one "), qw::Run{"two", false, false, true}, plain(" three")}));
}

TEST_F(Styles, PartlyBoldSelectionTogglesWhole) {
    App app = make_app({runs_of({plain("one "), bold("two"), plain(" three")})});
    app.anchor = Position{0, 0};
    app.set_cursor(0, 9);
    // "two" is bold already and the rest isn't. A mixed selection turns on as a whole; nothing in
    // it is flipped separately.
    toggle_bold(app);
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{bold("one two t"), plain("hree")}));
    EXPECT_EQ(app.status, "Bold applied");
    // The selection has to outlast the toggle, or the second press would work on something else
    // and not undo the first.
    EXPECT_EQ(app.anchor, (Position{0, 0}));
    EXPECT_EQ(app.cursor, (Position{0, 9}));
    toggle_bold(app);
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("one two three")}));
    EXPECT_EQ(app.status, "Bold removed");
    EXPECT_EQ(app.selection_range(), (std::pair{Position{0, 0}, Position{0, 9}}));
}

TEST_F(Styles, ThreeParagraphsAreOneUndoStep) {
    App app = make_app({body("first line"), body("second"), body("third line")});
    // The selection runs from offset 6 of the first paragraph to offset 5 of the last: the end of
    // the first, the whole of the second, the start of the third.
    app.anchor = Position{0, 6};
    app.set_cursor(2, 5);
    toggle_emphasis(app);
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("first "), italic("line")}));
    EXPECT_EQ(app.doc.paragraphs[1].runs, (Runs{italic("second")}));
    EXPECT_EQ(app.doc.paragraphs[2].runs, (Runs{italic("third"), plain(" line")}));
    EXPECT_EQ(app.undo_stack.size(), 1u);
    undo(app);
    // One run in each paragraph again: undo brings back the unsplit text as well as the style.
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(app.doc.paragraphs[p].runs.size(), 1u);
    EXPECT_FALSE(app.doc.paragraphs[1].runs[0].italic);
}

TEST_F(Styles, EmptyParagraphsCountAsAllOn) {
    App app = make_app({body(""), body(""), body("x")});
    app.anchor = Position{0, 0};
    // The selection reaches over two empty paragraphs and holds no character. With nothing in it
    // that lacks bold, it counts as bold throughout, so the toggle removes.
    app.set_cursor(1, 0);
    toggle_bold(app);
    EXPECT_EQ(app.status, "Bold removed");
    EXPECT_TRUE(app.doc.paragraphs[0].runs.empty());
    EXPECT_FALSE(app.style_switch);
}

TEST_F(Styles, TheWordAtTheCursor) {
    App app = make_app({body("a lovely day")});
    // Offset 4 lies inside "lovely", which covers 2 to 8. The word is styled without being
    // selected, so the cursor stays and no anchor appears.
    app.set_cursor(0, 4);
    toggle_emphasis(app);
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("a "), italic("lovely"), plain(" day")}));
    EXPECT_EQ(app.cursor, (Position{0, 4}));
    EXPECT_FALSE(app.anchor);
    EXPECT_EQ(app.status, "Emphasis applied to \u201Clovely\u201D");
    toggle_emphasis(app);
    EXPECT_EQ(app.status, "Emphasis removed from \u201Clovely\u201D");
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("a lovely day")}));
}

TEST_F(Styles, RightAfterAWord) {
    App app = make_app({body("a lovely")});
    // Offset 8 is the end of the word, where either the word or the typing could be meant. The
    // typing style decides: if it's off, the word changes; if it's on, the typing does.
    app.set_cursor(0, 8);
    toggle_emphasis(app);  // emphasis was off for typing: the word takes it
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("a "), italic("lovely")}));
    EXPECT_FALSE(app.typing_style.italic);
    type_text(app, "x");
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{plain("a "), italic("lovely"), plain("x")}));

    App on = make_app({body("a lovely")});
    on.set_cursor(0, 8);
    // Set after the cursor, because moving the cursor takes the typing style from the text before
    // it.
    on.typing_style.italic = true;
    toggle_emphasis(on);  // already on for typing: only typing changes
    EXPECT_EQ(on.status, "Emphasis off for what you type next");
    EXPECT_FALSE(on.typing_style.italic);
    EXPECT_TRUE(on.undo_stack.empty());
}

TEST_F(Styles, BetweenSpacesOnlyTypingChanges) {
    App app = make_app({body("one  two")});
    // The spaces are at offsets 3 and 4, so the cursor has one on either side and there is no word
    // to style.
    app.set_cursor(0, 4);
    toggle_underline(app);
    EXPECT_EQ(app.status, "Underline on for what you type next");
    EXPECT_TRUE(app.typing_style.underline);
    type_text(app, "u");
    // The typed letter splits the text into "one ", "u" and " two", so the underlined run is the
    // second.
    EXPECT_TRUE(app.doc.paragraphs[0].runs[1].underline);
    app.set_cursor(0, 5);  // after the underlined letter, underline on for typing
    toggle_underline(app);
    EXPECT_EQ(app.status, "Underline off for what you type next");
    // The one step is the typed letter; changing the typing style adds none.
    EXPECT_EQ(app.undo_stack.size(), 1u);
}

TEST_F(Styles, ScreenplayEmphasisIsItalicUnderlined) {
    App app = make_app({body("Go now")}, "bbc-screenplay");
    app.anchor = Position{0, 0};
    app.set_cursor(0, 2);
    toggle_underlined_emphasis(app);
    EXPECT_EQ(app.status, "Emphasis (underlined) applied");
    // In the text this emphasis is held as the italic flag, with the run's underline flag left
    // clear, although the status speaks of underlining.
    EXPECT_TRUE(app.doc.paragraphs[0].runs[0].italic);
    EXPECT_FALSE(app.doc.paragraphs[0].runs[0].underline);
}

TEST_F(Styles, StyleStopsAtTheEndOfTheStyledStretch) {
    App app = make_app({body("one two three")});
    app.anchor = Position{0, 0};
    app.set_cursor(0, 3);
    toggle_bold(app);
    app.anchor.reset();
    app.set_cursor(0, 3);  // collapsed to its end
    // The letter before the cursor is bold, and yet the new one comes out plain: a stretch just
    // styled ends where its selection ended.
    type_text(app, "x");
    EXPECT_EQ(app.doc.paragraphs[0].runs, (Runs{bold("one"), plain("x two three")}));

    // Elsewhere typing follows the text before the cursor as always.
    App other = make_app({body("one two three")});
    other.anchor = Position{0, 0};
    other.set_cursor(0, 3);
    toggle_bold(other);
    other.anchor.reset();
    other.set_cursor(0, 2);
    EXPECT_TRUE(other.typing_style.bold);
}

TEST_F(Styles, TheLastFindMatch) {
    App app = make_app({body("find the needle here")});
    // "needle" starts at 9 and ends at 15. The match goes before the word at the cursor, which
    // would be "find", and the cursor stays at 0.
    app.last_match = std::pair{Position{0, 9}, Position{0, 15}};
    app.set_cursor(0, 0);
    toggle_bold(app);
    EXPECT_EQ(app.status, "Bold applied to \u201Cneedle\u201D");
    EXPECT_EQ(app.doc.paragraphs[0].runs,
              (Runs{plain("find the "), bold("needle"), plain(" here")}));
    EXPECT_EQ(app.cursor, (Position{0, 0}));

    // A match that no longer fits the text is passed over.
    App stale = make_app({body("short")});
    // "short" has 5 characters, so a match from 9 to 15 lies outside it, and the word at the
    // cursor is taken.
    stale.last_match = std::pair{Position{0, 9}, Position{0, 15}};
    stale.set_cursor(0, 2);
    toggle_bold(stale);
    EXPECT_EQ(stale.status, "Bold applied to \u201Cshort\u201D");
}

TEST_F(Styles, ReadOnlyRefusesTextButNotTyping) {
    App app = make_app({body("one two")});
    // Stands for a file that couldn't be read in full: its text mustn't change, but a typing style
    // changes no text and is let through.
    app.unreadable = true;
    app.anchor = Position{0, 0};
    app.set_cursor(0, 3);
    toggle_bold(app);
    EXPECT_EQ(app.status,
              "Part of this file can't be read, so it's left as it is: Save a copy "
              "(Ctrl+Shift+S) to work on it");
    EXPECT_FALSE(app.doc.paragraphs[0].runs[0].bold);
    EXPECT_FALSE(app.style_switch);

    app.anchor.reset();
    app.set_cursor(0, 2);  // inside a word: refused, the message stays as it is
    toggle_bold(app);
    EXPECT_EQ(app.status->substr(0, 4), "Part");
    app.set_cursor(0, 3);
    // Comes after set_cursor, which would replace the typing style with that of the plain text
    // before the cursor.
    app.typing_style.bold = true;
    toggle_bold(app);  // after a word with bold on for typing: typing only
    EXPECT_EQ(app.status, "Bold off for what you type next");
    EXPECT_EQ(text_of(app, 0), "one two");
}

}  // namespace
}  // namespace qw
