/*
 * Turns the character grid of the terminal interface into pixels. render_tui_cells sizes the grid,
 * lets draw_tui fill the terminal's buffer, resolves its colours and hands the cells to
 * draw_cells, which pastes a cached picture for each distinct look. draw_cell_layer runs the same
 * path but copies just the panel's rectangle onto another frame. The Painter carries the state
 * between calls: the grid's measures, the cell pictures, and a record of the last faces drawn so
 * that a later frame can be patched. cell_at_pixel reads those measures, so it needs a rendered
 * frame before it.
 */
#include "qw/cell_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qw/app.hpp"
#include "qw/canvas.hpp"
#include "qw/cell_interface.hpp"
#include "qw/fault.hpp"
#include "qw/key_symbols.hpp"
#include "qw/length.hpp"
#include "qw/tui_state.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw {

// Picks a font size from the window's width, derives whole-pixel cells from it and counts how many
// fit. The lower limits of 20 columns and 5 rows hold even where the window is too small for them,
// so the grid can be larger than the frame; paint_cell drops the cells that fall outside.
CellGrid size_cell_grid(float base_size, std::size_t chars_per_line, std::uint32_t width,
                        std::uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto n = static_cast<float>(chars_per_line);
    // The writing keeps its line with a little room on narrow windows (a) and with room for
    // the margins on wide ones (b); the base size is the most it ever gets.
    const float a = w / ((n + 4.0f) * 0.6f);
    const float b = w / ((n + 30.0f) * 0.6f);
    // With 60 characters in 1000 pixels, a is about 26.0, b about 18.5 and 0.8a about 20.8, so a
    // base size of 24 comes down to 20.8. The cell is then floor(12.5) = 12 wide and 30 high, and
    // 83 columns fit. Since b and a differ just by the character count, b outgrows 0.8a once a
    // line has more than 100 characters.
    const float size = std::fmin(base_size, std::fmin(a, std::fmax(b, 0.8f * a)));
    CellGrid grid;
    // The floor of 4 pixels keeps the divisions below away from zero. The height is taken from the
    // rounded width, not from the font size, so that cells keep a ratio of 1 to 2.5.
    grid.cell_width = std::max(saturating_cast<unsigned>(std::floor(size * 0.6f)), 4u);
    grid.cell_height =
        saturating_cast<unsigned>(std::round(static_cast<float>(grid.cell_width) / 0.6f * 1.5f));
    if (grid.cell_height == 0) internal_fault("a cell has a height");
    grid.columns = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(width / grid.cell_width, 20, UINT16_MAX));
    grid.rows = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(height / grid.cell_height, 5, UINT16_MAX));
    return grid;
}

// Resolves a terminal colour to RGB. Whatever has no fixed value here takes the fallback: Reset,
// the remaining named colours and indices below 16. Callers pass the theme's ink or paper, so such
// cells follow the theme.
Rgb cell_colour(CellColour colour, Rgb fallback) {
    switch (colour.kind) {
        case CellColour::Kind::Rgb:
            return {colour.r, colour.g, colour.b};
        case CellColour::Kind::Named:
            switch (static_cast<NamedColour>(colour.index)) {
                case NamedColour::Black:
                    return {0, 0, 0};
                case NamedColour::Grey:
                case NamedColour::White:
                    return {192, 192, 192};
                case NamedColour::DarkGrey:
                    return {96, 96, 96};
                default:
                    return fallback;
            }
        case CellColour::Kind::Indexed: {
            const unsigned i = colour.index;
            // The grey ramp climbs in steps of 10, from 8 at index 232 to 238 at index 255.
            if (i >= 232) {
                const auto grey = static_cast<std::uint8_t>(8 + 10 * (i - 232));
                return {grey, grey, grey};
            }
            if (i >= 16) {
                auto level = [](unsigned k) {
                    return static_cast<std::uint8_t>(k == 0 ? 0 : 55 + 40 * k);
                };
                // The index less 16 is a three-digit number in base 6, one digit for each channel.
                // Index 208 gives 192, whose digits are 5, 2 and 0, hence the colour 255, 135, 0.
                const unsigned cube = i - 16;
                return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
            }
            return fallback;
        }
        case CellColour::Kind::Reset:
            break;
    }
    return fallback;
}

