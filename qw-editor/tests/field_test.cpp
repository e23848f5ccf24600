/*
 * Drives an editing field key by key and checks its text, cursor, selection and scroll. The cursor
 * and the anchor are byte offsets into UTF-8 text, on character boundaries and never equal, while
 * columns and the scroll count characters, or rows when the text is wrapped. `wrap` gives the byte
 * offset at which each row starts, and `line_and_column` and `offset_at` work from that list.
 * `handle_key` answers whether the key was used, and hands clipboard work back to its caller. The
 * view methods return the scroll they want and leave it to the caller to store.
 */
#include "qw/commands/field.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "key_press.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

using K = Key::Tag;
using O = FieldKeyOutcome::Tag;
using test::press;

// Puts a field straight into a state, with no key pressed. The selection runs between anchor and
// cursor in either order, so (8, 4) and (4, 8) cover the same text but grow and shrink from
// different ends.
Field field_at(std::string text, std::size_t cursor,
               std::optional<std::size_t> anchor = std::nullopt) {
    Field f;
    f.text = std::move(text);
    f.cursor = cursor;
    f.anchor = anchor;
    return f;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Field, WithTextSelectsTheSuggestion) {
    Field empty = Field::with_text("");
    // With no text the anchor would equal the cursor, and a selection of nothing is never kept.
    EXPECT_FALSE(empty.anchor);
    EXPECT_EQ(empty.handle_key(press("", Key::typed(U'x')), false, 20).tag, O::Handled);
    EXPECT_EQ(empty.text, "x");

    Field named = Field::with_text("Untitled novel");
    // The whole suggestion is selected with the cursor at its end, so the first letter typed
    // replaces it and End or Right keeps it.
    EXPECT_EQ(named.anchor, 0u);
    EXPECT_EQ(named.cursor, 14u);
    EXPECT_EQ(named.scroll, 0u);
    // Shift with a letter is plain typing and must not be taken for a key that selects.
    named.handle_key(press("Shift", Key::typed(U'x')), false, 20);
    EXPECT_EQ(named.text, "x");
    EXPECT_EQ(named.cursor, 1u);
    EXPECT_FALSE(named.anchor);
}

