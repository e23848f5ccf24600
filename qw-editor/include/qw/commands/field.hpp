#pragma once
// The one-line prompt field and what it asks for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qw {

enum class FieldKind : std::uint8_t {
    NewDocument,
    BringIn,
    SaveCopy,
    YourName,
    Feedback,
    MetaContact,  // carries the contact line it edits
};

struct Field {
    std::optional<std::size_t> anchor;  // byte offset
    std::string text;
    std::size_t cursor = 0;  // byte offset
    std::size_t scroll = 0;

    // Inserts the text at the cursor, in place of the selection when there is one; the cursor
    // goes after it.
    void insert_str(std::string_view inserted);
    // Wrapped into rows of `width` characters: the first row to show and the row count, the
    // cursor's row kept in view.
    std::pair<std::size_t, std::size_t> wrapped_view(std::size_t width, std::size_t rows);
    // On one line `width` characters wide: the first character to show and the cursor's column,
    // the cursor kept in view.
    std::pair<std::size_t, std::size_t> line_view(std::size_t width);

    bool operator==(const Field&) const = default;
};

}  // namespace qw
