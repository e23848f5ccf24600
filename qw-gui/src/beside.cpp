/*
 * Turns a picture by six degrees into a larger frame through cairo, and lays a picture over a
 * frame by blending pixel words directly. The two functions share no state: the first makes a new
 * frame, the second changes the one it is given.
 */
#include "qw/beside.hpp"

#include <algorithm>
#include <cmath>

#include "qw/canvas.hpp"
#include "qw/length.hpp"

namespace qw {

std::optional<Frame> tilt_picture(const Frame& picture) {
    constexpr float cos6 = 0.9945219f;
    constexpr float sin6 = 0.104528464f;
    const auto w = static_cast<float>(picture.width());
    const auto h = static_cast<float>(picture.height());
    // The box around the turned picture is w cos + h sin wide, and two more pixels leave room for
    // softened edges. A 100 by 50 picture gives 107 by 63.
    const std::uint32_t W = saturating_cast<std::uint32_t>(std::ceil(w * cos6 + h * sin6)) + 2;
    const std::uint32_t H = saturating_cast<std::uint32_t>(std::ceil(h * cos6 + w * sin6)) + 2;
    std::optional<Frame> out = Frame::make(W, H);
    if (!out) return std::nullopt;
    FrameSurface source(picture);
    if (!source.surface) return std::nullopt;
    bool drawn = false;
    {
        Canvas canvas(*out);
        cairo_t* cr = canvas.cr();
        // Centre to the origin, turn, origin to the new centre; on screen the top edge rises
        // towards the right.
        cairo_translate(cr, W / 2.0, H / 2.0);
        cairo_rotate(cr, -6.0 * M_PI / 180.0);
        cairo_translate(cr, -w / 2.0, -h / 2.0);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.surface);
        // Repeats the border pixels for the filter, so the edges do not mix with transparency; the
        // rectangle below still bounds what is painted.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BEST);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        drawn = canvas.ok();
    }
    if (!drawn) return std::nullopt;
    return out;
}

void blend_picture_over(Frame& frame, const Frame& picture, std::int32_t x, std::int32_t y) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    // Summed in 64 bits, so a large x plus the width cannot overflow. Without an overlap the loops
    // do not run.
    const std::int64_t x1 =
        std::min<std::int64_t>(std::int64_t{x} + picture.width(), frame.width());
    const std::int64_t y1 =
        std::min<std::int64_t>(std::int64_t{y} + picture.height(), frame.height());
    for (std::int64_t dy = y0; dy < y1; ++dy) {
        const std::uint32_t* from = picture.row(static_cast<std::uint32_t>(dy - y));
        std::uint32_t* to = frame.row(static_cast<std::uint32_t>(dy));
        for (std::int64_t dx = x0; dx < x1; ++dx) {
            const std::uint32_t s = from[dx - x];
            const std::uint32_t a = Frame::alpha(s);
            if (a == 0) continue;
            if (a == 255) {
                to[dx] = s;
                continue;
            }
            const Rgba src = Frame::unpack(s);
            const Rgba dst = Frame::unpack(to[dx]);
            // The source colour is added unscaled, so it must already be multiplied by its alpha.
            // With d = 200, a = 128 and c = 100, the frame keeps 100 and the sum is 200.
            auto over = [&](std::uint8_t d, std::uint8_t c) {
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>((d * (255 - a) + 127) / 255 + c, 255));
            };
            to[dx] = Frame::pack({over(dst.r, src.r), over(dst.g, src.g), over(dst.b, src.b), 255});
        }
    }
}

}  // namespace qw