TEST(Field, EditingKeys) {
    // The words lie at 0 to 3, 4 to 7 and 8 to 13, which the offsets in the cases below go by.
    const std::string three = "one two three";
    const std::string mixed = "a\u00E9\u65E5\U0001F600b";    // bytes 0, 1, 3, 6, 10; 11 in all
    // Each curly quote takes three bytes: the first sentence runs from 0 to 11, the second from 12
    // to 19, and the space at 11 belongs to neither.
    const std::string speech = "\u201CStop!\u201D He ran.";  // the closing quote ends at 11
    const std::string rows = "abcd efgh ijkl";               // at width 5: rows at 0, 5 and 10
    // Ctrl+Right goes to the start of the next word, 4 to 8, while Shift+Right selects to the end
    // of one, 4 to 7. With no selection, Shift+Right inside a word takes all of it: from 5 the
    // anchor goes back to 4 and the cursor on to 7. Shift+Left leaves the anchor where the cursor
    // was. A selection that shrinks stops at its anchor and is dropped there.
    const struct {
        const char* name;
        Field field;
        KeyEvent key;
        // Up and Down move by rows only when this is true, and Home and End then mean the row
        // instead of the whole text.
        bool wrapped;
        std::string text;
        std::size_t cursor;
        // Empty when no selection is left, also after one has shrunk to nothing.
        std::optional<std::size_t> anchor;
    } cases[] = {
        {"word right over the space",
         field_at(three, 3),
         press("Ctrl", K::Right),
         false,
         three,
         4,
         {}},
        {"word right from a word's start",
         field_at(three, 4),
         press("Ctrl", K::Right),
         false,
         three,
         8,
         {}},
        {"word left with Alt", field_at(three, 4), press("Alt", K::Left), false, three, 0, {}},
        {"word right drops the selection",
         field_at(three, 4, 0),
         press("Ctrl", K::Right),
         false,
         three,
         8,
         {}},
        {"word back deletes the word and its space",
         field_at(three, 8),
         press("Ctrl", K::Backspace),
         false,
         "one three",
         4,
         {}},
        {"word forward deletes to the next word",
         field_at(three, 4),
         press("Alt", K::Delete),
         false,
         "one three",
         4,
         {}},
        {"Backspace takes the selection",
         field_at(three, 8, 4),
         press("", K::Backspace),
         false,
         "one three",
         4,
         {}},
        {"Backspace at the start",
         field_at(three, 0),
         press("", K::Backspace),
         false,
         three,
         0,
         {}},
        {"Delete at the end", field_at(three, 13), press("", K::Delete), false, three, 13, {}},
        {"typing replaces the selection",
         field_at(three, 7, 4),
         press("", Key::typed(U'X')),
         false,
         "one X three",
         5,
         {}},
        {"Left collapses to the start",
         field_at(three, 7, 4),
         press("", K::Left),
         false,
         three,
         4,
         {}},
        {"Right collapses to the end",
         field_at(three, 4, 7),
         press("", K::Right),
         false,
         three,
         7,
         {}},
        {"Right at the end", field_at(three, 13), press("", K::Right), false, three, 13, {}},
        // Shift with Left and Right: words; with Alt, sentences; with Ctrl, characters.
        {"a word around the cursor", field_at(three, 5), press("Shift", K::Right), false, three, 7,
         4},
        {"a word from its start", field_at(three, 4), press("Shift", K::Right), false, three, 7, 4},
        {"the next word after a word", field_at(three, 7), press("Shift", K::Right), false, three,
         13, 8},
        {"growing to the next word's end", field_at(three, 7, 4), press("Shift", K::Right), false,
         three, 13, 4},
        {"growing at the end stays", field_at(three, 13, 4), press("Shift", K::Right), false, three,
         13, 4},
        {"back to the word's start", field_at(three, 5), press("Shift", K::Left), false, three, 4,
         5},
        {"growing back a word", field_at(three, 4, 13), press("Shift", K::Left), false, three, 0,
         13},
        {"shrinking back to a start", field_at(three, 0, 13), press("Shift", K::Right), false,
         three, 4, 13},
        {"shrinking back to an end", field_at(three, 13, 0), press("Shift", K::Left), false, three,
         7, 0},
        {"shrinking onto the anchor",
         field_at(three, 4, 5),
         press("Shift", K::Right),
         false,
         three,
         5,
         {}},
        {"shrinking onto the anchor backwards",
         field_at(three, 7, 4),
         press("Shift", K::Left),
         false,
         three,
         4,
         {}},
        {"a sentence with its closing quote", field_at(speech, 0), press("Alt+Shift", K::Right),
         false, speech, 11, 0},
        {"on to the next sentence's end", field_at(speech, 11, 0), press("Alt+Shift", K::Right),
         false, speech, 19, 0},
        {"back to the sentence's start", field_at(speech, 19), press("Alt+Shift", K::Left), false,
         speech, 12, 19},
        {"a sentence ending in an ellipsis", field_at("One. Two\u2026  Three", 6),
         press("Alt+Shift", K::Right), false, "One. Two\u2026  Three", 11, 5},
        {"a full stop inside a number ends nothing", field_at("3.5 apples. Next", 3),
         press("Alt+Shift", K::Right), false, "3.5 apples. Next", 11, 0},
        {"one character back", field_at(mixed, 10), press("Ctrl+Shift", K::Left), false, mixed, 6,
         10},
        {"one character forward onto the anchor",
         field_at(mixed, 6, 10),
         press("Ctrl+Shift", K::Right),
         false,
         mixed,
         10,
         {}},
        {"one character at the end",
         field_at(mixed, 11),
         press("Ctrl+Shift", K::Right),
         false,
         mixed,
         11,
         {}},
        {"Backspace over a wide character",
         field_at(mixed, 6),
         press("", K::Backspace),
         false,
         "a\u00E9\U0001F600b",
         3,
         {}},
        {"Delete over a four-byte character",
         field_at(mixed, 6),
         press("", K::Delete),
         false,
         "a\u00E9\u65E5b",
         6,
         {}},
        {"Left over a three-byte character",
         field_at(mixed, 6),
         press("", K::Left),
         false,
         mixed,
         3,
         {}},
        {"Right over a four-byte character",
         field_at(mixed, 6),
         press("", K::Right),
         false,
         mixed,
         10,
         {}},
        // Ctrl letters, either case.
        {"Ctrl+A selects everything", field_at(three, 5), press("Ctrl", Key::typed(U'A')), false,
         three, 13, 0},
        {"Ctrl+A on nothing", field_at("", 0), press("Ctrl", Key::typed(U'a')), false, "", 0, {}},
        {"Ctrl+E to the end",
         field_at(three, 2, 0),
         press("Ctrl", Key::typed(U'e')),
         false,
         three,
         13,
         {}},
        {"Ctrl+Shift+E grows to the end", field_at(three, 2), press("Ctrl+Shift", Key::typed(U'E')),
         false, three, 13, 2},
        // Up, Down, Home and End.
        {"Shift+Up to the start", field_at(three, 5), press("Shift", K::Up), false, three, 0, 5},
        {"Shift+Down to the end", field_at(three, 5), press("Shift", K::Down), false, three, 13, 5},
        {"End on one line", field_at(three, 5, 0), press("", K::End), false, three, 13, {}},
        {"Shift+Home on one line", field_at(three, 5), press("Shift", K::Home), false, three, 0, 5},
        {"Down keeps the column", field_at(rows, 7, 0), press("", K::Down), true, rows, 12, {}},
        {"Up keeps the column", field_at(rows, 7), press("", K::Up), true, rows, 2, {}},
        {"Down on the last row", field_at(rows, 12), press("", K::Down), true, rows, 14, {}},
        {"Up on the first row", field_at(rows, 2), press("", K::Up), true, rows, 0, {}},
        {"Up to a shorter row's end",
         field_at("abcdefg hi", 7),
         press("", K::Down),
         true,
         "abcdefg hi",
         10,
         {}},
        {"Home of the row", field_at(rows, 7), press("", K::Home), true, rows, 5, {}},
        {"End of the row, before the break",
         field_at(rows, 7),
         press("", K::End),
         true,
         rows,
         9,
         {}},
        {"Shift+End of the row", field_at(rows, 7), press("Shift", K::End), true, rows, 9, 7},
        {"Ctrl+End of the text", field_at(rows, 7), press("Ctrl", K::End), true, rows, 14, {}},
    };
    for (const auto& c : cases) {
        Field f = c.field;
        // The width of 5 matters only to the wrapped cases. Keys that find nothing to do, such as
        // Backspace at the start, still count as handled, so the caller doesn't use them for
        // something else.
        EXPECT_EQ(f.handle_key(c.key, c.wrapped, 5).tag, O::Handled) << c.name;
        EXPECT_EQ(f.text, c.text) << c.name;
        EXPECT_EQ(f.cursor, c.cursor) << c.name;
        EXPECT_EQ(f.anchor, c.anchor) << c.name;
    }
}

