#pragma once
// The character-cell look in pixels: the grid sized from the window and the text size, the
// interface drawn into the terminal's cells, every cell painted from a cache of pre-drawn cell
// images (letters in the typewriter face, box-drawing lines and key symbols as shapes), the
// cursor as a block, the blank margin beside the writing and its colour, and pointer hit tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qw/cell_buffer.hpp"
#include "qw/frame.hpp"
#include "qw/painter.hpp"

namespace qw {

struct App;
struct TuiState;
struct TypingStyle;
struct ViewLine;

// One cell ready to paint: the same record that keys a pre-drawn cell image.
using DrawnCell = CellKey;

struct CellCursor {
    unsigned column = 0;
    unsigned row = 0;
    Rgb colour;
    bool operator==(const CellCursor&) const = default;
};

// The grid for a window: cells of whole pixels, at least 20 columns and 5 rows.
struct CellGrid {
    unsigned cell_width = 4;
    unsigned cell_height = 10;
    std::uint16_t columns = 20;
    std::uint16_t rows = 5;
    bool operator==(const CellGrid&) const = default;
};

// The grid for a window `width` × `height` pixels, a base text size in pixels and the piece's
// characters per line: the type shrinks on narrow windows so that the writing keeps its line.
CellGrid size_cell_grid(float base_size, std::size_t chars_per_line, std::uint32_t width,
                        std::uint32_t height);

// A cell colour in RGB; the default (and the colours the theme does not name) is `fallback`.
Rgb cell_colour(CellColour colour, Rgb fallback);

// The buffer's cells in row order, with ink and paper for the default colours; reversed cells
// swap their colours, dim ones then take the mean of the two as their letter colour.
std::vector<DrawnCell> convert_cells(const CellBuffer& cells, Rgb ink, Rgb paper);

// The background of the first cell of each row, for at most `max_rows` rows.
std::vector<Rgb> row_edge_colours(std::span<const DrawnCell> cells, std::size_t columns,
                                  std::size_t max_rows);

// The colour that occurs most often among the rows' first cells (the last of equally frequent
// ones); `paper` for no rows.
Rgb most_common_colour(std::span<const Rgb> colours, Rgb paper);

// The blank cells at the left of every one of the first `rows` rows, the least count over them:
// cells with blank text, the margin colour behind them and no underline.
unsigned blank_margin_columns(std::span<const DrawnCell> cells, std::size_t columns,
                              std::size_t rows, Rgb margin);

// The cursor block's colour: the typing style's at the cursor (emphasis, else bold, else
// underline), else `accent`.
Rgb cursor_colour(const std::optional<TypingStyle>& style, Rgb accent);

// The picture of one cell, `width` × `height` pixels.
Frame draw_cell_image(GlyphCache& cache, const CellKey& key, unsigned width, unsigned height);

// Paints the cells, row by row from the top left of the centred grid, on a frame of paper. Each
// distinct cell is drawn once per cell size and then only copied.
Frame draw_cells(Painter& painter, std::span<const DrawnCell> cells, std::size_t columns,
                 unsigned cell_width, unsigned cell_height, const std::optional<CellCursor>& cursor,
                 std::uint32_t width, std::uint32_t height);

// The whole character-cell interface of the App, painted into a frame of the window's size;
// records the grid in the Painter.
Frame render_tui_cells(Painter& painter, TuiState& state, App& app, std::uint32_t width,
                       std::uint32_t height);

// The largest display width among the lines' texts, never less than `start`.
std::size_t widest_line_width(std::span<const ViewLine> lines, std::size_t start);

// The background with the tour card copied onto it from the cell interface. With `clear_of`, a
// card moves right of that x (pixels) as far as the window has room.
Frame draw_cell_layer(Painter& painter, Frame background, TuiState& state, App& app,
                      std::uint32_t width, std::uint32_t height,
                      std::optional<float> clear_of = std::nullopt);

// The cell under the point: the nearest column boundary (so a click on a letter's right half
// lands after it) and the row; none inside the page beside the writing. Either may lie outside
// the grid.
std::optional<std::pair<std::int32_t, std::int32_t>> cell_at_pixel(const Painter& painter,
                                                                   std::uint32_t width,
                                                                   std::uint32_t height, float x,
                                                                   float y);

}  // namespace qw
