/*
 * Draws the writing screen into a Frame: rows of fixed-pitch text, snippet boxes, a caret and a
 * status strip. The grid is sized from the frame first, its row count is handed to the App to get
 * a View, and that View's rows then set the left margin, so pixel_grid, app.view and place_grid
 * must run in that order. Text, highlights, underlines and caret share the same cell arithmetic,
 * with x taken from the column and y from grid_baseline. The Painter keeps the finished status
 * strip between calls, so an unchanged strip is copied back instead of drawn again.
 */
#include "qw/pixel_interface.hpp"

#include <algorithm>
#include <cmath>

#include "qw/app.hpp"
#include "qw/cell_layer.hpp"
#include "qw/length.hpp"
#include "qw/painter_helpers.hpp"
#include "qw/paper.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

constexpr Rgb italic_colour{115, 62, 98};
constexpr Rgb bold_colour{126, 58, 18};
constexpr Rgb underline_colour{53, 98, 49};

// Underline has no part in the font choice; draw_pixel_interface paints it as a thin rectangle
// instead.
constexpr FontKey typewriter(SpanStyle style) {
    return {FontFamily::CourierPrime, style.bold != 0, style.italic != 0};
}

bool blank(std::string_view character) {
    return character == " " || character == "\t";
}

// Each channel stops at 0 instead of wrapping: 10 less 14 gives 0, not 252.
Rgb darkened(Rgb c, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto less = [](std::uint8_t v, std::uint8_t by) {
        return static_cast<std::uint8_t>(v > by ? v - by : 0);
    };
    return {less(c.r, r), less(c.g, g), less(c.b, b)};
}

// The snippets waiting to be pasted, in boxes to the right of the text.
void draw_snippets(Painter& painter, Frame& frame, const View& view, const PixelGrid& grid,
                   float width) {
    const float x = grid.left + static_cast<float>(grid.text_columns + 4) * grid.advance;
    // The boxes start four columns past the text and need more than twelve further columns of
    // room. The negated comparison also gives up when x or width is not a number.
    if (view.snippets.empty() || !(x + 12 * grid.advance < width)) return;
    const float size = 0.8f * grid.type_size;
    const float line = 1.5f * size;
    const float pad = 0.5f * size;
    const float right = width - grid.type_size;
    const Rgb box = darkened(painter.theme.paper, 12, 14, 22);
    // draw_grid_text sets its first letter 0.6 of an advance in, so that amount is taken off here
    // and the letter lands exactly at x + pad.
    const GridGlyphs glyphs{x + pad - 0.6f * 0.6f * size, 0.6f * size, right - pad, size,
                            painter.glyph_cache, frame};
    float top = grid.line_height * 0.28f;
    for (const std::string& snippet : view.snippets) {
        std::vector<std::string_view> lines;
        for (std::string_view rest = snippet;;) {
            // When no newline is left, at is npos and substr takes the whole remainder. An empty
            // snippet therefore still gives one empty line, and a trailing newline adds one.
            const std::size_t at = rest.find('\n');
            lines.push_back(rest.substr(0, at));
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + 1);
        }
        const float height = static_cast<float>(lines.size()) * line + 2 * pad;
        // The first box that would cross the bottom of the frame ends the column, even if a later,
        // shorter snippet would fit.
        if (top + height > static_cast<float>(frame.height())) break;
        fill_rect(frame, box, x, top, right - x, height);
        float baseline = top + pad + 0.8f * line;
        for (std::string_view text : lines) {
            draw_grid_text(glyphs, text, SpanStyle::plain(), painter.theme.ink, baseline);
            baseline += line;
        }
        top += height + pad;
    }
}

}  // namespace

// With base size 20, label size 10, 60 columns and an 800 by 600 frame, the type is min(16, 780 /
// 36) = 16, the advance 9.6, the line height 24.8 and the strip 22, which leaves floor(562 / 24.8)
// = 22 rows. Left margin and text columns wait for place_grid.
PixelGrid pixel_grid(float base_size, float label_size, std::size_t app_width, float width,
                     float height) {
    PixelGrid g;
    g.strip_height = 2.2f * label_size;
    const auto columns = static_cast<float>(std::max<std::size_t>(app_width, 40));
    const float fitted = (width - 2 * label_size) / (columns * 0.6f);
    g.type_size = std::isnan(fitted) ? 0.8f * base_size : std::fmin(0.8f * base_size, fitted);
    g.advance = 0.6f * g.type_size;
    g.line_height = 1.55f * g.type_size;
    const float rows = std::floor((height - g.strip_height - g.type_size) / g.line_height);
    // Fewer than three rows, or a count that is not a number, becomes 3.
    g.rows = rows >= 3 ? saturating_cast<std::size_t>(rows) : 3;
    return g;
}