// Going left moves by word starts, and the way back must not run past the anchor. From 5,
// Shift+Left goes to 4 with the anchor at 5; the next word start is 8, so Shift+Right has to stop
// at 5, where the selection ends.
TEST(Field, ShiftLeftThenShiftRightComesBackWithNoSelection) {
    // From anywhere with a word start before it.
    for (const std::size_t from : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u}) {
        Field f = field_at("one two three", from);
        f.handle_key(press("Shift", K::Left), false, 40);
        f.handle_key(press("Shift", K::Right), false, 40);
        EXPECT_EQ(f.cursor, from) << from;
        EXPECT_FALSE(f.anchor) << from;
    }
}

TEST(Field, ClipboardKeysAndKeysLeftToThePromptLine) {
    Field f = field_at("one two", 3);
    // With nothing selected the key is still taken as a clipboard key, but it carries no text, so
    // the caller can leave the clipboard alone.
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'c')), false, 20),
              (FieldKeyOutcome{O::Clipboard, std::nullopt}));
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'x')), false, 20),
              (FieldKeyOutcome{O::Clipboard, std::nullopt}));
    EXPECT_EQ(f.text, "one two");

    f = field_at("one two", 7, 4);
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'C')), false, 20),
              (FieldKeyOutcome{O::Clipboard, "two"}));
    EXPECT_EQ(f, field_at("one two", 7, 4)) << "a copy changes nothing";
    // A cut gives the same text as a copy and then removes it: bytes 4 to 7 go, and the cursor
    // stays at 4 with no anchor.
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'x')), false, 20),
              (FieldKeyOutcome{O::Clipboard, "two"}));
    EXPECT_EQ(f, field_at("one ", 4));

    // The field can't read the clipboard, so it only asks. The caller fetches the text and puts it
    // in with `insert_str`.
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'v')), false, 20).tag, O::PasteWanted);
    EXPECT_EQ(f, field_at("one ", 4));

    f = field_at("one two", 7, 0);
    f.scroll = 5;
    EXPECT_EQ(f.handle_key(press("Ctrl", Key::typed(U'U')), false, 20).tag, O::Handled);
    // Ctrl+U takes the whole text, not just the part before the cursor, and leaves a field equal
    // to a new one.
    EXPECT_EQ(f, Field{});

    // Ctrl+C with Alt or Shift added is not a copy, and Up and Down are left alone here because
    // the field is not wrapped.
    const KeyEvent left_alone[] = {
        press("", K::Enter),
        press("", K::Tab),
        press("", K::Esc),
        press("", K::PageUp),
        press("Shift", K::PageDown),
        press("", Key::function(1)),
        press("Alt", Key::typed(U'a')),
        press("Ctrl+Alt", Key::typed(U'c')),
        press("Ctrl+Shift", Key::typed(U'c')),
        press("Ctrl", Key::typed(U'q')),
        press("Ctrl", Key::typed(U'\u00E9')),
        press("", K::Up),
        press("", K::Down),
        press("Ctrl+Shift", K::Up),
        press("Alt+Shift", K::Down),
    };
    for (const KeyEvent& key : left_alone) {
        // A new field with a selection for each key, since a key left to the caller must not even
        // drop the selection.
        Field g = field_at("one two", 3, 0);
        EXPECT_EQ(g.handle_key(key, false, 20).tag, O::NotHandled);
        EXPECT_EQ(g, field_at("one two", 3, 0));
    }
}

