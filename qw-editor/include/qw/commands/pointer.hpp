#pragma once
// A pointer press, drag or release as the editor receives it.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qw {

// A cell of the writing's text area: its column and row.
struct TextCell {
    std::size_t column = 0;
    std::size_t row = 0;
    bool operator==(const TextCell&) const = default;
};

struct PointerEvent {
    enum class Kind : std::uint8_t { Press, Drag, Release };
    std::optional<TextCell> position;  // none outside the text
    Kind kind = Kind::Press;
    bool shift = false;
};

}  // namespace qw
