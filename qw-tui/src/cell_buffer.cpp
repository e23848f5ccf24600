/*
 * Splits UTF-8 text into graphemes and writes them into a grid of styled cells stored row by row.
 * Text goes through next_grapheme_end and the width rule, then lands in cells found through get,
 * which turns absolute coordinates into an index. Styles patch what a cell already holds, so
 * earlier colours last until replaced or reset.
 */
#include "qw/cell_buffer.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace qw {
namespace {

// The code point at `pos` and its length; a byte that starts no sequence counts as one.
std::pair<utf8proc_int32_t, std::size_t> code_point_at(std::string_view text, std::size_t pos) {
    utf8proc_int32_t cp = -1;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
    // utf8proc gives a negative count for malformed bytes; standing in U+FFFD with length 1 keeps
    // the walk moving.
    if (n <= 0) return {0xFFFD, 1};
    return {cp, static_cast<std::size_t>(n)};
}

}  // namespace

// Extends the cluster until utf8proc reports a break between neighbouring code points. `state`
// must live across the loop, since flags pair up by it: two 4-byte regional indicators and "!" end
// at 8. The result exceeds any `start_bytes` inside the text, so callers' loops finish.
std::size_t next_grapheme_end(std::string_view text, std::size_t start_bytes) {
    if (start_bytes >= text.size()) return text.size();
    auto [previous, length] = code_point_at(text, start_bytes);
    std::size_t pos = start_bytes + length;
    utf8proc_int32_t state = 0;
    while (pos < text.size()) {
        auto [next, next_length] = code_point_at(text, pos);
        if (utf8proc_grapheme_break_stateful(previous, next, &state)) break;
        previous = next;
        pos += next_length;
    }
    return pos;
}

void Cell::apply(const CellStyle& style) {
    if (style.fg) fg = *style.fg;
    if (style.bg) bg = *style.bg;
    if (style.underline_colour) underline_colour = *style.underline_colour;
    // Removal comes after adding, so a bit named in both ends up cleared.
    modifiers = static_cast<Modifiers>((modifiers | style.add) & ~style.remove & modifier::all);
}

CellBuffer::CellBuffer(CellRect area_, WidthRule width_rule_)
    : area(area_), cells(std::size_t{area_.width} * area_.height), width_rule(width_rule_) {}

Cell* CellBuffer::get(std::uint16_t x, std::uint16_t y) {
    // The right and bottom edges are exclusive: with x 3 and width 4, column 6 has offset 3 and
    // column 7 gives null.
    if (x < area.x || y < area.y || x >= area.right() || y >= area.bottom()) return nullptr;
    return &cells[std::size_t{static_cast<std::uint16_t>(y - area.y)} * area.width +
                  static_cast<std::uint16_t>(x - area.x)];
}

const Cell* CellBuffer::get(std::uint16_t x, std::uint16_t y) const {
    return const_cast<CellBuffer*>(this)->get(x, y);
}

std::uint16_t CellBuffer::set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                                     const CellStyle& style, std::size_t max_columns) {
    if (!get(x, y)) return x;
    const std::size_t room = std::min<std::size_t>(max_columns, area.right() - x);
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = next_grapheme_end(text, pos);
        const std::string_view grapheme = text.substr(pos, end - pos);
        pos = end;
        const std::size_t width = width_rule ? width_rule(grapheme) : 1;
        // Without this skip, a zero-width grapheme after a full row would pass the room check and
        // get would return null.
        if (width == 0) continue;
        // Stops at the first grapheme that doesn't fit, even if a narrower one follows; this also
        // keeps the cells fetched below inside the area.
        if (used + width > room) break;
        const auto column = static_cast<std::uint16_t>(x + used);
        Cell* cell = get(column, y);
        cell->symbol.assign(grapheme);
        cell->apply(style);
        // The columns a wide character covers keep its style and show nothing of their own.
        for (std::size_t k = 1; k < width; ++k) {
            Cell* covered = get(static_cast<std::uint16_t>(column + k), y);
            covered->symbol.clear();
            covered->apply(style);
        }
        used += width;
    }
    return static_cast<std::uint16_t>(x + used);
}

void CellBuffer::set_style(CellRect rect, const CellStyle& style) {
    // Clamps to the area, so get can't return null below; a rectangle wholly outside leaves an
    // empty range.
    const std::uint32_t x0 = std::max<std::uint32_t>(rect.x, area.x);
    const std::uint32_t y0 = std::max<std::uint32_t>(rect.y, area.y);
    const std::uint32_t x1 = std::min(rect.right(), area.right());
    const std::uint32_t y1 = std::min(rect.bottom(), area.bottom());
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))->apply(style);
}

void CellBuffer::add_modifiers(std::uint16_t x, std::uint16_t y, Modifiers modifiers) {
    if (Cell* cell = get(x, y)) cell->modifiers = (cell->modifiers | modifiers) & modifier::all;
}

void CellBuffer::reset() {
    for (Cell& cell : cells) {
        // Covered cells hold an empty symbol, so they become spaces again too.
        if (cell.symbol.size() != 1 || cell.symbol[0] != ' ') cell.symbol.assign(" ");
        cell.fg = cell.bg = cell.underline_colour = CellColour::reset();
        cell.modifiers = 0;
    }
}

}  // namespace qw