// The space a row breaks at stays with the row before it, even when that row is full: "abcde fg"
// at 5 starts its second row at 6. A text that fills its last row gets an empty row after it, so
// the cursor at the end has a place to stand.
TEST(Field, Wrapping) {
    const struct {
        std::string text;
        std::size_t width;
        std::vector<std::size_t> rows;
    } cases[] = {
        {"abcd efgh", 5, {0, 5}},
        {"abcdefg", 5, {0, 5}},  // the word is cut
        {"abcde", 5, {0, 5}},    // a full last row leaves an empty one
        {"abcd efghi", 5, {0, 5, 10}},
        {"\u00E9\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9\u00E9", 5, {0, 9}},
        {"abcde fg", 5, {0, 6}},  // the space at the break is swallowed
        {"abcde ", 5, {0, 6}},
        {"a bcdef", 3, {0, 2, 5}},
        {" abcd", 3, {0, 1, 4}},  // a row that starts with its only space
        {"abc", 1, {0, 2}},       // narrower than 2 counts as 2
        {"", 5, {0}},
        {"abcd", 5, {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field_at(c.text, 0).wrap(c.width), c.rows) << c.text << " at " << c.width;
    }
}

TEST(Field, RowsAndColumns) {
    const Field f = field_at("abcd efgh", 0);
    const std::vector<std::size_t> rows = {0, 5};
    EXPECT_EQ(f.line_and_column(rows, 4), (RowColumn{0, 4}));
    // Offset 5 could be the end of row 0 or the start of row 1; it always counts as the start of
    // the later row.
    EXPECT_EQ(f.line_and_column(rows, 5), (RowColumn{1, 0}));
    EXPECT_EQ(f.line_and_column(rows, 9), (RowColumn{1, 4}));
    EXPECT_EQ(f.offset_at(rows, 0, 2), 2u);
    // Past the end of row 0 the answer is 4, before the space. Offset 5 would already show on the
    // next row, so End or Down would land one row too low.
    EXPECT_EQ(f.offset_at(rows, 0, 99), 4u) << "the row ends before the next row's start";
    EXPECT_EQ(f.offset_at(rows, 1, 99), 9u);
    EXPECT_EQ(f.offset_at(rows, 7, 1), 6u) << "past the last row: the last row";

    const Field wide = field_at("\u00E9\u00E9\u00E9\u00E9 \u00E9\u00E9\u00E9\u00E9", 0);
    const std::vector<std::size_t> wide_rows = {0, 9};
    // Byte 13 is 4 bytes into the row that starts at 9, which is two letters of two bytes and so
    // column 2.
    EXPECT_EQ(wide.line_and_column(wide_rows, 13), (RowColumn{1, 2}));
    EXPECT_EQ(wide.offset_at(wide_rows, 1, 2), 13u);
    EXPECT_EQ(wide.offset_at(wide_rows, 0, 99), 8u);
}

// The cursor needs a cell of its own, also after the last character. At the end of 30 characters,
// 10 wide, the first one shown is 30 - 9 = 21, and the accented text gives the same although its
// cursor is at byte 60. A cursor left of the view pulls the scroll back to itself, and one already
// in view leaves it as it is. A scroll of 50, past the end, comes back to 21. A width of 1 counts
// as 2, hence 29.
TEST(Field, LineView) {
    const std::string ascii = repeated("a", 30);
    const std::string accented = repeated("\u00E9", 30);
    const struct {
        std::string text;
        std::size_t cursor, scroll, width, want;
    } cases[] = {
        {ascii, 30, 0, 10, 21},   {accented, 60, 0, 10, 21}, {ascii, 5, 21, 10, 5},
        {ascii, 25, 21, 10, 21},  {ascii, 30, 50, 10, 21},   {"abc", 3, 0, 10, 0},
        {ascii, 30, 0, 1, 29},    {ascii, 0, 3, 10, 0},      {ascii, 12, 0, 10, 3},
        {accented, 24, 0, 10, 3},
    };
    for (const auto& c : cases) {
        Field f = field_at(c.text, c.cursor);
        f.scroll = c.scroll;
        EXPECT_EQ(f.line_view(c.width), c.want) << c.text << " " << c.cursor;
        EXPECT_EQ(f.scroll, c.scroll) << "the caller stores the answer";
    }
}

// The scroll counts rows here, and moves no further than it must to show the cursor's row. Offset
// 14 is on row 2, so a height of 2 needs a scroll of 1 and a height of 8 needs none. A height of 0
// counts as 1, and a scroll past the last row is brought back.
TEST(Field, WrappedView) {
    // Rows at 0, 5 and 10.
    const struct {
        std::size_t cursor, scroll, height, want;
    } cases[] = {
        {14, 0, 1, 2}, {14, 0, 2, 1}, {14, 0, 8, 0}, {0, 2, 1, 0},
        {14, 5, 1, 2}, {14, 0, 0, 2}, {7, 2, 2, 1},  {7, 0, 2, 0},
    };
    for (const auto& c : cases) {
        Field f = field_at("abcd efgh ijkl", c.cursor);
        f.scroll = c.scroll;
        EXPECT_EQ(f.wrapped_view(5, c.height), c.want) << c.cursor << " " << c.height;
        EXPECT_EQ(f.scroll, c.scroll);
    }
}

// The parts are the text in view, the caret's column and the selected columns, all counted in
// characters from the start of that text and not in bytes from the start of the field.
TEST(Field, WhatIsShown) {
    EXPECT_EQ(field_at("abcdef", 4, 1).visible_text(10),
              (FieldParts{"abcdef", 4, std::pair<std::size_t, std::size_t>{1, 4}}));
    // Nine letters show in ten cells, because the tenth is kept for the caret behind the last one.
    EXPECT_EQ(field_at(repeated("a", 30), 30).visible_text(10),
              (FieldParts{repeated("a", 9), 9, std::nullopt}));
    // Six two-byte letters, 4 wide: the last three show, the selection cut to them.
    EXPECT_EQ(field_at(repeated("\u00E9", 6), 12, 2).visible_text(4),
              (FieldParts{repeated("\u00E9", 3), 3, std::pair<std::size_t, std::size_t>{0, 3}}));
    EXPECT_EQ(field_at("", 0).visible_text(10), (FieldParts{"", 0, std::nullopt}));

    const Field f = field_at("one two three", 9, 2);
    // `mark_selection` takes one row: its byte offset in the text and what it shows. The selection
    // from 2 to 9 covers all of this row, but the cursor at 9 lies on a later one, so there is no
    // caret.
    EXPECT_EQ(f.mark_selection(4, "two "),
              (FieldParts{"two ", std::nullopt, std::pair<std::size_t, std::size_t>{0, 4}}));
    // The row starts at 8, so the cursor at 9 gives column 1 and the selection ends there too.
    EXPECT_EQ(f.mark_selection(8, "three"),
              (FieldParts{"three", 1, std::pair<std::size_t, std::size_t>{0, 1}}));
    EXPECT_EQ(f.mark_selection(0, "one "),
              (FieldParts{"one ", std::nullopt, std::pair<std::size_t, std::size_t>{2, 4}}));
    // A cursor just behind the row's last character still gets its caret there.
    EXPECT_EQ(field_at("one two", 4).mark_selection(0, "one "),
              (FieldParts{"one ", 4, std::nullopt}));
}

TEST(Field, KindsAndTheirLabels) {
    const struct {
        FieldKind kind;
        std::string_view name, label;
    } table[] = {
        {FieldKind::Find, "Find", "Find:"},
        {FieldKind::ReplaceFind, "ReplaceFind", "Replace:"},
        {FieldKind::ReplaceWith, "ReplaceWith", "Replace with:"},
        {FieldKind::GotoPage, "GotoPage", "Go to page:"},
        {FieldKind::NewDocument, "NewDocument", "Name of the new piece:"},
        {FieldKind::MetaTitle, "MetaTitle", "Title page, the title:"},
        {FieldKind::MetaAuthor, "MetaAuthor", "Title page, your name:"},
        {FieldKind::MetaContact, "MetaContact(0)", "Title page, contact details:"},
        {FieldKind::MetaDraft, "MetaDraft", "Title page, the draft and its date:"},
        {FieldKind::Length, "Length", "Length you were commissioned for, in words (0 for none):"},
        {FieldKind::CloudFolder, "CloudFolder", "Folder to back up into:"},
        {FieldKind::WritingFolder, "WritingFolder", "Keep your writing in:"},
        {FieldKind::PiecePlace, "PiecePlace", "Keep this one in:"},
        {FieldKind::BringIn, "BringIn", "Bring in the file at:"},
        {FieldKind::NewAuthor, "NewAuthor", "Your name, as it goes on the title page:"},
        {FieldKind::SaveCopy, "SaveCopy", "Save a copy as:"},
        {FieldKind::Rename, "Rename", "Rename:"},
        {FieldKind::YourName, "YourName", "Your name, for title pages:"},
        {FieldKind::Feedback, "Feedback", "Feedback:"},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
        // The table follows the order of the enum, so a kind put in between others, or moved,
        // fails here. One added at the end does not, and needs its own line in the table.
        EXPECT_EQ(static_cast<std::size_t>(table[i].kind), i);
        EXPECT_EQ(field_kind_text(table[i].kind), table[i].name);
        EXPECT_EQ(field_label(table[i].kind), table[i].label);
        // `NewAuthor` is the one kind whose label changes with the second argument; its other
        // wording is checked after the loop.
        if (table[i].kind != FieldKind::NewAuthor) {
            EXPECT_EQ(field_label(table[i].kind, true), table[i].label);
        }
    }
    EXPECT_EQ(field_label(FieldKind::NewAuthor, true), "Your name, for the byline:");
    // The number is written only for `MetaContact`, which shows 0 when none is given; the other
    // kind tried here ignores it.
    EXPECT_EQ(field_kind_text(FieldKind::MetaContact, 2), "MetaContact(2)");
    EXPECT_EQ(field_kind_text(FieldKind::Rename, 2), "Rename");
}

// Any run of keys leaves the cursor and the anchor on character boundaries, never equal, and the
// views keep the cursor in sight.
TEST(Field, RandomisedKeysKeepTheInvariants) {
    // Has characters of one, two, three and four bytes, blanks both plain and no-break, and the
    // stops and closing quotes that sentence moves look for.
    const std::u32string alphabet = U"a\u00E9\u65E5\U0001F600 \u00A0.!?\u2026\u201D\u00BB\"x";
    // Letters the field acts on, two of them in both cases, and q, which it leaves to its caller.
    const char32_t ctrl_letters[] = {U'a', U'c', U'x', U'v', U'u', U'e', U'E', U'A', U'q'};
    // The fixed seed gives the same keys on each run, so a failure comes back at the same step.
    std::mt19937 random(20240917);
    // A plain remainder and not a standard distribution, whose results may differ between
    // libraries. `n` must not be 0.
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(random() % static_cast<std::uint32_t>(n));
    };
    Field f = Field::with_text("Caf\u00E9 \u201Cna\u00EFve\u201D \U0001F600. Next\u2026 one");
    for (int step = 0; step < 4000; ++step) {
        const bool wrapped = pick(3) == 0;
        const std::size_t width = 2 + pick(10);
        // The picks inside the braces run from left to right, so the sequence stays fixed. The tag
        // comes first, and a letter or a function key then gets its value below.
        KeyEvent key{Key::plain(static_cast<K>(pick(15))), pick(3) == 0, pick(4) == 0,
                     pick(2) == 0};
        if (key.key.tag == K::Char) {
            key.key.character = key.ctrl ? ctrl_letters[pick(std::size(ctrl_letters))]
                                         : alphabet[pick(alphabet.size())];
        } else if (key.key.tag == K::F) {
            key.key.number = static_cast<std::uint8_t>(pick(14));
        }
        // Keeps the text short enough for 4000 steps to stay quick, and takes the run back through
        // the empty field now and then.
        if (f.text.size() > 120) f.handle_key(press("Ctrl", Key::typed(U'u')), false, width);
        const FieldKeyOutcome out = f.handle_key(key, wrapped, width);
        // Does the caller's part of a paste, with characters of several bytes so that a cursor
        // moved by characters instead of bytes would land inside one.
        if (out.tag == O::PasteWanted) f.insert_str("p\u00E9 \u65E5");

        const std::string where = "step " + std::to_string(step) + " in \"" + f.text + "\"";
        ASSERT_LE(f.cursor, f.text.size()) << where;
        ASSERT_TRUE(is_char_boundary(f.text, f.cursor)) << where;
        if (f.anchor) {
            ASSERT_LE(*f.anchor, f.text.size()) << where;
            ASSERT_TRUE(is_char_boundary(f.text, *f.anchor)) << where;
            // An anchor equal to the cursor would be a selection of nothing, which typing and
            // copying would then have to tell apart from none.
            ASSERT_NE(*f.anchor, f.cursor) << where;
        }

        const std::vector<std::size_t> rows = f.wrap(width);
        // Even an empty text has its row at 0, so there is always a row for the cursor.
        ASSERT_EQ(rows.front(), 0u) << where;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_TRUE(is_char_boundary(f.text, rows[r])) << where;
            if (r > 0) {
                // Two rows with the same start would leave the row of an offset open, and a wrap
                // that didn't move on would never end.
                ASSERT_LT(rows[r - 1], rows[r]) << where;
            }
        }
        // The unwrapped scroll counts characters and the cursor counts bytes, so the cursor is
        // turned into a column before the two are compared.
        const std::size_t column = char_count(std::string_view(f.text).substr(0, f.cursor));
        if (wrapped) {
            // The answer is stored and carried into the next step. As the mode changes from step
            // to step, a scroll counted in characters can come in here as one counted in rows, far
            // past the last, and still has to be brought back to the cursor.
            f.scroll = f.wrapped_view(width, 3);
            const std::size_t row = f.line_and_column(rows, f.cursor).row;
            ASSERT_LE(f.scroll, row) << where;
            ASSERT_LT(row, f.scroll + 3) << where;
        } else {
            f.scroll = f.line_view(width);
            ASSERT_LE(f.scroll, column) << where;
            ASSERT_LT(column, f.scroll + std::max<std::size_t>(width, 2)) << where;
            // The cursor is in view after every step, so a caret must always be there to draw.
            ASSERT_TRUE(f.visible_text(width).caret) << where;
        }
    }
}

}  // namespace
}  // namespace qw
