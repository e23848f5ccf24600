#pragma once
// A pointer press, drag or release as the editor receives it.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qw {

// A cell in the writing's text-area coordinates: its column and row, which a drag may take
// beyond the text on any side.
struct TextCell {
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool operator==(const TextCell&) const = default;
};

struct PointerEvent {
    enum class Kind : std::uint8_t { Press, Drag, Release };
    std::optional<TextCell> position;  // none outside the text
    Kind kind = Kind::Press;
    bool shift = false;
};

}  // namespace qw