// Yields one drawn cell for each buffer cell in the same order, because later steps work out row
// and column from the index alone.
std::vector<DrawnCell> convert_cells(const CellBuffer& cells, Rgb ink, Rgb paper) {
    std::vector<DrawnCell> out;
    out.reserve(cells.cells.size());
    for (const Cell& cell : cells.cells) {
        DrawnCell drawn;
        drawn.text = cell.symbol;
        drawn.fg = cell_colour(cell.fg, ink);
        drawn.bg = cell_colour(cell.bg, paper);
        // The swap comes after the fallbacks are resolved, so a reversed cell with default colours
        // is paper on ink. It comes before dimming, so that dim text fades toward the background
        // it really stands on.
        if (cell.modifiers & modifier::reversed) std::swap(drawn.fg, drawn.bg);
        if (cell.modifiers & modifier::dim)
            drawn.fg = {static_cast<std::uint8_t>((drawn.fg.r + drawn.bg.r) / 2),
                        static_cast<std::uint8_t>((drawn.fg.g + drawn.bg.g) / 2),
                        static_cast<std::uint8_t>((drawn.fg.b + drawn.bg.b) / 2)};
        drawn.bold = cell.modifiers & modifier::bold;
        drawn.italic = cell.modifiers & modifier::italic;
        drawn.underlined = cell.modifiers & modifier::underlined;
        out.push_back(std::move(drawn));
    }
    return out;
}

// Samples the background of the first cell in each row. It stops at the end of the cells, so the
// result may be shorter than max_rows, and a last row that is cut short still counts.
std::vector<Rgb> row_edge_colours(std::span<const DrawnCell> cells, std::size_t columns,
                                  std::size_t max_rows) {
    std::vector<Rgb> edges;
    if (columns == 0) return edges;
    for (std::size_t row = 0; row < max_rows && row * columns < cells.size(); ++row)
        edges.push_back(cells[row * columns].bg);
    return edges;
}

// Counts each entry's colour over the whole list, which takes quadratic time and suits lists as
// short as a grid's rows. An empty list gives paper.
Rgb most_common_colour(std::span<const Rgb> colours, Rgb paper) {
    Rgb best = paper;
    std::size_t best_count = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::size_t count =
            static_cast<std::size_t>(std::count(colours.begin(), colours.end(), colours[i]));
        // Ties go to the colour met last.
        if (count >= best_count) {
            best = colours[i];
            best_count = count;
        }
    }
    return best;
}

namespace {

bool blank_text(std::string_view text) {
    return trim_white_space(text).empty();
}

}  // namespace

// Finds how many columns at the left are empty in every row looked at: the smallest run of leading
// cells that are blank, on the margin colour and not underlined. A row past the end of the cells
// counts as 0 and would drag the result to 0, so rows must not exceed what the cells hold.
unsigned blank_margin_columns(std::span<const DrawnCell> cells, std::size_t columns,
                              std::size_t rows, Rgb margin) {
    std::optional<unsigned> least;
    for (std::size_t row = 0; row < rows; ++row) {
        unsigned count = 0;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t i = row * columns + column;
            if (i >= cells.size()) break;
            const DrawnCell& cell = cells[i];
            if (!blank_text(cell.text) || cell.bg != margin || cell.underlined) break;
            ++count;
        }
        least = std::min(least.value_or(count), count);
    }
    return least.value_or(0);
}

// The order of the tests settles mixed styles: italic wins over bold, and bold over underline.
Rgb cursor_colour(const std::optional<TypingStyle>& style, Rgb accent) {
    if (!style) return accent;
    if (style->italic) return {115, 62, 98};
    if (style->bold) return {126, 58, 18};
    if (style->underline) return {53, 98, 49};
    return accent;
}

