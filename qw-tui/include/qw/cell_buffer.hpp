#pragma once
// The character-cell buffer: a grid of styled cells, each one grapheme wide on screen (a wide
// character takes two). How wide a grapheme is comes from the caller, so that the cells and the
// views that measure their texts never disagree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// The sixteen colours a terminal names.
enum class NamedColour : std::uint8_t {
    Black,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    Grey,
    DarkGrey,
    LightRed,
    LightGreen,
    LightYellow,
    LightBlue,
    LightMagenta,
    LightCyan,
    White
};

// A cell colour: the terminal's default, a named colour, an index of the 256-colour palette or
// an RGB triple.
struct CellColour {
    enum class Kind : std::uint8_t { Reset, Named, Indexed, Rgb };
    Kind kind = Kind::Reset;
    std::uint8_t index = 0;  // Named: the NamedColour; Indexed: the palette index
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    static constexpr CellColour reset() { return {}; }
    static constexpr CellColour named(NamedColour colour) {
        return {Kind::Named, static_cast<std::uint8_t>(colour), 0, 0, 0};
    }
    static constexpr CellColour indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0, 0}; }
    static constexpr CellColour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return {Kind::Rgb, 0, red, green, blue};
    }
    bool operator==(const CellColour&) const = default;
};

// Nine modifier bits.
using Modifiers = std::uint16_t;
namespace modifier {
inline constexpr Modifiers bold = 1;
inline constexpr Modifiers dim = 2;
inline constexpr Modifiers italic = 4;
inline constexpr Modifiers underlined = 8;
inline constexpr Modifiers slow_blink = 16;
inline constexpr Modifiers rapid_blink = 32;
inline constexpr Modifiers reversed = 64;
inline constexpr Modifiers hidden = 128;
inline constexpr Modifiers crossed_out = 256;
inline constexpr Modifiers all = 511;
}  // namespace modifier

// A patch: it changes only the colours it names, adds `add` and then takes away `remove`.
struct CellStyle {
    std::optional<CellColour> fg;
    std::optional<CellColour> bg;
    std::optional<CellColour> underline_colour;
    Modifiers add = 0;
    Modifiers remove = 0;

    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    std::string symbol = " ";  // one grapheme; empty in the cell after a wide character
    CellColour fg;
    CellColour bg;
    CellColour underline_colour;
    Modifiers modifiers = 0;

    void apply(const CellStyle& style);
    bool operator==(const Cell&) const = default;
};

// Columns and rows are 16-bit, as on a terminal.
struct CellRect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    std::uint32_t right() const { return std::uint32_t{x} + width; }
    std::uint32_t bottom() const { return std::uint32_t{y} + height; }
    bool operator==(const CellRect&) const = default;
};

// Display columns of one grapheme (0 for one that takes no room, 2 for a wide character).
using WidthRule = std::size_t (*)(std::string_view grapheme);

// The end (in bytes) of the grapheme that starts at `start_bytes`; a walk always moves on.
std::size_t next_grapheme_end(std::string_view text, std::size_t start_bytes);

struct CellBuffer {
    CellRect area;
    std::vector<Cell> cells;  // row by row
    WidthRule width_rule = nullptr;

    CellBuffer(CellRect area, WidthRule width_rule);

    // The cell at (x, y) in the buffer's own coordinates; none outside the area.
    Cell* get(std::uint16_t x, std::uint16_t y);
    const Cell* get(std::uint16_t x, std::uint16_t y) const;

    // Writes `text` from (x, y) with `style`, at most `max_columns` columns and never past the
    // area's right edge; a grapheme that no longer fits ends the writing. Returns the column
    // after the last cell written.
    std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                             const CellStyle& style, std::size_t max_columns);
    // Patches every cell of `rect` that lies in the area.
    void set_style(CellRect rect, const CellStyle& style);
    // Adds modifiers to one cell in place (the dimming of a body behind a card).
    void add_modifiers(std::uint16_t x, std::uint16_t y, Modifiers modifiers);
    // Every cell blank: a space, default colours, no modifiers.
    void reset();
};

}  // namespace qw
