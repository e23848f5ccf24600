#pragma once
// The one-line prompt field and what it asks for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

    bool operator==(const Field&) const = default;
};

}  // namespace qw