namespace {

// A rectangle in pixels, measured from the cell's top left corner.
struct Box {
    float x, y, w, h;
};

// The rectangles of the box-drawing characters the cells draw as shapes; none for other texts.
std::optional<std::vector<Box>> box_rectangles(std::string_view text, float w, float h, float s,
                                               float cx, float cy) {
    // cx and cy are the near edges of a line s thick. Lines run to the cell's edges so that
    // neighbouring cells join without a gap, and arms coming from the left or the top reach cx + s
    // or cy + s to fill the corner square.
    if (text == "─") return std::vector<Box>{{0, cy, w, s}};
    if (text == "│") return std::vector<Box>{{cx, 0, s, h}};
    if (text == "┌") return std::vector<Box>{{cx, cy, w - cx, s}, {cx, cy, s, h - cy}};
    if (text == "┐") return std::vector<Box>{{0, cy, cx + s, s}, {cx, cy, s, h - cy}};
    if (text == "└") return std::vector<Box>{{cx, cy, w - cx, s}, {cx, 0, s, cy + s}};
    if (text == "┘") return std::vector<Box>{{0, cy, cx + s, s}, {cx, 0, s, cy + s}};
    if (text == "┴") return std::vector<Box>{{0, cy, w, s}, {cx, 0, s, cy + s}};
    if (text == "═") {
        // The two lines sit d above and below cy. The minimum of 2 leaves a gap between them even
        // when they are one pixel thick.
        const float d = std::fmax(2 * s, 2);
        return std::vector<Box>{{0, cy - d, w, s}, {0, cy + d, w, s}};
    }
    return std::nullopt;
}

// Box-drawing characters whose line leaves the cell at the top.
bool line_goes_up(std::string_view text) {
    // This covers more characters than box_rectangles does: ┤, ├ and ┼ are drawn from the font,
    // yet their lines must also continue above the top row.
    return text == "│" || text == "┤" || text == "├" || text == "┼" || text == "┴" || text == "┘" ||
           text == "└";
}

}  // namespace

// Draws one cell's picture from its key alone, so that the result can be cached under that key.
// The text is tried as box rectangles, then as a key symbol, then as a font glyph; blank text
// leaves plain background. Every measure comes from the cell's width and height, with the font
// size as width / 0.6, the inverse of the step in size_cell_grid.
Frame draw_cell_image(GlyphCache& cache, const CellKey& key, unsigned width, unsigned height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float size = w / 0.6f;
    const float baseline = 0.72f * h;
    const float s = std::fmax(std::round(0.06f * size), 1.0f);
    const float cx = std::floor(w / 2);
    const float cy = std::floor(h / 2);
    const Rgba bg{key.bg.r, key.bg.g, key.bg.b, 255};
    std::optional<Frame> made = Frame::make(width, height, bg);
    if (!made) internal_fault("a cell has a size");
    Frame image = std::move(*made);

    if (std::optional<std::vector<Box>> boxes = box_rectangles(key.text, w, h, s, cx, cy)) {
        for (const Box& box : *boxes) fill_rect(image, key.fg, box.x, box.y, box.w, box.h);
    } else if (std::optional<Path> symbol = key_symbol_path(key.text, w, baseline, size)) {
        Canvas canvas(image);
        if (canvas.ok()) {
            cairo_t* cr = canvas.cr();
            cairo_set_source_rgb(cr, key.fg.r / 255.0, key.fg.g / 255.0, key.fg.b / 255.0);
            append_path(cr, *symbol);
            cairo_set_line_width(cr, (key.bold ? 0.11f : 0.075f) * size);
            cairo_set_miter_limit(cr, 4);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_stroke(cr);
        }
    } else if (!blank_text(key.text)) {
        const FontKey face{FontFamily::CourierPrime, key.bold, key.italic};
        const Colour fg = Colour::of(key.fg);
        // The first drawing also serves as the measurement. Up to 5 percent over the width is
        // tolerated; beyond that the fill wipes the attempt, and the size shrinks in proportion.
        // In a cell 10 wide, an advance of 20 halves the font size while the baseline stays put.
        const float advance = draw_text(cache, image, key.text, face, fg, size, 0, baseline);
        // A character wider than its cell is drawn again smaller, so that it fits.
        if (advance > 1.05f * w) {
            image.fill(bg);
            draw_text(cache, image, key.text, face, fg, size * w / advance, 0, baseline);
        }
    }
    // The underline goes on last, as the refill above would otherwise erase it. It applies to box
    // characters and key symbols as well.
    if (key.underlined)
        fill_rect(image, key.fg, 0, baseline + 0.12f * size, w, std::fmax(size / 14, 1.0f));
    return image;
}

