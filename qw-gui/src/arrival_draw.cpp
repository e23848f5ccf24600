// One frame of a letter arriving or being posted: the backdrop, the letter flying in or turning
// away, the seal breaking or pressed on, the two flaps opening or closing in perspective and the
// open page. Nothing is kept between frames: the scene, the frame's size and t decide the bytes.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "arrival_paint.hpp"
#include "qw/arrival.hpp"
#include "qw/canvas.hpp"
#include "qw/length.hpp"

namespace qw {
namespace {

// The picture is a function of t in seconds, with stages meeting at 1, 1.45, 2.05 and 2.55.
// LetterScene::draw lays down the backdrop, picks the stage, and paints from the bottom up
// straight into the frame, so the order of calls decides what covers what. Flat pieces go through
// cairo matrices, while the turning letter and the flaps are projected by hand, by mapping frame
// pixels back into the picture. Posting shares the time scale but reads as a sequence when t
// falls: the flaps close, the seal strengthens from 1.45 to 1, and the letter leaves from 1 to
// 0.3.
constexpr float pi = std::numbers::pi_v<float>;

// Smoothstep: the slope is zero at both ends, so movements start and stop softly. Input outside 0
// to 1 is clamped, which lets callers pass raw expressions such as (p - 0.05) / 0.75.
float ease(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

float progress(float t, float from, float to) {
    const float span = to - from;
    return std::clamp((t - from) / span, 0.0f, 1.0f);
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// An alpha rounded to a whole 255th.
double alpha_255(float alpha) {
    return std::round(std::clamp(alpha, 0.0f, 1.0f) * 255) / 255;
}

std::uint8_t scaled(std::uint8_t c, float k) {
    // The cast drops the fraction: 101 × 0.5 gives 50. The upper clamp matters for factors above
    // 1, as in the light row of a crease, where 255 × 1.04 would not fit a byte.
    return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * k, 0.0f, 255.0f));
}

// Multiplies red, green and blue of the row's pixels in [x0, x1) by k.
void scale_row(Frame& frame, std::int64_t y, std::int64_t x0, std::int64_t x1, float k) {
    // Rows and columns off the frame are skipped here, so the fold shading and the creases can
    // pass positions that have not been clipped.
    if (y < 0 || y >= frame.height()) return;
    std::uint32_t* row = frame.row(static_cast<std::uint32_t>(y));
    for (std::int64_t x = std::max<std::int64_t>(x0, 0);
         x < std::min<std::int64_t>(x1, frame.width()); ++x) {
        const Rgba p = Frame::unpack(row[x]);
        row[x] = Frame::pack({scaled(p.r, k), scaled(p.g, k), scaled(p.b, k), p.a});
    }
}

std::int64_t whole(float v) {
    return saturating_cast<std::int64_t>(v);
}

cairo_matrix_t translation(double x, double y) {
    // The fields run xx, yx, xy, yy, x0, y0: an identity followed by the shift.
    return {1, 0, 0, 1, x, y};
}

// The rectangle is centred on the placement's origin, so the placement must carry the letter's
// centre and not its corner.
void fill_black_rect(Frame& frame, const cairo_matrix_t& placement, float fw, float fh,
                     double alpha) {
    Canvas canvas(frame);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    cairo_set_matrix(cr, &placement);
    cairo_rectangle(cr, -fw / 2, -fh / 2, fw, fh);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_fill(cr);
}

// Fills the outline from chip_outline, whose origin is the point the chip turns about; k sizes the
// chip without moving that point.
void fill_chip(Frame& frame, const cairo_matrix_t& placement, float r, float k, Rgb colour,
               double alpha) {
    const std::expected<Path, std::string> chip = chip_outline(r, k);
    if (!chip) return;  // this frame goes without its chip
    Canvas canvas(frame);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    cairo_set_matrix(cr, &placement);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    append_path(cr, *chip);
    cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
    cairo_fill(cr);
}

void draw_letter_pile(const LetterScene& scene, Frame& frame, const cairo_matrix_t& placement,
                      std::span<const PileOffset> pile, float darken) {
    const auto fw = static_cast<float>(scene.folded_whole.width());
    const auto fh = static_cast<float>(scene.folded_whole.height());
    // Walked from the back so that the pile's first entry is painted last and lies on top of the
    // others.
    for (auto it = pile.rbegin(); it != pile.rend(); ++it) {
        cairo_matrix_t under = placement;
        cairo_matrix_t step = translation(it->dx, it->dy);
        // Cairo applies the first operand first, so the offset is measured in the placement's own
        // axes and turns and grows with the letter. The sheet's own angle, multiplied in below,
        // acts before the offset and so turns the sheet about its own centre.
        cairo_matrix_multiply(&under, &step, &under);
        cairo_matrix_t turn;
        cairo_matrix_init_rotate(&turn, radians(it->angle));
        cairo_matrix_multiply(&under, &turn, &under);
        // The shift to the picture's corner goes into a matrix of its own, because the darkening
        // rectangle still needs `under` with its origin at the sheet's centre.
        cairo_matrix_t corner = translation(-fw / 2, -fh / 2);
        cairo_matrix_t drawn;
        cairo_matrix_multiply(&drawn, &corner, &under);
        draw_picture(frame, scene.folded_whole, drawn, 1, CAIRO_FILTER_BILINEAR);
        if (darken > 0) fill_black_rect(frame, under, fw, fh, alpha_255(std::min(darken, 1.0f)));
    }
}

void draw_backdrop(const LetterScene& scene, Frame& frame, float t) {
    // Fades in over 0 to 0.4 s and out again over 2.45 to 2.75 s. Whichever branch follows, the
    // whole frame is overwritten, so this has to run before anything else is drawn.
    const float alpha = ease(progress(t, 0, 0.4f)) * (1 - ease(progress(t, 2.45f, 2.75f)));
    const bool fits =
        scene.backdrop.width() == frame.width() && scene.backdrop.height() == frame.height();
    const Rgb bg = scene.background;
    if (fits && alpha >= 1) {
        std::ranges::copy(scene.backdrop.words(), frame.words().begin());
    } else if (fits && alpha > 0) {
        // Each channel becomes (backdrop × k + background × (256 − k)) >> 8. Red and blue are
        // worked out side by side in one word, 16 bits apart: neither sum reaches 65536.
        const auto k = static_cast<std::uint32_t>(alpha * 256);
        const std::uint32_t plain = Frame::opaque(bg);
        const std::uint32_t rb_plain = (plain & 0x00ff00ffu) * (256 - k);
        const std::uint32_t g_plain = (plain & 0x0000ff00u) * (256 - k);
        const std::span<const std::uint32_t> from = scene.backdrop.words();
        const std::span<std::uint32_t> to = frame.words();
        for (std::size_t i = 0; i < to.size(); ++i) {
            const std::uint32_t rb = (from[i] & 0x00ff00ffu) * k + rb_plain;
            const std::uint32_t g = (from[i] & 0x0000ff00u) * k + g_plain;
            to[i] = 0xff000000u | (rb >> 8 & 0x00ff00ffu) | (g >> 8 & 0x0000ff00u);
        }
    } else {
        frame.fill({bg.r, bg.g, bg.b, 255});
    }
}

}  // namespace

// Blends the backdrop over what the frame already holds. True means that the fade is complete, and
// the frame is then left untouched; false covers both a blended frame and one left alone because
// the fade has not begun or the sizes differ.
bool fade_to_backdrop(const LetterScene& scene, Frame& frame, float seconds) {
    const float alpha = ease(progress(seconds, 0, 0.4f));
    if (alpha >= 1) return true;
    // Written as a negation so that a NaN alpha also stops here. The size test protects the loop
    // below, which indexes both pictures with one counter.
    if (!(alpha > 0) || scene.backdrop.width() != frame.width() ||
        scene.backdrop.height() != frame.height())
        return false;
    // As in the backdrop's own fade, red and blue side by side in one word.
    const auto k = static_cast<std::uint32_t>(alpha * 256);
    const std::span<const std::uint32_t> from = scene.backdrop.words();
    const std::span<std::uint32_t> to = frame.words();
    for (std::size_t i = 0; i < to.size(); ++i) {
        const std::uint32_t rb = (from[i] & 0x00ff00ffu) * k + (to[i] & 0x00ff00ffu) * (256 - k);
        const std::uint32_t g = (from[i] & 0x0000ff00u) * k + (to[i] & 0x0000ff00u) * (256 - k);
        to[i] = 0xff000000u | (rb >> 8 & 0x00ff00ffu) | (g >> 8 & 0x0000ff00u);
    }
    return false;
}

namespace {

struct Rest {
    float x = 0;  // the folded letter's centre at rest
    float y = 0;
    float fw = 0;
    float fh = 0;
};

float sample_channel(const Frame& picture, float x, float y, int shift) {
    const float fx = std::clamp(x, 0.0f, static_cast<float>(picture.width() - 1));
    const float fy = std::clamp(y, 0.0f, static_cast<float>(picture.height() - 1));
    const auto x0 = static_cast<std::uint32_t>(fx), y0 = static_cast<std::uint32_t>(fy);
    const std::uint32_t x1 = std::min(x0 + 1, picture.width() - 1);
    const std::uint32_t y1 = std::min(y0 + 1, picture.height() - 1);
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    auto at = [&](std::uint32_t px, std::uint32_t py) {
        return static_cast<float>(picture.row(py)[px] >> shift & 0xff);
    };
    const float upper = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * ax;
    const float lower = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * ax;
    return upper + (lower - upper) * ay;
}

// The posted letter turning about its upright centre line and flying off the top.
void draw_fly_away(const LetterScene& scene, Frame& frame, Rest rest, float t) {
    // p grows as t falls: 0 at t = 1, where the letter rests, and 1 at t = 0.3, where it has left
    // the frame and nothing more is drawn.
    const float p = std::clamp((1 - t) / 0.7f, 0.0f, 1.0f);
    if (p >= 1) return;
    // The power holds the movement back at first: p = 0.5 gives q of about 0.29.
    const float q = std::pow(p, 1.8f);
    // The viewer stands 2.5 letter widths away, and the letter recedes to five times that
    // distance, ending at about a fifth of its size. Since z is never less than 2.5 widths, the
    // nearer edge, half a width forward at most, stays in front of the viewer.
    const float depth = 2.5f * rest.fw;
    const float z = depth * (1 + 4 * q);
    // The turn runs from p = 0.05 to 0.8 and stops at 1.48 radians, just short of edge-on, so
    // cos_t stays above zero for the inverse mapping.
    const float tilt = 1.48f * ease((p - 0.05f) / 0.75f);
    const float spin = static_cast<float>(radians(7)) * q;
    const auto width = static_cast<float>(frame.width());
    const float xc = rest.x + 0.06f * width * q + 0.015f * width * std::sin(pi * p);
    // At q = 1 the centre is 0.14 letter heights and 2 pixels above the frame. Half the shrunken
    // letter is only about 0.1 heights, so it is wholly out of sight by then.
    const float yc = rest.y - (rest.y + 0.14f * rest.fh + 2) * q;

    // The shadow is gone by p = 0.25, sliding down and to the right and shrinking as the letter
    // lifts.
    const float shadow_alpha = 0.35f * (1 - q) * (1 - std::min(4 * p, 1.0f));
    if (shadow_alpha > 0) {
        const float m = std::min(4 * p, 1.0f);
        const double k = std::max(1 / (1 + 4 * q), 0.6f);
        cairo_matrix_t placement = translation(rest.x + 6 * m, rest.y + 6 + 10 * m);
        cairo_matrix_scale(&placement, k, k);
        cairo_matrix_translate(&placement, -0.5 * scene.shadow.width(),
                               -0.5 * scene.shadow.height());
        draw_picture(frame, scene.shadow, placement, shadow_alpha, CAIRO_FILTER_BILINEAR);
    }

    const float cos_t = std::cos(tilt), sin_t = std::sin(tilt);
    const float cos_s = std::cos(spin), sin_s = std::sin(spin);
    // Projects the four corners to find the box of pixels to visit. The outline of a flat
    // rectangle in perspective stays within its projected corners; one pixel more on each side
    // leaves room for the soft edge.
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (float u : {-rest.fw / 2, rest.fw / 2})
        for (float v : {-rest.fh / 2, rest.fh / 2}) {
            const float den = z + u * sin_t;
            const float px = depth * u * cos_t / den, py = depth * v / den;
            const float sx = cos_s * px - sin_s * py + xc, sy = sin_s * px + cos_s * py + yc;
            left = std::min(left, sx);
            right = std::max(right, sx);
            top = std::min(top, sy);
            bottom = std::max(bottom, sy);
        }
    const std::int64_t x0 = std::max<std::int64_t>(whole(std::floor(left)) - 1, 0);
    const std::int64_t x1 = std::min<std::int64_t>(whole(std::ceil(right)) + 1, frame.width() - 1);
    const std::int64_t y0 = std::max<std::int64_t>(whole(std::floor(top)) - 1, 0);
    const std::int64_t y1 =
        std::min<std::int64_t>(whole(std::ceil(bottom)) + 1, frame.height() - 1);
    const Frame& letter = scene.folded_whole;
    const float shade = (1 - 0.25f * q) * (0.85f + 0.15f * cos_t);
    for (std::int64_t y = y0; y <= y1; ++y) {
        std::uint32_t* row = frame.row(static_cast<std::uint32_t>(y));
        for (std::int64_t x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - xc;
            const float dy = static_cast<float>(y) + 0.5f - yc;
            // Undoes the spin, giving the pixel's position relative to the letter's centre before
            // the letter was rotated on screen.
            const float a = cos_s * dx + sin_s * dy;
            const float b = cos_s * dy - sin_s * dx;
            // From a = depth · u · cos_t / (z + u · sin_t), solved for u. A denominator at or near
            // zero, or below it, means that the line of sight does not meet the letter's plane in
            // front of the viewer.
            const float den = depth * cos_t - a * sin_t;
            if (den <= 0.001f) continue;
            const float u = a * z / den;
            const float v = b * (u * sin_t + z) / depth;
            // Letter pixels per screen pixel: gu is the derivative of u along a, and gv the length
            // of v's gradient, which has a part along a because the height changes with depth.
            const float gu = depth * z * cos_t / (den * den);
            const float gv = std::hypot(b * sin_t * gu / depth, (u * sin_t + z) / depth);
            // The distance to the edge, divided by the gradient, is in screen pixels. A pixel
            // centre on the edge gets 0.5; one that lies 1 letter pixel inside where gu is 4 gets
            // 0.75.
            const float cu = std::clamp((rest.fw / 2 - std::abs(u)) / gu + 0.5f, 0.0f, 1.0f);
            const float cv = std::clamp((rest.fh / 2 - std::abs(v)) / gv + 0.5f, 0.0f, 1.0f);
            const float cover = cu * cv;
            if (!(cover > 0)) continue;
            // From coordinates about the letter's centre to sample_channel's, where pixel centres
            // are whole numbers.
            const float sx = u + rest.fw / 2 - 0.5f, sy = v + rest.fh / 2 - 0.5f;
            const Rgba f = Frame::unpack(row[x]);
            auto blend = [&](std::uint8_t fc, int shift) {
                // The letter's own alpha is not read: coverage alone decides the mix, and the
                // frame's alpha is kept.
                const float s = sample_channel(letter, sx, sy, shift) * shade;
                const float out = std::round(fc + (s - fc) * cover);
                return static_cast<std::uint8_t>(std::clamp(out, 0.0f, 255.0f));
            };
            row[x] = Frame::pack({blend(f.r, 16), blend(f.g, 8), blend(f.b, 0), f.a});
        }
    }
}

// The arriving letter flying in from below left, tilted, a little large and dimmed.
void draw_fly_in(const LetterScene& scene, Frame& frame, Rest rest,
                 std::span<const PileOffset> pile, float t) {
    const float g = std::clamp((t - 0.1f) / 0.9f, 0.0f, 1.0f);
    // What is left of the flight, falling as a cube so that the letter comes in fast and settles
    // gently. At t = 0.55, g is 0.5 and d is 0.125. At t = 1, d is 0 and position, angle, scale
    // and dimming all reach their resting values.
    const float d = (1 - g) * (1 - g) * (1 - g);
    const float xc = rest.x - 0.12f * static_cast<float>(frame.width()) * d;
    const float yc = rest.y + 0.8f * static_cast<float>(frame.height()) * d;
    const double angle = radians(-11 * d);
    const double scale = 1 + 0.06 * d;

    // The shadow's distance shrinks from 32 pixels to 6 as the letter comes down. It is drawn
    // before the pile and the letter, which must cover it.
    const float o = 26 * d + 6;
    cairo_matrix_t shadow = translation(xc + 0.4 * o, yc + o);
    cairo_matrix_rotate(&shadow, angle);
    cairo_matrix_scale(&shadow, scale, scale);
    cairo_matrix_translate(&shadow, -0.5 * scene.shadow.width(), -0.5 * scene.shadow.height());
    draw_picture(frame, scene.shadow, shadow, 0.35 * (1 + d), CAIRO_FILTER_NEAREST);

    cairo_matrix_t letter = translation(xc, yc);
    cairo_matrix_rotate(&letter, angle);
    cairo_matrix_scale(&letter, scale, scale);
    draw_letter_pile(scene, frame, letter, pile, 0.3f * d);
    cairo_matrix_t corner = letter;
    cairo_matrix_translate(&corner, -rest.fw / 2, -rest.fh / 2);
    draw_picture(frame, scene.seal_already_broken ? scene.folded_broken : scene.folded_whole,
                 corner, 1, CAIRO_FILTER_BILINEAR);
    // Dims the top letter by the same amount as the pile beneath it, so that they brighten
    // together.
    fill_black_rect(frame, letter, rest.fw, rest.fh, alpha_255(0.3f * d));
}

// The folded letter at rest: the seal pressed on (posting) or breaking (arriving).
void draw_at_rest(const LetterScene& scene, Frame& frame, bool posting, float t) {
    const auto px = static_cast<double>(scene.page_x);
    const double py =
        std::trunc(static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_top));
    const float seal_left = static_cast<float>(scene.page_x) + scene.seal_x;
    const float seal_top =
        static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_top) + scene.seal_y;
    // Half the seal picture's width serves for both axes, so the picture is taken to be square. r
    // is half the seal's size instead, and sets the measures of the crack and the chip.
    const float m = static_cast<float>(scene.seal_whole.width()) / 2;
    const float r = scene.seal_size / 2;
    if (posting) {
        draw_picture(frame, scene.folded_plain, translation(px, py));
        // The seal is full and at its own size at t = 1, and gone at 1.45, where it is 12 per cent
        // larger. With t falling it shrinks and darkens into place.
        const float k = 1 - ease(progress(t, 1.0f, 1.45f));
        if (k <= 0) return;
        const double grow = 1 + 0.12 * (1 - k);
        cairo_matrix_t seal = translation(seal_left + m, seal_top + m);
        // Scaling between the shift to the centre and the shift back by m keeps the seal's centre
        // still while its size changes.
        cairo_matrix_scale(&seal, grow, grow);
        cairo_matrix_translate(&seal, -m, -m);
        draw_picture(frame, scene.seal_whole, seal, k, CAIRO_FILTER_BILINEAR);
        return;
    }
    if (scene.seal_already_broken) {
        draw_picture(frame, scene.folded_broken, translation(px, py));
        return;
    }
    draw_picture(frame, scene.folded_whole, translation(px, py));
    if (t <= 1) return;
    const float w = progress(t, 1.0f, 1.45f);
    // The broken seal fades in over the whole one during the first 12 per cent of the break, so
    // the change is over by about t = 1.054.
    const float crack = ease(w / 0.12f);
    const double sx = std::trunc(seal_left), sy = std::trunc(seal_top);
    draw_picture(frame, scene.seal_broken, translation(sx, sy), crack);
    // Rounded to whole pixels, so the piece moves in steps: r = 40 ends at round(2.4) = 2. While
    // the lift rounds to 0 the piece is not drawn at all.
    const float lift = std::round(0.06f * r * ease((w - 0.05f) * 4));
    if (lift > 0) draw_picture(frame, scene.seal_top_piece, translation(sx, sy - lift), crack);

