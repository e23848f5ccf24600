#include "qw/edit/deleting.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {
namespace {

using test::advance_clock;
using test::body;
using test::make_app;
using test::para;
using test::text_of;
using test::texts;
using test::type_text;
using K = ParagraphKind;
using namespace std::chrono_literals;

class Deleting : public test::EditorTest {};

TEST_F(Deleting, WholeParagraphsByBackspace) {
    App app = make_app({body("one two"), body("three"), body("four five"), body("six")});
    app.anchor = Position{0, 0};
    app.set_cursor(2, 9);
    backspace(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"six"}));
    EXPECT_EQ(app.status, "Deleted 5 words  ·  Put them back (Ctrl+Z)");
    EXPECT_EQ(app.cursor, (Position{0, 0}));
    undo(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"one two", "three", "four five", "six"}));
}

// Deleting a selection by hand tidies the spaces and stops where the two sides meet.
TEST_F(Deleting, SelectionJoinsAreTidied) {
    struct Case {
        std::string_view text;
        std::size_t from, to;
        bool forward;
        std::string_view want;
        std::size_t cursor;
    };
    const Case cases[] = {
        {"One. Two three.", 5, 15, true, "One.", 4},        // the space before goes too
        {"a big dog", 2, 5, false, "a dog", 2},             // one space stays
        {"He ran away fast.", 7, 16, false, "He ran.", 6},  // the full stop comes back
        {"It was. Gone. Next", 8, 12, true, "It was. Next", 7},
    };
    for (const Case& c : cases) {
        App app = make_app({body(c.text), body("after")});
        app.anchor = Position{0, c.from};
        app.set_cursor(0, c.to);
        c.forward ? delete_forward(app) : backspace(app);
        EXPECT_EQ(text_of(app, 0), c.want) << c.text;
        EXPECT_EQ(app.cursor, (Position{0, c.cursor})) << c.text;
        EXPECT_EQ(app.status, std::nullopt) << c.text;  // two words or fewer: no report
    }
}

TEST_F(Deleting, BackspaceAtAParagraphsStart) {
    {  // an empty paragraph before goes; this one keeps its kind
        App app = make_app({body("one"), body(""), para(K::BlockQuote, "quote")});
        app.set_cursor(2, 0);
        backspace(app);
        EXPECT_EQ(texts(app), (std::vector<std::string>{"one", "quote"}));
        EXPECT_EQ(app.doc.paragraphs[1].kind, K::BlockQuote);
        EXPECT_EQ(app.cursor, (Position{1, 0}));
    }
    {  // a scene break goes in one stroke
        App app = make_app({body("one"), para(K::SceneBreak, "*"), body("two")});
        app.set_cursor(2, 0);
        backspace(app);
        EXPECT_EQ(texts(app), (std::vector<std::string>{"one", "two"}));
    }
    {  // otherwise the two join
        App app = make_app({para(K::BlockQuote, "one "), body("two")});
        app.set_cursor(1, 0);
        backspace(app);
        EXPECT_EQ(texts(app), (std::vector<std::string>{"one two"}));
        EXPECT_EQ(app.doc.paragraphs[0].kind, K::BlockQuote);
        EXPECT_EQ(app.cursor, (Position{0, 4}));
        undo(app);
        EXPECT_EQ(texts(app), (std::vector<std::string>{"one ", "two"}));
    }
}

TEST_F(Deleting, HeadingsAreSteppedIntoNotSwallowed) {
    App app = make_app({para(K::Chapter, "One"), body("Text")});
    app.set_cursor(1, 0);
    backspace(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"One", "Text"}));
    EXPECT_EQ(app.cursor, (Position{0, 3}));
    EXPECT_TRUE(app.undo_stack.empty());
    backspace(app);
    EXPECT_EQ(text_of(app, 0), "On");

    App forward = make_app({para(K::Part, "Book"), body("Text")});
    forward.set_cursor(0, 4);
    delete_forward(forward);
    EXPECT_EQ(forward.cursor, (Position{1, 0}));
    EXPECT_EQ(forward.doc.paragraphs.size(), 2u);

    // An empty paragraph after a heading joins it as usual.
    App empty = make_app({para(K::Chapter, "One"), body("")});
    empty.set_cursor(0, 3);
    delete_forward(empty);
    EXPECT_EQ(texts(empty), (std::vector<std::string>{"One"}));
}