namespace {

// The cell as it is painted: the cursor's block over it, and one key for every blank cell on
// paper (those are left as the paper under them).
CellKey painted_face(const DrawnCell& cell, bool at_cursor, Rgb cursor_colour, Rgb paper) {
    const Rgb bg = at_cursor ? cursor_colour : cell.bg;
    // Under the cursor the underline is dropped and the text turns to paper colour, so the
    // character shows as a cutout in the block.
    const bool underlined = !at_cursor && cell.underlined;
    CellKey key;
    key.bg = paper;
    // The key returned here has no text, no underline and paper as its background, which is what
    // paint_cell tests for. Folding these cells together also means that a change in a blank
    // cell's ink or weight does not count as a difference between frames.
    if (bg == paper && !underlined && blank_text(cell.text)) return key;
    key.text.assign(cell.text);
    key.bold = cell.bold;
    key.italic = cell.italic;
    key.underlined = underlined;
    key.fg = at_cursor ? paper : cell.fg;
    key.bg = bg;
    return key;
}

// The key does not hold the cell's size, so a picture is right just for the size it was made at.
// draw_cells empties the cache when the size changes, before it paints anything.
const Frame& cell_image(Painter& painter, const CellKey& key, unsigned width, unsigned height) {
    auto found = painter.cell_images.find(key);
    if (found == painter.cell_images.end())
        found = painter.cell_images
                    .emplace(key, draw_cell_image(painter.glyph_cache, key, width, height))
                    .first;
    return found->second;
}

// The grid's place in the frame and the cells' pictures on it.
struct CellPlacing {
    std::size_t columns;
    unsigned cell_width;
    unsigned cell_height;
    std::int64_t left;
    std::int64_t top;
};

// Paints one cell's face at its place (paper for a blank one); false when it lies outside the
// frame. A vertical line in the top row runs on to the window's top edge.
bool paint_cell(Painter& painter, Frame& frame, const CellPlacing& at, std::size_t i,
                const CellKey& face, bool over_paper) {
    const std::size_t column = i % at.columns;
    const std::size_t row = i / at.columns;
    const std::int64_t x = at.left + static_cast<std::int64_t>(column) * at.cell_width;
    const std::int64_t y = at.top + static_cast<std::int64_t>(row) * at.cell_height;
    // Cells are painted whole or not at all. left and top are clamped to zero or more by
    // draw_cells, so checking the right and bottom edges is enough to keep the row copies inside
    // the frame.
    if (x + at.cell_width > frame.width() || y + at.cell_height > frame.height()) return false;
    const auto px = static_cast<std::uint32_t>(x);
    const auto py = static_cast<std::uint32_t>(y);
    // Cells of the top row also own the strip between the grid and the window's top edge, so
    // clearing one has to clear the strip above it too.
    const std::uint32_t first_row = row == 0 ? 0 : py;
    if (face.text.empty() && !face.underlined && face.bg == painter.theme.paper) {
        if (over_paper) return true;
        const std::uint32_t paper = Frame::opaque(face.bg);
        for (std::uint32_t r = first_row; r < py + at.cell_height; ++r)
            std::fill_n(frame.row(r) + px, at.cell_width, paper);
        return true;
    }
    const Frame& image = cell_image(painter, face, at.cell_width, at.cell_height);
    const std::size_t bytes = std::size_t{at.cell_width} * 4;
    for (unsigned r = 0; r < at.cell_height; ++r)
        std::memcpy(frame.row(py + r) + px, image.row(r), bytes);
    // The picture's first pixel row is repeated upward to extend the line. Where the new face has
    // no such line, the strip is reset to paper, since the face painted here before may have left
    // one.
    if (row == 0 && py > 0) {
        if (line_goes_up(face.text)) {
            for (std::uint32_t r = 0; r < py; ++r)
                std::memcpy(frame.row(r) + px, image.row(0), bytes);
        } else if (!over_paper) {
            const std::uint32_t paper = Frame::opaque(painter.theme.paper);
            for (std::uint32_t r = 0; r < py; ++r)
                std::fill_n(frame.row(r) + px, at.cell_width, paper);
        }
    }
    return true;
}

}  // namespace