    const float cx = seal_left + m + 0.42f * r;
    const float cy = seal_top + m + 0.0363636f * r;
    const float e = ease((w - 0.1f) / 0.1f);
    // The dark mark left where the chip comes out. It is drawn ahead of the return below, so it
    // remains once the flying chip has gone.
    if (e > 0)
        fill_chip(frame, translation(cx, cy), r, 0.85f, {48, 6, 5},
                  alpha_255(std::min(0.9f * e, 1.0f)));
    if (w < 0.1f || w >= 1) return;
    const float c = (w - 0.1f) / 0.9f;
    // A thrown curve: the linear term lifts the chip slightly at first, then the square term takes
    // over, and at c = 1 it is 2.85 r below its start. It fades out over the last 40 per cent.
    cairo_matrix_t thrown = translation(cx + 0.7f * r * c, cy - 0.35f * r * c + 3.2f * r * c * c);
    cairo_matrix_rotate(&thrown, radians(420 * c));
    const float fade = 1 - ease((c - 0.6f) / 0.4f);
    cairo_matrix_t below = thrown;
    const cairo_matrix_t offset = translation(0.05 * r, 0.12 * r);
    // The offset is the second operand and so acts after the chip's turn, in frame axes: the
    // shadow stays below and to the right however the chip spins.
    cairo_matrix_multiply(&below, &thrown, &offset);
    fill_chip(frame, below, r, 1, {32, 16, 8}, alpha_255(0.25f * fade));
    fill_chip(frame, thrown, r, 1, {155, 28, 26}, alpha_255(fade));
    cairo_matrix_t lit = thrown;
    // Here the shift acts before the turn, in the chip's own axes, so the lighter patch spins
    // along with the chip.
    cairo_matrix_translate(&lit, -0.04 * r, -0.05 * r);
    fill_chip(frame, lit, r, 0.55f, {192, 58, 48}, alpha_255(0.8f * fade));
}