TEST_F(Deleting, RunsOfSingleCharactersAreOneStep) {
    App app = make_app({body("abcdefgh")});
    app.set_cursor(0, 8);
    for (int i = 0; i < 5; ++i) backspace(app);
    EXPECT_EQ(text_of(app, 0), "abc");
    EXPECT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.undo_stack.back().kind, UndoKind::Deleting);
    undo(app);
    EXPECT_EQ(text_of(app, 0), "abcdefgh");
    EXPECT_EQ(app.status, "Undid: deleting");

    app.set_cursor(0, 8);
    backspace(app);
    app.move_left();
    backspace(app);
    EXPECT_EQ(text_of(app, 0), "abcdeg");
    EXPECT_EQ(app.undo_stack.size(), 2u);

    // Typing never joins a deleting record, nor the other way round.
    type_text(app, "x");
    delete_forward(app);
    EXPECT_EQ(app.undo_stack.size(), 4u);
}

TEST_F(Deleting, DeleteForwardInsideAndAtTheEnd) {
    App app = make_app({body("caf\u00E9"), body("two")});
    app.set_cursor(0, 3);
    delete_forward(app);  // the whole two-byte character
    EXPECT_EQ(text_of(app, 0), "caf");
    EXPECT_EQ(app.cursor, (Position{0, 3}));
    delete_forward(app);  // the end: the next paragraph joins
    EXPECT_EQ(texts(app), (std::vector<std::string>{"caftwo"}));
    app.set_cursor(0, 6);
    delete_forward(app);  // the end of the last paragraph: nothing
    EXPECT_EQ(texts(app), (std::vector<std::string>{"caftwo"}));
}

TEST_F(Deleting, EmptyClosingAndSignatureGoTogether) {
    App app = make_app({para(K::Salutation, "Dear Ann,"), body("News."), para(K::Closing, ""),
                        para(K::Signature, "")},
                       "letter");
    app.set_cursor(3, 0);
    backspace(app);  // an empty signature: to the end of the closing
    EXPECT_EQ(app.cursor, (Position{2, 0}));
    EXPECT_EQ(app.doc.paragraphs.size(), 4u);
    backspace(app);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"Dear Ann,", "News."}));
    EXPECT_EQ(app.cursor, (Position{1, 5}));
    undo(app);
    EXPECT_EQ(app.doc.paragraphs.size(), 4u);
}

TEST_F(Deleting, Words) {
    struct Case {
        std::string_view text;
        std::size_t cursor;
        bool forward;
        std::string_view want;
        std::size_t at;
    };
    const Case cases[] = {
        {"one two three", 4, true, "one three", 4},
        {"one two three", 6, true, "one twthree", 6},
        {"one two  ", 9, false, "one ", 4},
        {"one\u00A0two", 8, false, "one\u00A0", 5},  // the two-byte space stays whole
        {"one two", 4, false, "two", 0},
    };
    for (const Case& c : cases) {
        App app = make_app({body(c.text)});
        app.set_cursor(0, c.cursor);
        delete_word(app, c.forward);
        EXPECT_EQ(text_of(app, 0), c.want) << c.text;
        EXPECT_EQ(app.cursor, (Position{0, c.at})) << c.text;
    }

    // A new record each time.
    App app = make_app({body("a b c")});
    app.set_cursor(0, 5);
    delete_word(app, false);
    delete_word(app, false);
    EXPECT_EQ(app.undo_stack.size(), 2u);
}