// Paints the cells centred in a frame, either from scratch or by patching the frame shown last.
// Faces are worked out first for the whole grid, so that the two frames can be compared cell by
// cell. With zero columns or a zero cell size there are no faces and no cell is painted.
Frame draw_cells(Painter& painter, std::span<const DrawnCell> cells, std::size_t columns,
                 unsigned cell_width, unsigned cell_height, const std::optional<CellCursor>& cursor,
                 std::uint32_t width, std::uint32_t height) {
    const std::pair<unsigned, unsigned> size{cell_width, cell_height};
    // The count is checked once a call, before painting, so the cache may pass 6000 during a frame
    // but is never emptied while its pictures are in use.
    if (painter.cell_images_size != size || painter.cell_images.size() > 6000) {
        painter.cell_images.clear();
        painter.cell_images_size = size;
    }
    const Rgb paper = painter.theme.paper;
    const std::uint32_t frame_w = std::max<std::uint32_t>(width, 1);
    const std::uint32_t frame_h = std::max<std::uint32_t>(height, 1);
    std::vector<CellKey> faces;
    if (columns != 0 && cell_width != 0 && cell_height != 0) {
        faces.reserve(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool at_cursor =
                cursor && cursor->column == i % columns && cursor->row == i / columns;
            faces.push_back(
                painted_face(cells[i], at_cursor, cursor ? cursor->colour : Rgb{}, paper));
        }
    }

    // The window shows the last cell frame still: only the cells that differ are painted, and
    // they are what changed.
    std::optional<ShownCells> shown = std::exchange(painter.shown_cells, std::nullopt);
    const bool over_shown = shown && shown->presented && painter.spare_frame &&
                            shown->pixels == painter.spare_frame->words().data() &&
                            shown->faces.size() == faces.size() && shown->columns == columns &&
                            shown->cell_width == cell_width && shown->cell_height == cell_height &&
                            shown->width == frame_w && shown->height == frame_h &&
                            shown->paper == paper && painter.spare_frame->width() == frame_w &&
                            painter.spare_frame->height() == frame_h;
    Frame frame = over_shown ? std::move(*std::exchange(painter.spare_frame, std::nullopt))
                             : take_frame(painter, width, height);
    // Unset means a full repaint, while an empty list means a patched frame in which nothing
    // differed.
    std::optional<std::vector<PixelRect>> changed;
    if (over_shown) changed.emplace();

    if (!faces.empty()) {
        const std::uint64_t full_rows = cells.size() / columns;
        const std::int64_t grid_w = std::int64_t{cell_width} * static_cast<std::int64_t>(columns);
        const std::int64_t grid_h =
            std::int64_t{cell_height} * static_cast<std::int64_t>(full_rows);
        const CellPlacing at{
            columns, cell_width, cell_height,
            std::max<std::int64_t>((std::int64_t{frame.width()} - grid_w) / 2, 0),
            std::max<std::int64_t>((std::int64_t{frame.height()} - grid_h) / 2, 0)};
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // Blank faces are skipped on this path, so it counts on take_frame handing out a frame
            // already filled with paper.
            if (!changed) {
                (void)paint_cell(painter, frame, at, i, faces[i], true);
                continue;
            }
            if (faces[i] == shown->faces[i]) continue;
            if (!paint_cell(painter, frame, at, i, faces[i], false)) continue;
            // One rectangle a row of cells, from its first changed cell to its last.
            const std::size_t row = i / columns;
            const auto x = static_cast<std::uint32_t>(
                at.left + static_cast<std::int64_t>(i % columns) * cell_width);
            const auto y =
                static_cast<std::uint32_t>(at.top + static_cast<std::int64_t>(row) * cell_height);
            const std::uint32_t top = row == 0 ? 0 : y;
            PixelRect cell{x, top, cell_width, y + cell_height - top};
            // Cells come left to right, so widening the row's last rectangle is enough. With cells
            // 10 wide and no left margin, changes in columns 3 and 9 give x = 30 and width 90 + 10
            // - 30 = 70, which takes in the unchanged cells between. Top-row rectangles start at y
            // = 0 because of the strip above the grid.
            if (!changed->empty() && changed->back().y == cell.y &&
                changed->back().height == cell.height) {
                PixelRect& last = changed->back();
                last.width = x + cell_width - last.x;
            } else {
                changed->push_back(cell);
            }
        }
    }

    // The faces are moved away here, so this must follow the loop. The record starts as not
    // presented, and until that flag is set the next call won't patch over this frame.
    painter.shown_cells =
        ShownCells{std::move(faces), columns, cell_width,           cell_height, frame_w,
                   frame_h,          paper,   frame.words().data(), false};
    if (changed) painter.damage = FrameDamage{frame.words().data(), std::move(*changed)};
    return frame;
}