void place_grid(PixelGrid& grid, const View& view, float width) {
    // The widest row sets the columns, so that a short View stays centred on a 40-column grid.
    grid.text_columns = widest_line_width(view.rows, 40);
    // Centres the columns, but keeps a margin of at least one type size when they are wider than
    // the frame.
    grid.left = std::fmax((width - grid.advance * static_cast<float>(grid.text_columns)) / 2,
                          grid.type_size);
}

float grid_baseline(const PixelGrid& grid, std::size_t row) {
    return static_cast<float>(row + 1) * grid.line_height + 0.4f * grid.type_size -
           0.25f * grid.line_height;
}

// The order of the tests is the precedence: a faint row kind overrides the span's style, and bold
// italic text takes the italic colour.
Rgb span_colour(const Theme& theme, RowKind kind, SpanStyle style) {
    if (kind == RowKind::Break || kind == RowKind::Quiet) return theme.faint;
    if (style.italic) return italic_colour;
    if (style.bold) return bold_colour;
    if (style.underline) return underline_colour;
    return theme.ink;
}

// Gives each character one cell whatever its length in bytes: i walks the bytes while k counts the
// cells. Blanks use up a cell without a glyph, and drawing ends at the first character whose x
// lies beyond right_limit.
void draw_grid_text(const GridGlyphs& glyphs, std::string_view text, SpanStyle style, Rgb colour,
                    float y) {
    if (!(glyphs.size > 0)) return;
    const Colour ink = Colour::of(colour);
    std::size_t k = 0;
    for (std::size_t i = 0; i < text.size(); ++k) {
        const std::size_t next = next_char_boundary(text, i);
        const float x = glyphs.left + (static_cast<float>(k) + 0.6f) * glyphs.advance;
        if (x > glyphs.right_limit) return;
        const std::string_view character = text.substr(i, next - i);
        if (!blank(character))
            draw_text(glyphs.cache, glyphs.frame, character, typewriter(style), ink, glyphs.size,
                      x, y);
        i = next;
    }
}

void draw_status_strip(Painter& painter, Frame& frame, std::string_view left,
                       std::string_view right, float width, float height, float strip_height) {
    const float y = height - strip_height;
    const auto W = saturating_cast<std::uint32_t>(width);
    // Held to the frame height, so that the subtraction giving the strip's row count below cannot
    // wrap around.
    const std::uint32_t top =
        std::min(saturating_cast<std::uint32_t>(std::floor(y)), frame.height());
    if (const std::optional<StripCache>& cache = painter.strip_cache;
        cache && cache->left == left && cache->right == right && cache->width == W &&
        cache->top == top) {
        copy_rect(frame, cache->image, 0, cache->image.width(), cache->image.height(), 0,
                  static_cast<std::int32_t>(top));
        return;
    }

    const float label = painter.label_size;
    const Rgb faint = painter.theme.faint;
    fill_rect(frame, faint, label, y, width - 2 * label, 1);
    const FontKey face = typewriter(SpanStyle::plain());
    const float baseline = y + 0.62f * strip_height;
    if (label > 0) {
        draw_text(painter.glyph_cache, frame, left, face, Colour::of(faint), label, label,
                  baseline);
        const auto left_chars = static_cast<float>(char_count(left));
        const auto right_chars = static_cast<float>(char_count(right));
        // The right text is left out unless both texts fit with a margin at each end and one label
        // size between them. With label size 10 and 20 + 10 characters, the width must exceed 30 +
        // 180 = 210.
        if (!right.empty() && width > 3 * label + 0.6f * label * (left_chars + right_chars))
            draw_text(painter.glyph_cache, frame, right, face, Colour::of(faint), label,
                      width - label - 0.6f * label * right_chars, baseline);
    }

    // A strip of no rows, or one the rasteriser refuses, is simply not kept.
    const std::uint32_t rows = frame.height() - top;
    std::optional<Frame> image = Frame::make(frame.width(), rows);
    if (!image) {
        // Dropping the old strip makes the next call draw afresh.
        painter.strip_cache.reset();
        return;
    }
    // Saves the finished pixels from top down to the frame's last row, at full frame width, ready
    // for copy_rect on a matching call.
    for (std::uint32_t r = 0; r < rows; ++r)
        std::copy(frame.row(top + r), frame.row(top + r) + frame.width(), image->row(r));
    painter.strip_cache =
        StripCache{std::string(left), std::string(right), W, top, std::move(*image)};
}

