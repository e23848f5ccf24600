#pragma once
// What the cell interface's drawing steps share: writing into the area with clipping, the looks
// of the palette, and counting characters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/cell_buffer.hpp"
#include "qw/cell_interface.hpp"
#include "qw/tui_state.hpp"

namespace qw {

struct View;
struct ViewLine;

namespace cells {

inline constexpr Modifiers bdiu =
    modifier::bold | modifier::dim | modifier::italic | modifier::underlined;

// Characters (code points) of a text.
std::size_t chars(std::string_view text);
// The text from its `skip`-th character, and its first `n` characters.
std::string_view drop_chars(std::string_view text, std::size_t skip);
std::string_view first_chars(std::string_view text, std::size_t n);
// The text padded with spaces to `n` characters.
std::string pad_to(std::string_view text, std::size_t n);

// One frame's drawing into an area of the grid, with what every step reads.
struct Pen {
    CellBuffer& buffer;
    CellRect area;
    const std::optional<CellPalette>& palette;

    long cols() const { return area.width; }
    long height() const { return area.height; }

    // Writes from (x, y) of the area, at most `max_columns` columns and never past its right
    // edge; positions outside the area write nothing. Answers the column after the text.
    long put(long x, long y, std::string_view text, const CellStyle& style, long max_columns) const;
    long put(long x, long y, std::string_view text, const CellStyle& style) const {
        return put(x, y, text, style, cols());
    }
    void style_rect(long x, long y, long width, long height, const CellStyle& style) const;
    void dim_rows(long first, long end) const;

    // Looks.
    CellStyle faded() const;           // faded ink (dim without colours)
    CellStyle faded_on_paper() const;  // the same on paper
    CellStyle ink_on_paper() const;
    CellStyle cleared() const;  // ink on paper, no underline colour, no modifiers
    CellStyle ink_on_paper_without(Modifiers removed) const;
    std::optional<CellColour> colour(CellColour CellPalette::*role) const;
};

// What the panels hand back to the body: border columns for the rule and rectangles a press
// does not reach.
struct Gathered {
    std::vector<long> borders;
    std::vector<ExcludedRect> excluded;
};

// A panel line's look in the beside panel and the stack.
CellStyle panel_line_style(const Pen& pen, const ViewLine& line);

// The lines of the beside panel (the menu column, else the rows beside the writing).
const std::vector<ViewLine>& beside_lines(const View& view);

// The panels, in the order the frame draws them; each adds its borders and exclusions.
void draw_beside_panel(const Pen& pen, const View& view, unsigned offset, long width,
                       Gathered& gathered);
void draw_panel_stack(const Pen& pen, const View& view, TuiState& state, unsigned offset,
                      long width, Gathered& gathered);
// Answers the panel's left edge.
long draw_right_panel(const Pen& pen, const View& view, const TuiState& state, Gathered& gathered);
void draw_chooser(const Pen& pen, const View& view, long left, long writing_width,
                  Gathered& gathered);

// The card over the body. Answers the card's rectangle, and whether it placed its own cursor.
struct CardDrawn {
    ExcludedRect rect;
    bool own_cursor = false;
};
std::optional<CardDrawn> draw_card(const Pen& pen, const View& view, TuiState& state,
                                   std::optional<CellPosition>& cursor);

}  // namespace cells
}  // namespace qw