// Maps a window position to a column and row, or to nothing inside the rectangle set in
// beside_rect. The result is not clamped: positions in the margins give negative numbers or ones
// beyond the grid, which the caller has to handle.
std::optional<std::pair<std::int32_t, std::int32_t>> cell_at_pixel(const Painter& painter,
                                                                   std::uint32_t width,
                                                                   std::uint32_t height, float x,
                                                                   float y) {
    if (const std::optional<BesideRect>& r = painter.beside_rect) {
        if (x >= static_cast<float>(r->x) && y >= static_cast<float>(r->y) &&
            x < static_cast<float>(std::int64_t{r->x} + r->width) &&
            y < static_cast<float>(std::int64_t{r->y} + r->height))
            return std::nullopt;
    }
    // This centring mirrors the one in draw_cells; if the two drift apart, clicks land on the
    // wrong cell.
    const std::int64_t left = std::max<std::int64_t>(
        (std::int64_t{width} - std::int64_t{painter.columns} * painter.cell_width) / 2, 0);
    const std::int64_t top = std::max<std::int64_t>(
        (std::int64_t{height} - std::int64_t{painter.rows} * painter.cell_height) / 2, 0);
    const auto cw = static_cast<float>(std::max(painter.cell_width, 1u));
    const auto ch = static_cast<float>(std::max(painter.cell_height, 1u));
    // Adding a half picks the nearest boundary between characters, not the cell under the pointer.
    // With cells 10 wide and no margin, x = 14 gives column 1 and x = 16 gives column 2. Rows are
    // simply floored.
    const float column = std::floor((x - static_cast<float>(left)) / cw + 0.5f);
    const float row = std::floor((y - static_cast<float>(top)) / ch);
    return std::pair{saturating_cast<std::int32_t>(column), saturating_cast<std::int32_t>(row)};
}

Frame render_tui_cells(Painter& painter, TuiState& state, App& app, std::uint32_t width,
                       std::uint32_t height) {
    const CellGrid grid = size_cell_grid(painter.base_size, app.chars_per_line, width, height);
    // The terminal is rebuilt only when the grid's size changes; otherwise it is kept from frame
    // to frame.
    if (!state.terminal || state.terminal->size().width != grid.columns ||
        state.terminal->size().height != grid.rows)
        state.terminal.emplace(grid.columns, grid.rows, &display_width);
    painter.laid_out_cell_width = painter.cell_width = grid.cell_width;
    painter.cell_height = grid.cell_height;
    painter.columns = grid.columns;
    painter.rows = grid.rows;

    // The erase key in labels becomes the two halves the cells draw as one key symbol.
    app.erase_symbol_glyphs = true;
    state.terminal->draw([&](TerminalFrame& frame) { draw_tui(state, frame, app); });

    const Theme& theme = painter.theme;
    const std::vector<DrawnCell> cells =
        convert_cells(state.terminal->cells(), theme.ink, theme.paper);
    // The rows above the rule and the status line tell the margin beside the writing.
    const std::size_t above = std::max<std::size_t>(grid.rows > 2 ? grid.rows - 2u : 0u, 1);
    const std::vector<Rgb> edges = row_edge_colours(cells, grid.columns, above);
    painter.margin_colour = most_common_colour(edges, theme.paper);
    // edges.size() is passed as the row count because it can't exceed the rows the cells really
    // hold.
    painter.blank_columns =
        blank_margin_columns(cells, grid.columns, edges.size(), painter.margin_colour);

    std::optional<CellCursor> cursor;
    if (const std::optional<CellPosition>& at = state.terminal->cursor)
        cursor = CellCursor{at->x, at->y, cursor_colour(app.cursor_styles(), theme.accent)};
    return draw_cells(painter, cells, grid.columns, grid.cell_width, grid.cell_height, cursor,
                      width, height);
}

std::size_t widest_line_width(std::span<const ViewLine> lines, std::size_t start) {
    std::size_t widest = start;
    for (const ViewLine& line : lines) widest = std::max(widest, display_width(line.text()));
    return widest;
}

