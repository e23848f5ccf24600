#pragma once
// The prompt line's field: a small editor of one logical line, with a selection, word and
// sentence movement, clipboard requests and scrolling, or wrapping for the feedback note.
//
// Units: cursor, anchor and row starts are byte offsets on character boundaries; widths,
// columns and the first shown character are counted in characters; scroll is a character index
// for a one-line field and a row index for a wrapped one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/commands/keys.hpp"

namespace qw {

// What a prompt asks for. MetaContact's line travels beside the kind (Screen::Field).
enum class FieldKind : std::uint8_t {
    Find,
    ReplaceFind,
    ReplaceWith,
    GotoPage,
    NewDocument,
    MetaTitle,
    MetaAuthor,
    MetaContact,
    MetaDraft,
    Length,
    CloudFolder,
    WritingFolder,
    PiecePlace,
    BringIn,
    NewAuthor,
    SaveCopy,
    Rename,
    YourName,
    Feedback,
};

// What the prompt line shows before the field; NewAuthor reads differently while an article is
// being started.
std::string_view field_label(FieldKind kind, bool article = false);
// "Find", "MetaContact(2)".
std::string field_kind_text(FieldKind kind, std::uint8_t contact_line = 0);

// What a key did to a field. The clipboard requests are the caller's to carry out.
struct FieldKeyOutcome {
    enum class Tag : std::uint8_t { Handled, Clipboard, PasteWanted, NotHandled };

    Tag tag = Tag::NotHandled;
    std::optional<std::string> clipboard;  // Clipboard: the selected text, none when none was

    bool operator==(const FieldKeyOutcome&) const = default;
};

// A stretch of the field's text ready to draw: the text, the caret's column when the caret lies
// in it, and the selected part as half-open (first, end) character positions.
struct FieldParts {
    std::string text;
    std::optional<std::size_t> caret;
    std::optional<std::pair<std::size_t, std::size_t>> selection;

    bool operator==(const FieldParts&) const = default;
};

struct RowColumn {
    std::size_t row = 0;
    std::size_t column = 0;  // characters from the row's start

    bool operator==(const RowColumn&) const = default;
};

struct Field {
    std::optional<std::size_t> anchor;  // the selection's other end; never equal to the cursor
    std::string text;
    std::size_t cursor = 0;
    std::size_t scroll = 0;

    // All of `text` selected, the cursor at its end: typing replaces a suggestion.
    static Field with_text(std::string text);

    // Types `inserted` in place of the selection, the cursor after it.
    void insert_str(std::string_view inserted);
    // Deletes the selection, if any; the cursor goes to where it began.
    void delete_selection();
    // One key press. `wrapped` says whether the field is drawn over rows of `width` characters.
    FieldKeyOutcome handle_key(const KeyEvent& event, bool wrapped, std::size_t width);

    // The start of the word after the cursor's, or the end of the text.
    std::size_t next_word() const;
    // The start of the word before the cursor, or 0.
    std::size_t previous_word() const;

    // The byte offset each row starts at when the text wraps at `width` characters (at least 2).
    std::vector<std::size_t> wrap(std::size_t width) const;
    // The row holding `offset` and its column there.
    RowColumn line_and_column(std::span<const std::size_t> row_starts, std::size_t offset) const;
    // The offset `column` characters into `row`, never past the row's end.
    std::size_t offset_at(std::span<const std::size_t> row_starts, std::size_t row,
                          std::size_t column) const;

    // The first character a one-line field `width` wide shows, scrolling as little as keeps the
    // cursor in sight. The caller stores it as the scroll.
    std::size_t line_view(std::size_t width) const;
    // The first row a wrapped field shows, `height` rows high, likewise.
    std::size_t wrapped_view(std::size_t width, std::size_t height) const;

    // What a one-line field `width` wide shows.
    FieldParts visible_text(std::size_t width) const;
    // The caret and the selection within `shown`, the stretch of the text from byte `start`.
    FieldParts mark_selection(std::size_t start, std::string_view shown) const;

    bool operator==(const Field&) const = default;
};

}  // namespace qw