void draw_pixel_interface(Painter& painter, App& app, Frame& frame) {
    const auto W = static_cast<float>(frame.width());
    const auto H = static_cast<float>(frame.height());
    PixelGrid grid = pixel_grid(painter.base_size, painter.label_size, app.chars_per_line, W, H);
    const View view = app.view(grid.rows);
    place_grid(grid, view, W);
    const float L = grid.line_height;
    const float right_limit =
        grid.left + static_cast<float>(grid.text_columns) * grid.advance;
    const GridGlyphs glyphs{grid.left, grid.advance, right_limit, grid.type_size,
                            painter.glyph_cache, frame};

    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        const ViewLine& row = view.rows[i];
        const float baseline = grid_baseline(grid, i);
        std::size_t column = 0;
        for (const ViewSpan& span : row.spans) {
            const std::size_t cells = char_count(span.text);
            const float x = grid.left + static_cast<float>(column) * grid.advance;
            const float span_width = static_cast<float>(cells) * grid.advance;
            // The shade goes down before the letters, which would otherwise be covered.
            if (span.highlight)
                fill_rect(frame, painter.theme.shade, x, baseline - 0.72f * L, span_width,
                          0.72f * L);
            const Rgb colour = span_colour(painter.theme, row.kind, span.style());
            if (span.underline)
                fill_rect(frame, colour, x, baseline + 0.15f * grid.type_size, span_width,
                          std::fmax(grid.type_size / 14, 1.0f));
            // Only the left edge moves to the span's column; the right limit stays that of the
            // whole grid.
            GridGlyphs at = glyphs;
            at.left = x;
            draw_grid_text(at, span.text, span.style(), colour, baseline);
            // Advances by characters, the same count draw_grid_text uses for cells, so
            // neighbouring spans meet without gap or overlap.
            column += cells;
        }
    }

    draw_snippets(painter, frame, view, grid, W);

    if (view.cursor) {
        const std::optional<TypingStyle> look = app.cursor_styles();
        const SpanStyle style =
            look ? SpanStyle{static_cast<std::uint8_t>(look->bold),
                             static_cast<std::uint8_t>(look->italic),
                             static_cast<std::uint8_t>(look->underline)}
                 : SpanStyle::plain();
        // The caret takes the colour that text in the current typing style would have, and plain
        // ink when the App gives no style.
        const Rgb colour = span_colour(painter.theme, RowKind::Text, style);
        const float x = grid.left + static_cast<float>(view.cursor->column) * grid.advance;
        const float baseline = grid_baseline(grid, view.cursor->row);
        // A thin caret at the cell's left edge, clear of the letter set 0.6 of a cell in.
        fill_rect(frame, colour, x, baseline - 0.72f * L, std::fmax(0.1f * grid.advance, 2.0f),
                  0.72f * L);
        if (view.suggestion) {
            GridGlyphs at = glyphs;
            // The suggestion starts in the caret's own cell, as if it were already typed there.
            at.left = x;
            draw_grid_text(at, *view.suggestion, SpanStyle::plain(), painter.theme.faint,
                           baseline);
        }
    }

    const float label = painter.label_size;
    const auto [left, right] =
        fit_status_line(view.status_items, view.status_text, view.status_right, label, W - 4 * label);
    draw_status_strip(painter, frame, left, right, W, H, grid.strip_height);

    // Painted after draw_status_strip has saved its copy, so the kept strip holds no cursor and
    // the cursor can move without a redraw of the strip.
    if (view.status_cursor) {
        const std::string before = take_chars(view.status_text, *view.status_cursor);
        fill_rect(frame, painter.theme.accent,
                  label + 0.6f * label * static_cast<float>(display_width(before)),
                  H - 0.62f * grid.strip_height, 2, 1.1f * label);
    }
}

}  // namespace qw