// Renders the whole interface off to the side, then copies the panel's part of it onto the
// background. The panel's place is worked out again here in columns and rows, so it has to agree
// with where draw_tui puts it.
Frame draw_cell_layer(Painter& painter, Frame background, TuiState& state, App& app,
                      std::uint32_t width, std::uint32_t height, std::optional<float> clear_of) {
    Frame cells = render_tui_cells(painter, state, app, width, height);
    const long columns = painter.columns;
    const long rows = painter.rows;
    const View view = app.view(static_cast<std::size_t>(std::max(rows - 2, 0L)));
    // Keeps the cell frame as the spare one, which draw_cells may patch later, and gives back the
    // background. Both are moved from, so this has to be the last step on each way out.
    auto done = [&] {
        painter.frame_drawn_over();
        painter.spare_frame = std::move(cells);
        return std::move(background);
    };
    if (!view.panel) return done();
    const ViewPanel& panel = *view.panel;

    long left = 0;
    long right_column = 0;  // the card's last column; the tab runs to the grid's edge
    long top = 0;
    bool inset = false;
    const bool tab = panel.lines.empty();
    if (!tab) {
        const long k = static_cast<long>(panel.lines.size());
        const long w = static_cast<long>(widest_line_width(panel.lines, 0));
        // One column stays free at the right: with 80 columns and a card 30 wide, left is 49 and
        // the last column used is 78. A card too wide for that starts at column 0, and x1 is later
        // cut to the frames.
        left = columns > w + 2 ? columns - w - 1 : 0;
        right_column = left + w - 1;
        top = std::max(rows - 2 - k, 0L);
        inset = panel.lines.front().text().starts_with("┌");
    } else if (panel.one_line) {
        const long w = static_cast<long>(display_width(panel.one_line->text()));
        left = std::max(columns - (w + 1), 0L);
        top = std::max(rows - 5, 0L);
        inset = true;
    } else {
        return done();
    }

    const long cw = painter.cell_width;
    const long ch = painter.cell_height;
    const long W = background.width();
    const long H = background.height();
    const long margin_x = std::max((static_cast<long>(width) - columns * cw) / 2, 0L);
    const long margin_y = std::max((static_cast<long>(height) - rows * ch) / 2, 0L);
    // The thickness of the box lines, so that a framed card is copied to just past its border.
    const long t = std::max(std::lround(static_cast<float>(cw) / 0.6f * 0.06f), 1L);
    // A border runs through the middle of its cells, so the copy starts half a cell in and leaves
    // the outer halves of those cells behind. This matches cx and cy in draw_cell_image, as t
    // matches its line thickness.
    const long dx = inset ? cw / 2 : 0;
    const long dy = inset ? ch / 2 : 0;
    const long x0 = std::max(left * cw + dx + margin_x, 0L);
    // With cells 12 by 30, no margins, 24 rows and a framed card of 5 lines in columns 49 to 78, t
    // is 1. The copy then spans x from 594 to 943 and y from 525 to 646.
    const long x1 = std::min(tab ? columns * cw + margin_x : right_column * cw + dx + t + margin_x,
                             std::min(W, static_cast<long>(cells.width())));
    const long y0 = std::max(top * ch + dy + margin_y, 0L);
    const long y1 = std::min((rows - 3) * ch + dy + t + margin_y,
                             std::min(H, static_cast<long>(cells.height())));
    // A card kept clear of the sheet stands a cell right of it, short of the window's edge by as
    // much; where there is no room for that it goes as far right as there is.
    long shift = 0;
    if (clear_of && !tab && std::isfinite(*clear_of)) {
        // With x0 = 594, x1 = 943, cells 12 wide and clear_of = 600, wanted is 18. A window 1000
        // wide has room for 45, so the shift is 18; one 960 wide has room for 5, so it is 5. The
        // shift never goes left, and the limit keeps the copied rows inside the background.
        const long wanted = std::lround(std::ceil(*clear_of)) + cw - x0;
        const long room = W - cw - x1;
        shift = std::clamp(wanted, 0L, std::max(room, 0L));
    }
    for (long y = y0; y < y1; ++y)
        if (x1 > x0)
            std::memcpy(background.row(static_cast<std::uint32_t>(y)) + x0 + shift,
                        cells.row(static_cast<std::uint32_t>(y)) + x0,
                        static_cast<std::size_t>(x1 - x0) * 4);
    return done();
}

}  // namespace qw