TEST_F(Deleting, HeadingLabels) {
    // Under a preset that sets chapter headings in small capitals the label's ": " is one step.
    App app = make_app({para(K::Chapter, "One: "), body("x")}, "demy");
    ASSERT_EQ(app.heading_label_end(0), 3u);
    app.set_cursor(0, 5);
    backspace(app);  // nothing after the label: the ": " goes
    EXPECT_EQ(text_of(app, 0), "One");

    App titled = make_app({para(K::Chapter, "One: Rain")}, "demy");
    titled.set_cursor(0, 5);
    backspace(titled);  // a title follows: only the cursor moves
    EXPECT_EQ(text_of(titled, 0), "One: Rain");
    EXPECT_EQ(titled.cursor, (Position{0, 3}));
    delete_forward(titled);  // at the label's end Delete steps over the ": "
    EXPECT_EQ(titled.cursor, (Position{0, 5}));
    titled.set_cursor(0, 0);
    delete_word(titled, true);  // stops at the label
    EXPECT_EQ(text_of(titled, 0), ": Rain");
}

TEST_F(Deleting, TitleLabelLeftWithoutATitle) {
    App app = make_app({para(K::Chapter, "One: "), body("x")});
    app.fresh_heading = 0;
    app.set_cursor(1, 1);
    drop_title_label(app);
    EXPECT_EQ(text_of(app, 0), "One");
    EXPECT_FALSE(app.fresh_heading);
    EXPECT_EQ(app.cursor, (Position{1, 1}));

    App here = make_app({para(K::Chapter, "One: ")});
    here.set_cursor(0, 5);
    drop_title_label(here);  // the cursor's own heading; the cursor comes back to its end
    EXPECT_EQ(text_of(here, 0), "One");
    EXPECT_EQ(here.cursor, (Position{0, 3}));
    drop_title_label(here);  // nothing left to take out
    EXPECT_EQ(here.undo_stack.size(), 1u);
}

TEST_F(Deleting, ReadOnlyPiecesRefuseButGuardsStillMove) {
    App app = make_app({para(K::Chapter, "One"), body("Text more")});
    app.newer_format = true;
    app.set_cursor(1, 4);
    backspace(app);
    EXPECT_EQ(text_of(app, 1), "Text more");
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
    app.anchor = Position{1, 0};
    delete_forward(app);
    EXPECT_EQ(text_of(app, 1), "Text more");
    EXPECT_EQ(app.cursor, (Position{1, 4}));  // the refused selection stays as it was
    EXPECT_EQ(app.anchor, (Position{1, 0}));
    app.anchor.reset();
    app.set_cursor(1, 0);
    backspace(app);
    EXPECT_EQ(app.cursor, (Position{0, 3}));
    EXPECT_TRUE(app.undo_stack.empty());
}

// Whole paragraphs selected by hand: never no paragraph, and never the cursor inside a heading
// that now stands where the text was.
TEST_F(Deleting, WholeSelectionsLeaveTheRightPlace) {
    App all = make_app({para(K::Chapter, "Chapter One"), body("Some words here.")});
    test::select(all, {0, 0}, {1, 16});
    backspace(all);
    EXPECT_EQ(test::shape(all), (test::Shape{{K::Chapter, ""}}));
    EXPECT_EQ(all.cursor, (Position{0, 0}));

    App middle =
        make_app({body("First"), body("Two"), body("Three"), para(K::Chapter, "Chapter 2")});
    test::select(middle, {1, 0}, {2, 5});
    backspace(middle);
    EXPECT_EQ(texts(middle), (std::vector<std::string>{"First", "Chapter 2"}));
    EXPECT_EQ(middle.cursor, (Position{0, 5}));
}

// A save in the middle of a run of Backspaces or Deletes starts a new step, so the file's text
// stays one undo away and the piece counts as changed.
TEST_F(Deleting, ASaveEndsARunOfDeletions) {
    for (const bool forward : {false, true}) {
        App app = make_app({body("abcdef")});
        app.set_cursor(0, forward ? 0 : 6);
        const auto press = [&] { forward ? delete_forward(app) : backspace(app); };
        press();
        test::simulate_save(app);
        advance_clock(200ms);
        press();
        EXPECT_EQ(app.undo_stack.size(), 2u) << forward;
        EXPECT_TRUE(app.modified) << forward;
        EXPECT_EQ(text_of(app, 0), forward ? "cdef" : "abcd");
    }
}

}  // namespace
}  // namespace qw
