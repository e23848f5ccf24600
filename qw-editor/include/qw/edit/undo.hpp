#pragma once
// One undoable change of the paragraphs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/edit/position.hpp"

namespace qw {

enum class UndoKind : std::uint8_t { Typing = 0, Deleting = 1, Other = 2 };

struct UndoRecord {
    std::optional<Metadata> metadata;  // when present, applying swaps it with the piece's
    std::vector<Paragraph> paragraphs;  // what applying puts back
    std::size_t first = 0;
    std::size_t count = 0;  // how many paragraphs applying takes out at `first`
    Position cursor;
    std::optional<std::string_view> description;
    bool joined = false;  // undo and redo go on with the next record of the same stack
    UndoKind kind = UndoKind::Other;
};

// The most records the undo stack keeps.
inline constexpr std::size_t kUndoLimit = 1000;

}  // namespace qw
