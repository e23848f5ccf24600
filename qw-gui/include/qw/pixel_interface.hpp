#pragma once
// The App's interface drawn in pixels rather than cells, where the page view is asked to paint
// an App off the Page screen or behind the app lock: the View's rows on a fixed grid in the
// typewriter face, the snippets bar beside them, and a status strip along the window's bottom.
#include <cstdint>
#include <string_view>

#include "qw/frame.hpp"
#include "qw/glyphs.hpp"
#include "qw/painter.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// The grid for a window and the App's width in characters.
struct PixelGrid {
    float strip_height = 0;
    float type_size = 0;
    float advance = 0;      // one character cell
    float line_height = 0;
    std::size_t rows = 3;   // asked of the View
    std::size_t text_columns = 40;
    float left = 0;         // x of the grid's first column
};

// The sizes before the View is known (its text columns and left edge follow from its rows).
PixelGrid pixel_grid(float base_size, float label_size, std::size_t app_width, float width,
                     float height);
// Sets the text columns (the widest row, at least 40) and the grid's left edge.
void place_grid(PixelGrid& grid, const View& view, float width);

// The baseline of row i.
float grid_baseline(const PixelGrid& grid, std::size_t row);

// A span's colour: faint in break and quiet rows, else by its look (italic, bold, underlined)
// or ink.
Rgb span_colour(const Theme& theme, RowKind kind, SpanStyle style);

// Where characters are set: character k at left + (k + 0.6) × advance, none whose x passes the
// right limit.
struct GridGlyphs {
    float left = 0;
    float advance = 0;
    float right_limit = 0;
    float size = 0;
    GlyphCache& cache;
    Frame& frame;
};

// Draws the text one character a cell in the typewriter face, blanks skipped.
void draw_grid_text(const GridGlyphs& glyphs, std::string_view text, SpanStyle style, Rgb colour,
                    float y);

// Draws the strip with its rule and texts at the window's bottom, or copies it from the painter's
// strip cache when its texts, the width and its top are those of the last one.
void draw_status_strip(Painter& painter, Frame& frame, std::string_view left,
                       std::string_view right, float width, float height, float strip_height);

// The App's View drawn in pixels over the frame (already paper).
void draw_pixel_interface(Painter& painter, App& app, Frame& frame);

}  // namespace qw
