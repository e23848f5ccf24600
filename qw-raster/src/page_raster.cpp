/*
 * Turns a laid-out page into a picture and recolours such pictures. rasterize_page makes a white
 * frame, sets up one canvas with black as its source and sends every kind of line on the page
 * through draw_page_line. Tinting is a separate pass over the finished pixels, so the same
 * black-on-white page can be given any pair of colours.
 */
#include "qw/page_raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "qw/fault.hpp"
#include "text_runs.hpp"

namespace qw {
namespace {

std::uint32_t page_pixels(Length length, float resolution) {
    // A point is 1/72 inch and lengths are in thousandths of one: 595276 at 96 pixels to the inch
    // is 793.7, rounded up to 794.
    const float pixels = std::ceil(resolution * static_cast<float>(length) / 72000.0f);
    return std::max<std::uint32_t>(saturating_cast<std::uint32_t>(pixels), 1);
}

std::uint8_t channel_byte(float c) {
    // Adding a half rounds to the nearest byte, 0.5 giving 128; the clamp comes before the cast
    // because converting an out-of-range float is undefined.
    return static_cast<std::uint8_t>(std::clamp(c * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void draw_page_line(float resolution, Canvas& paint, GlyphCache& cache, Length x, Length y,
                    const Line& line) {
    // Pixels per thousandth of a point. The caller must have set the source and the tolerance on
    // the canvas.
    const double r = static_cast<double>(resolution) / 72000.0;
    for (const GlyphRun& run : line.runs) {
        const double em = units_per_em(FontKey{run.family, run.bold, run.italic});
        const double baseline = static_cast<double>(y + run.y) * r;
        const Length left = x + line.x + run.x;
        const RunPlacement at{0, left, r, baseline,
                              static_cast<double>(run.size) / 72000.0 * resolution / em};
        fill_run_glyphs(paint.cr(), cache, run, at);
        if (run.underline) {
            // At 144 pixels to the inch r is 0.002, so a run of size 12000 gets a rule of 600 ×
            // 0.002 = 1.2 pixels.
            const double t = std::max(static_cast<double>(run.size / 20) * r, 1.0);
            fill_rule(paint.cr(), static_cast<double>(left) * r, baseline + 2 * t,
                      static_cast<double>(run.width) * r, t);
        }
    }
}

Frame rasterize_page(GlyphCache& cache, const PageLayout& layout, const Page& page,
                     float resolution) {
    std::optional<Frame> made =
        Frame::make(page_pixels(layout.width, resolution), page_pixels(layout.height, resolution),
                    {255, 255, 255, 255});
    if (!made) internal_fault("page has a size");
    Frame frame = std::move(*made);
    {
        // The canvas lives in its own block so that it is flushed and released before the frame is
        // returned.
        Canvas paint(frame);
        if (!paint.ok()) internal_fault("page has a size");
        cairo_set_source_rgb(paint.cr(), 0, 0, 0);
        cairo_set_tolerance(paint.cr(), glyph_tolerance);
        for (const PlacedLine& placed : page.lines) {
            // Lines whose paragraph or line index lies outside the layout are skipped rather than
            // read.
            if (placed.paragraph >= layout.paragraphs.size()) continue;
            const LaidParagraph& paragraph = *layout.paragraphs[placed.paragraph];
            if (placed.line >= paragraph.lines.size()) continue;
            draw_page_line(resolution, paint, cache, placed.x, placed.y,
                           paragraph.lines[placed.line]);
        }
        for (const FreeLine& free : page.extras)
            draw_page_line(resolution, paint, cache, free.x, free.y, free.line);
        for (const MarkLine& mark : page.marks)
            draw_page_line(resolution, paint, cache, mark.x, mark.y, mark.line);
    }
    return frame;
}

void tint_page_image(Frame& frame, Colour ink, Colour paper) {
    const std::array<int, 3> in{channel_byte(ink.r), channel_byte(ink.g), channel_byte(ink.b)};
    const std::array<int, 3> pa{channel_byte(paper.r), channel_byte(paper.g),
                                channel_byte(paper.b)};
    // The picture is grey, so its red byte says all; each grey maps to one colour.
    std::array<std::uint32_t, 256> tinted{};
    for (int v = 0; v < 256; ++v) {
        auto mix = [&](int k) {
            // Exact at both ends: 0 gives the ink and 255 the paper. Between them it rounds down:
            // with ink 0 and paper 240, grey 128 gives 30720 / 255 = 120.
            return static_cast<std::uint8_t>(((255 - v) * in[k] + v * pa[k]) / 255);
        };
        tinted[v] = Frame::pack({mix(0), mix(1), mix(2), 255});
    }
    for (std::uint32_t& word : frame.words()) {
        const std::uint8_t a = Frame::alpha(word);
        int v = Frame::red(word);
        // Undoes the premultiplying to find the grey: red 30 at alpha 120 is 63.75, rounded to 64.
        // Alpha 0 cannot be divided by and counts as black, so such a pixel becomes ink.
        if (a != 255) {
            v = a == 0 ? 0 : static_cast<int>(std::clamp(v / (a / 255.0) + 0.5, 0.0, 255.0));
        }
        word = tinted[v];
    }
}

}  // namespace qw