float flap_shade(float angle) {
    // No shading when the flap lies flat at 0 or pi, so it joins the paper without a step. The
    // change of factor at pi / 2 falls where draw switches from the back of the flap to its front.
    return angle < pi / 2 ? 1 - std::sin(angle) * 0.13f : 1 - std::sin(angle) * 0.08f;
}

}  // namespace

// A seven-cornered polygon about the origin, each corner at a fraction of r × k; with r = 40 and k
// = 1 the first is at (10.8, 0). A size that makes a corner infinite or NaN gives the error
// instead of a path.
std::expected<Path, std::string> chip_outline(float r, float k) {
    constexpr std::array<std::pair<float, float>, 7> corners{{{0, 0.27f},
                                                              {50, 0.19f},
                                                              {110, 0.24f},
                                                              {170, 0.18f},
                                                              {215, 0.26f},
                                                              {270, 0.16f},
                                                              {320, 0.22f}}};
    Path path;
    for (const auto& [degrees, reach] : corners) {
        const double a = radians(degrees);
        const double x = static_cast<double>(reach) * r * k * std::cos(a);
        const double y = static_cast<double>(reach) * r * k * std::sin(a);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected("a chip");
        if (path.empty())
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    path.close();
    return path;
}

// Copies the first `rows` rows of the open page, clipped to the frame and to the page's height.
// The words are copied unblended, so they replace whatever lies beneath, alpha included.
void blit_page_rows(const LetterScene& scene, Frame& frame, std::uint32_t rows) {
    const Frame& page = scene.page;
    const std::int64_t x0 = std::max<std::int64_t>(scene.page_x, 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(frame.width(), std::int64_t{scene.page_x} + page.width());
    if (x0 >= x1) return;
    for (std::uint32_t r = 0; r < std::min(rows, page.height()); ++r) {
        const std::int64_t y = std::int64_t{scene.page_y} + r;
        if (y < 0 || y >= frame.height()) continue;
        // Skips the columns cut off on the left: with page_x = -5, x0 is 0 and the copy starts at
        // the page's column 5.
        const std::uint32_t* from = page.row(r) + (x0 - scene.page_x);
        std::copy(from, from + (x1 - x0), frame.row(static_cast<std::uint32_t>(y)) + x0);
    }
}

void shade_fold_band(Frame& frame, float x, float width, bool below, float y, float height,
                     float strength) {
    // The negated tests also turn away NaN; the height, which divides below, is at least 1 from
    // here on.
    if (!(height >= 1) || !(strength > 0)) return;
    const std::int64_t x0 = whole(x), x1 = whole(x + width);
    const std::int64_t rows = whole(height), from = whole(y);
    for (std::int64_t i = 0; i < rows; ++i) {
        const float fade = 1 - static_cast<float>(i) / height;
        // Upwards, the first row is the one just above the fold, so bands on either side never
        // share a row. The darkening falls off as a square: with strength 0.16 and height 10, row
        // 0 is scaled by 0.84 and row 5 by 0.96.
        const std::int64_t row = below ? from + i : from - 1 - i;
        scale_row(frame, row, x0, x1, 1 - strength * fade * fade);
    }
}

void draw_crease(Frame& frame, float x, float width, std::int64_t y, float strength) {
    if (!(strength > 0)) return;
    const std::int64_t x0 = whole(x), x1 = whole(x + width);
    // A dark row above a slightly light one reads as a fold. Both factors tend to 1 as the
    // strength goes to 0, so the crease can fade away smoothly.
    scale_row(frame, y - 1, x0, x1, 1 - 0.07f * strength);
    scale_row(frame, y, x0, x1, 1 + 0.04f * strength);
}

// Paints a flap turned about the horizontal line at hinge_y. The image's row 0 lies at the hinge
// for both flaps, so an image shown above its hinge must be stored upside down. The focal length
// must exceed the flap's height, or the divisions by f - sin_a × distance break down.
void draw_flap(Frame& frame, const Frame& image, bool top, FlapCamera camera, float hinge_x,
               float hinge_y, float angle, float shade) {
    const auto fw = static_cast<float>(image.width());
    const auto fh = static_cast<float>(image.height());
    // The flap's direction on the page: at angle 0 the top flap lies downwards from its hinge and
    // the bottom one upwards, both over the middle; at pi they point the other way.
    const float e = top ? std::cos(angle) : -std::cos(angle);
    const float sin_a = std::sin(angle);
    const float f = camera.focal;
    // The frame row of the free edge, which is raised by sin_a × fh towards the viewer and
    // therefore drawn magnified. With the hinge it bounds the rows to visit.
    const float far = camera.cy + (hinge_y + e * fh - camera.cy) * f / (f - sin_a * fh);
    const std::int64_t y0 = std::max<std::int64_t>(whole(std::floor(std::min(hinge_y, far))), 0);
    const std::int64_t y1 =
        std::min<std::int64_t>(whole(std::ceil(std::max(hinge_y, far))), frame.height());
    const std::uint32_t last_row = image.height() - 1, last_column = image.width() - 1;
    for (std::int64_t y = y0; y < y1; ++y) {
        const float centre_y = static_cast<float>(y) + 0.5f;
        // The projection solved for the distance from the hinge. Near zero the row has no usable
        // solution and is skipped; distances outside the flap are dropped just below.
        const float den = sin_a * (centre_y - camera.cy) + e * f;
        if (std::abs(den) < 0.001f) continue;
        const float along = (centre_y - hinge_y) * f / den;
        if (!(along >= 0 && along < fh)) continue;
        const float sy = std::max(along - 0.5f, 0.0f);
        const auto floor_y = static_cast<std::uint32_t>(sy);
        const std::uint32_t j0 = std::min(floor_y, last_row);
        const std::uint32_t j1 = std::min(floor_y + 1, last_row);
        const auto weight_r = static_cast<std::uint32_t>((sy - std::floor(sy)) * 256);
        // The whole row lies at one depth, so a single magnification serves for all its pixels and
        // both side edges.
        const float scale = f / (f - sin_a * along);
        const float xl = camera.cx + (hinge_x - camera.cx) * scale;
        const float xr = camera.cx + (hinge_x + fw - camera.cx) * scale;
        const std::int64_t x0 = std::max<std::int64_t>(whole(std::floor(xl)), 0);
        const std::int64_t x1 = std::min<std::int64_t>(whole(std::ceil(xr)), frame.width());
        // Darkens towards the free edge, by at most 7 per cent when the flap stands upright.
        const float row_shade = (1 - along * 0.07f * sin_a / fh) * shade;
        const std::uint32_t* upper = image.row(j0);
        const std::uint32_t* lower = image.row(j1);
        std::uint32_t* row = frame.row(static_cast<std::uint32_t>(y));
        for (std::int64_t x = x0; x < x1; ++x) {
            const auto fx = static_cast<float>(x);
            // The share of the pixel between the side edges: with xl = 10.25, pixel 10 gets 0.75.
            const float cover = std::clamp(std::min(fx + 1 - xl, xr - fx), 0.0f, 1.0f);
            const float sx =
                std::max((fx + 0.5f - camera.cx) / scale + camera.cx - hinge_x - 0.5f, 0.0f);
            const auto floor_x = saturating_cast<std::uint32_t>(sx);
            const std::uint32_t i0 = std::min(floor_x, last_column);
            const std::uint32_t i1 = std::min(floor_x + 1, last_column);
            const auto weight_a = static_cast<std::uint32_t>((sx - std::floor(sx)) * 256);
            auto sample = [&](int shift) {
                auto at = [shift](const std::uint32_t* r, std::uint32_t i) {
                    return r[i] >> shift & 0xff;
                };
                // Weights in 256ths along both axes multiply to 65536, hence the shift by 16. The
                // largest sum, 255 × 65536, fits in 32 bits.
                return ((at(upper, i0) * (256 - weight_a) + at(upper, i1) * weight_a) *
                            (256 - weight_r) +
                        (at(lower, i0) * (256 - weight_a) + at(lower, i1) * weight_a) * weight_r) >>
                       16;
            };
            const auto u256 = static_cast<std::uint32_t>(cover * 256);
            const std::uint32_t source_alpha = sample(24) * u256 >> 8;
            const std::uint32_t keep = source_alpha > 256 ? 0 : 256 - source_alpha;
            // The colour is weighted by shade and coverage but not by the image's alpha, so the
            // image's colours must already be multiplied by it.
            const auto weight = static_cast<std::uint32_t>(row_shade * cover * 256);
            const Rgba d = Frame::unpack(row[x]);
            auto blend = [&](std::uint8_t fc, int shift) {
                // An opaque source at full cover still keeps 1/256 of the frame: 100 under 200 at
                // shade 1 gives (100 + 200 × 256) >> 8 = 200.
                const std::uint32_t sum = fc * keep + sample(shift) * weight;
                return static_cast<std::uint8_t>(sum >= 65280 ? 255 : sum >> 8);
            };
            row[x] = Frame::pack({blend(d.r, 16), blend(d.g, 8), blend(d.b, 0), d.a});
        }
    }
}

void LetterScene::draw(const LetterScene& scene, Frame& frame, bool posting,
                       std::span<const PileOffset> pile, bool backdrop, float t) {
    // Without the backdrop the frame keeps what the caller put there, and the letter is drawn over
    // it.
    if (backdrop) draw_backdrop(scene, frame, t);
    const Rest rest{
        static_cast<float>(scene.page_x) + static_cast<float>(scene.folded_whole.width()) / 2,
        static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_top) +
            static_cast<float>(scene.folded_whole.height()) / 2,
        static_cast<float>(scene.folded_whole.width()),
        static_cast<float>(scene.folded_whole.height())};
    if (posting && t < 1) {
        draw_fly_away(scene, frame, rest, t);
        return;
    }
    if (t < 1) {
        // Before 0.1 s an arriving letter is not drawn yet; the frame shows just what lies behind
        // it.
        if (t >= 0.1f) draw_fly_in(scene, frame, rest, pile, t);
        return;
    }
    // The pile stays at rest under all the later stages, so it goes in before the letter and is
    // not dimmed.
    if (!pile.empty()) draw_letter_pile(scene, frame, translation(rest.x, rest.y), pile, 0);

    // The top flap turns from 1.45 to 2.05 s, and the bottom one starts where it ends. At t = 1.75
    // the top flap stands upright at pi / 2. These two angles alone choose the branch below.
    const float theta1 = pi * ease(progress(t, 1.45f, 2.05f));
    const float theta2 = pi * ease(progress(t, 2.05f, 2.55f));
    // Full until 2.45 s and gone at 2.75 s: the creases weaken with it while the page's margin
    // comes up by 1 - fade.
    const float fade = 1 - ease(progress(t, 2.45f, 2.75f));
    const FlapCamera camera{static_cast<float>(frame.width()) / 2,
                            static_cast<float>(frame.height()) / 2,
                            2.2f * static_cast<float>(frame.height())};
    const auto px = static_cast<float>(scene.page_x);
    const auto pw = static_cast<float>(scene.page.width());
    const float top_fold = static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_top);
    const float bottom_fold =
        static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_bottom);
    const std::int64_t top_row = whole(std::trunc(top_fold));
    const std::int64_t bottom_row = whole(std::trunc(bottom_fold));

    if (theta1 <= 0) {
        draw_at_rest(scene, frame, posting, t);
    } else if (theta2 <= 0) {
        draw_picture(frame, posting ? scene.half_open_plain : scene.half_open_broken,
                     translation(px, std::trunc(top_fold)));
        const float lift = std::sin(theta1);
        // The shadow's reach and strength follow the sine, so it is deepest with the flap upright
        // and vanishes when it is flat. It goes down before the flap, which must not be shaded by
        // it.
        shade_fold_band(frame, px, pw, true, top_fold,
                        static_cast<float>(scene.fold_top) * 0.45f * lift, 0.16f * lift);
        const bool over = theta1 >= pi / 2;
        // The top crease appears once the flap has passed upright, when its front side comes into
        // view.
        if (over) draw_crease(frame, px, pw, top_row, fade);
        const Frame& image =
            over ? scene.top_front : (posting ? scene.flap_plain : scene.flap_broken);
        draw_flap(frame, image, true, camera, px, top_fold, theta1, flap_shade(theta1));
    } else if (theta2 < pi) {
        // With the top flap open, the page's own rows down to the lower fold replace the half-open
        // picture, and the bottom flap is painted over them.
        blit_page_rows(scene, frame, scene.fold_bottom);
        draw_crease(frame, px, pw, top_row, fade);
        const float lift = std::sin(theta2);
        shade_fold_band(frame, px, pw, false, bottom_fold,
                        static_cast<float>(scene.page.height() - scene.fold_bottom) * 0.45f * lift,
                        0.16f * lift);
        const bool over = theta2 >= pi / 2;
        if (over) draw_crease(frame, px, pw, bottom_row, fade);
        const Frame& image = over ? scene.bottom_front
                                  : (posting ? scene.bottom_back_plain : scene.bottom_back_broken);
        draw_flap(frame, image, false, camera, px, bottom_fold, theta2, flap_shade(theta2));
    } else {
        // The margin starts one pixel up and left of the page and goes in first, so the page
        // copied next covers all of it but the surround.
        draw_picture(frame, scene.page_margin, translation(px - 1, scene.page_y - 1.0), 1 - fade);
        blit_page_rows(scene, frame, scene.page.height());
        draw_crease(frame, px, pw, top_row, fade);
        draw_crease(frame, px, pw, bottom_row, fade);
    }
}

}  // namespace qw
