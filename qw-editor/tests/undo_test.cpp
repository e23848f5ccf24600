/*
 * Checks the undo records: which keys share one, when a new one begins and what undo and redo
 * bring back. Typing extends the top record until a pause of more than 1.2 s, a new sentence or
 * clause, a cursor move or a save. The length of undo_stack is the current depth, and saved_depth
 * is the depth the file holds, so the piece counts as unmodified again when undo returns there.
 * Edits made by hand call begin_edit before the change and finish_edit after it. Time comes from a
 * fake clock that the tests move on themselves.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/edit/delete.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {
namespace {

using test::advance_clock;
using test::body;
using test::make_app;
using test::para;
using test::simulate_save;
using test::text_of;
using test::type_text;
using K = ParagraphKind;
using namespace std::chrono_literals;

class Undo : public test::EditorTest {};

TEST_F(Undo, ARunOfTypingIsOneStep) {
    App app = make_app({body("")});
    type_text(app, "abc");
    EXPECT_EQ(app.undo_stack.size(), 1u);
    undo(app);
    EXPECT_EQ(text_of(app, 0), "");
    EXPECT_EQ(app.status, "Undid: typing");
    // Undo with an empty stack only sets the status; the redo history has to survive it for the
    // next step.
    undo(app);
    EXPECT_EQ(app.status, "Nothing to undo");
    redo(app);
    EXPECT_EQ(text_of(app, 0), "abc");
    EXPECT_EQ(app.status, "Redid: typing");
    redo(app);
    EXPECT_EQ(app.status, "Nothing to redo");
}

TEST_F(Undo, WhereTypingSplitsIntoSteps) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, std::chrono::nanoseconds>> typed;
        std::vector<std::string_view> after_each_undo;
    };
    // Each case lists the text after every undo in turn, and the stack must then be empty. The
    // space after "One." still belongs to the first record; the new one starts with the next
    // letter.
    const Case cases[] = {
        {"a pause of two seconds", {{"one ", 100ms}, {"two", 2s}}, {"one ", ""}},
        {"exactly 1.2 s is not a pause", {{"one ", 100ms}, {"two", 1200ms}}, {""}},
        {"just over 1.2 s is", {{"one ", 100ms}, {"two", 1200ms + 1ns}}, {"one ", ""}},
        {"a new sentence", {{"One. Two", 100ms}}, {"One. ", ""}},
        {"a new clause after a colon", {{"so: then", 100ms}}, {"so: ", ""}},
        {"a comma is no clause", {{"so, then", 100ms}}, {""}},
    };
    for (const Case& c : cases) {
        App app = make_app({body("")});
        for (const auto& [text, gap] : c.typed) {
            advance_clock(gap);
            // Passing 0ns adds no wait, so the gap before this key is exactly the one in the case.
            // That matters at the limit: 1200ms continues the run and one nanosecond more ends it.
            type_text(app, text.substr(0, 1), 0ns);
            type_text(app, text.substr(1));
        }
        for (const std::string_view want : c.after_each_undo) {
            undo(app);
            EXPECT_EQ(text_of(app, 0), want) << c.name;
        }
        EXPECT_TRUE(app.undo_stack.empty()) << c.name;
    }
}

TEST_F(Undo, MovingTheCursorStartsANewStep) {
    App app = make_app({body("")});
    type_text(app, "ab");
    app.move_cursor(Key::plain(Key::Tag::Left), false);
    // The cursor is back where it was, so comparing positions wouldn't show the move; the move
    // itself has to end the run.
    app.move_cursor(Key::plain(Key::Tag::Right), false);
    type_text(app, "c");
    EXPECT_EQ(app.undo_stack.size(), 2u);
}

TEST_F(Undo, TheStackKeepsAThousandRecords) {
    App app = make_app({body("")});
    for (int i = 0; i < 1001; ++i) type_text(app, "a", 2s);
    EXPECT_EQ(app.undo_stack.size(), kUndoLimit);
    // The 1001st record pushes out the oldest, and with it the way back to the unchanged text at
    // depth 0. Undoing everything therefore stops at "a", and the piece stays modified.
    EXPECT_FALSE(app.saved_depth);
    while (!app.undo_stack.empty()) undo(app);
    EXPECT_EQ(text_of(app, 0), "a");
    EXPECT_TRUE(app.modified);
}

TEST_F(Undo, SavedDepthShiftsDownWithTheCap) {
    App app = make_app({body("")});
    for (int i = 0; i < 1000; ++i) type_text(app, "a", 2s);
    simulate_save(app);
    type_text(app, "b", 2s);
    // The save was at depth 1000. Dropping the oldest record moves every depth down by one, so the
    // same text is now at 999, where a single undo arrives.
    EXPECT_EQ(app.saved_depth, 999u);
    undo(app);
    EXPECT_FALSE(app.modified);
}

TEST_F(Undo, SaveUndoThenTypeStaysModified) {
    App app = make_app({body("")});
    type_text(app, "a", 2s);
    type_text(app, "b", 2s);
    simulate_save(app);
    undo(app);
    EXPECT_TRUE(app.modified);
    type_text(app, "c", 2s);
    // The save was at depth 2, undo went to 1, and "c" makes the depth 2 again with other text.
    // Keeping the saved depth would let "ac" pass for the saved "ab".
    EXPECT_FALSE(app.saved_depth);
    undo(app);
    EXPECT_EQ(text_of(app, 0), "a");
    EXPECT_TRUE(app.modified);
}

// A key soon after a save must not slip into the record the file already holds.
TEST_F(Undo, TypingRightAfterASaveStartsANewRecord) {
    App app = make_app({body("")});
    type_text(app, "a");
    simulate_save(app);
    advance_clock(200ms);
    type_text(app, "b", 0ns);
    EXPECT_TRUE(app.modified);
    // The 200 ms alone would let "b" join the run. The depth would then still be the saved one,
    // although the text had changed.
    EXPECT_EQ(app.undo_stack.size(), 2u);
    undo(app);
    EXPECT_EQ(text_of(app, 0), "a");
    EXPECT_FALSE(app.modified);
}

TEST_F(Undo, ARunOfDeletingStopsAtTheSavedDepth) {
    App app = make_app({body("abc")});
    app.set_cursor(0, 3);
    // Deletes the byte before the cursor as one step of a run; the text is ASCII, so a byte is a
    // character, and the cursor mustn't be at 0. Whether the top record can be extended is asked
    // before begin_edit, and typing_run is set last so that the next deletion can continue the
    // run.
    const auto delete_one = [&] {
        const std::size_t o = app.cursor.offset;
        ASSERT_TRUE(
            begin_edit(app, {.first = 0,
                             .touched = 1,
                             .kind = UndoKind::Deleting,
                             .extend_top = can_extend_top_record(app, UndoKind::Deleting)}));
        app.doc.paragraphs[0].delete_range(o - 1, o);
        finish_edit(app, 1, {0, o - 1});
        app.typing_run = true;
    };
    delete_one();
    EXPECT_TRUE(can_extend_top_record(app, UndoKind::Deleting));
    EXPECT_FALSE(can_extend_top_record(app, UndoKind::Typing));
    simulate_save(app);
    advance_clock(200ms);
    // The time since the last deletion is still short, so it is the save that closes the record.
    EXPECT_FALSE(can_extend_top_record(app, UndoKind::Deleting));
    delete_one();
    EXPECT_EQ(app.undo_stack.size(), 2u);
    EXPECT_TRUE(app.modified);
}

TEST_F(Undo, UndoEndsTheSelection) {
    App app = make_app({body("")});
    type_text(app, "abc");
    app.anchor = Position{0, 1};
    undo(app);
    // An anchor left at 1 would lie past the end of the paragraph, which is empty again.
    EXPECT_FALSE(app.anchor);
    EXPECT_EQ(app.cursor, (Position{0, 0}));
}

TEST_F(Undo, MetadataRecordsSwapTheMetadata) {
    App app = make_app({body("x")});
    // The record touches no paragraph and holds only the metadata, which undo and redo exchange
    // with the current one.
    ASSERT_TRUE(begin_edit(app, {.first = 0, .touched = 0, .with_metadata = true}));
    app.doc.metadata["title"] = "Persuasion";
    finish_edit(app, 0, app.cursor);
    undo(app);
    EXPECT_FALSE(app.doc.metadata.contains("title"));
    redo(app);
    EXPECT_EQ(app.doc.metadata["title"], "Persuasion");
    EXPECT_EQ(text_of(app, 0), "x");
}

TEST_F(Undo, DeletingEveryParagraphLeavesOne) {
    App app = make_app({para(K::Chapter, "One"), body("two"), body("three")});
    app.anchor = Position{0, 0};
    app.set_cursor(2, 5);
    EXPECT_TRUE(app.delete_selected_text(true));
    ASSERT_EQ(app.doc.paragraphs.size(), 1u);
    EXPECT_EQ(text_of(app, 0), "");
    // A piece keeps at least one paragraph, so a blank one stands where the three were. The record
    // counts that one, and undo puts the three back in its place.
    EXPECT_EQ(app.undo_stack.back().count, 1u);
    undo(app);
    ASSERT_EQ(app.doc.paragraphs.size(), 3u);
    EXPECT_EQ(text_of(app, 2), "three");
}

TEST_F(Undo, WholeParagraphsDeletedByHand) {
    App app = make_app({body("one two"), body("three"), body("four"), body("five")});
    app.anchor = Position{0, 0};
    // The selection ends at the end of the third paragraph, so all three go whole and no blank one
    // is left before "five".
    app.set_cursor(2, 4);
    EXPECT_TRUE(app.delete_selected_text(true));
    ASSERT_EQ(app.doc.paragraphs.size(), 1u);
    EXPECT_EQ(text_of(app, 0), "five");
    EXPECT_EQ(app.status, "Deleted 4 words  ·  Put them back (Ctrl+Z)");
    undo(app);
    EXPECT_EQ(app.doc.paragraphs.size(), 4u);
}

TEST(TidyJoin, SpacesWhereTwoTextsMeet) {
    struct Case {
        std::string_view text;
        std::size_t at;
        std::string_view want;
        std::size_t cursor;
    };
    // Here at is the byte where the two texts meet, and cursor is where it ends up. In "one  two"
    // one of the two spaces goes; before a comma, an ellipsis or an apostrophe the space goes too,
    // and the cursor moves back by one. A doubled full stop becomes one. Nothing is added: "ab"
    // stays joined.
    const Case cases[] = {
        {"one  two", 4, "one two", 4}, {" two", 0, "two", 0},         {"one ", 4, "one", 3},
        {"one. .", 5, "one.", 4},      {"one …two", 4, "one…two", 3}, {"word ,", 5, "word,", 4},
        {"word ’s", 5, "word’s", 4},   {"one. . x", 5, "one. x", 4},  {"ab", 1, "ab", 1},
    };
    for (const Case& c : cases) {
        Paragraph p = Paragraph::make(K::Body, c.text);
        EXPECT_EQ(tidy_join(p, c.at), c.cursor) << c.text;
        EXPECT_EQ(p.text(), c.want) << c.text;
    }
}

// A letter is laid out with this copy's signature marks; afterwards each key is as it was.
TEST_F(Undo, SigningForTheLayoutRestoresBothKeys) {
    // Without the key at first, it must be gone afterwards, not empty; with it, the old value must
    // return. Comparing the whole metadata catches both.
    for (const bool had_signature_of : {false, true}) {
        App app = make_app({para(K::Closing, "Yours"), para(K::Signature, "Jo")}, "letter");
        if (had_signature_of) app.doc.metadata["signature-of"] = "someone";
        const Metadata before = app.doc.metadata;
        bool marks_seen = false;
        paginate_signed(app, [&](Document& doc) {
            doc.metadata["signature"] = "3";
            doc.metadata["signature-of"] = "corran";
            marks_seen = true;
            return true;
        });
        // Had the callback not run, the metadata would be equal without anything having been
        // restored.
        EXPECT_TRUE(marks_seen);
        EXPECT_EQ(app.doc.metadata, before) << had_signature_of;
    }
}

TEST_F(Undo, NoSigningWhenTheLetterIsSignedAlready) {
    App app = make_app({para(K::Signature, "Jo")}, "letter");
    app.doc.metadata["signature"] = "2";
    bool asked = false;
    paginate_signed(app, [&](Document&) { return asked = true; });
    EXPECT_FALSE(asked);
}

TEST_F(Undo, ScrapbookClipsFollowTheDepth) {
    App app = make_app({body("")});
    type_text(app, "a", 2s);
    ScrapbookEntry cut;
    cut.kind = ScrapKind::Cut;
    // The single typed record stands in for both the cut and the paste, so each clip changes sides
    // when undo or redo crosses depth 1.
    cut.cut_depth = app.undo_stack.size();
    ScrapbookEntry pasted;
    pasted.kind = ScrapKind::Copied;
    pasted.placed = true;
    pasted.placed_depth = app.undo_stack.size();
    app.scrapbook.entries = {cut, pasted};

    undo(app);
    EXPECT_TRUE(app.scrapbook.entries[0].placed);   // the cut text is back
    EXPECT_FALSE(app.scrapbook.entries[1].placed);  // the paste was taken back
    redo(app);
    EXPECT_FALSE(app.scrapbook.entries[0].placed);
    EXPECT_TRUE(app.scrapbook.entries[1].placed);

    undo(app);
    type_text(app, "b", 2s);  // the redo history goes, and with it the paste's position
    // Typing "b" brings the depth back to 1, the depth of the paste. If the clip still remembered
    // it, the new typing would make it look placed.
    EXPECT_FALSE(app.scrapbook.entries[1].placed_depth);
}

TEST_F(Undo, ModifiedSinceIsTheFirstChange) {
    App app = make_app({body("")});
    type_text(app, "a");
    const auto first = test::fake_now;
    EXPECT_EQ(app.modified_since, first);
    type_text(app, "b");
    // A later change must not move the time; it marks how long the piece has been unsaved.
    EXPECT_EQ(app.modified_since, first);
}

}  // namespace
}  // namespace qw
