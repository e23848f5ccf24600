/*
 * Draws a signature into a given space on a page in one of several ways: as tapering pen strokes,
 * as broad-nib ribbons along smooth curves, or as a decoded PNG picture, either the caller's or
 * the built-in one. Each way first turns the page lengths into a pixel corner and height through
 * space_in_pixels, then scales its own coordinates to that height. The stroke tables are fixed, so
 * the same space gives the same shapes each time. Coordinates are tested for finiteness before
 * they are drawn, and a picture that cannot be decoded leaves the page as it was.
 */
#include "qw/signatures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include "qw/canvas.hpp"
#include "qw/png.hpp"

extern "C" const unsigned char qw_builtin_signature[];
extern "C" const unsigned char qw_builtin_signature_end[];

namespace qw {
namespace {

// The signature space in pixels.
struct Space {
    float left = 0;
    float top = 0;
    float height = 0;  // at least 1; a space of no, negative or not-a-number height counts as 1
};

// Lengths count 72000 to the inch, so 36000 at 96 pixels per inch is 48 pixels. fmax returns its
// other argument for a NaN, which is how such a height becomes 1.
Space space_in_pixels(Length left, Length top, Length bottom, float ppi) {
    const float h = static_cast<float>(bottom - top) / 72000.0f * ppi;
    return {static_cast<float>(left) / 72000.0f * ppi, static_cast<float>(top) / 72000.0f * ppi,
            std::fmax(h, 1.0f)};
}

struct Ink {
    double r, g, b, a;
};

// Takes 8-bit channels to cairo's range of 0 to 1; an alpha of 242 becomes about 0.95.
constexpr Ink ink(int r, int g, int b, int alpha) {
    return {r / 255.0, g / 255.0, b / 255.0, alpha / 255.0};
}

constexpr Ink drawn_start_0 = ink(187, 102, 75, 242);
constexpr Ink drawn_start_1 = ink(217, 119, 87, 204);
constexpr Ink drawn_lift_0 = ink(217, 119, 87, 140);
constexpr Ink drawn_lift_1 = ink(217, 119, 87, 89);
constexpr Ink drawn_touch_down = ink(174, 95, 70, 115);
constexpr Ink drawn_final_dot = ink(195, 107, 78, 204);
constexpr Ink sample_ink = ink(96, 66, 28, 240);

void set_ink(cairo_t* cr, Ink i) {
    cairo_set_source_rgba(cr, i.r, i.g, i.b, i.a);
}

bool finite(PenPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Fills the path with a pad gradient between the two points; where no gradient can be formed
// (ends equal or not finite) with its first colour.
void fill_with_gradient(cairo_t* cr, PenPoint from, PenPoint to, Ink stop0, Ink stop1) {
    if (finite(from) && finite(to) && !(from == to)) {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
        cairo_pattern_add_color_stop_rgba(gradient, 0, stop0.r, stop0.g, stop0.b, stop0.a);
        cairo_pattern_add_color_stop_rgba(gradient, 1, stop1.r, stop1.g, stop1.b, stop1.a);
        // Padding carries the end colours on past the two points, which lie on the stroke's centre
        // line while parts of its outline can reach beyond them.
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, gradient);
        // The context holds its own reference once the gradient is its source, so this gives up
        // just the one taken at creation.
        cairo_pattern_destroy(gradient);
    } else {
        set_ink(cr, stop0);
    }
    cairo_fill(cr);
}

void fill_circle(cairo_t* cr, PenPoint centre, float radius, Ink colour) {
    if (!finite(centre) || !std::isfinite(radius) || !(radius > 0)) return;
    // Without a fresh path, cairo_arc would join the circle to any current point with a straight
    // line.
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * M_PI);
    set_ink(cr, colour);
    cairo_fill(cr);
}

}  // namespace

// A name in seven strokes: an M, an i, an r and a rising tail.
const std::vector<PenStroke>& drawn_signature_strokes() {
    // Coordinates are in signature units with y growing downward. The first four strokes each
    // start where the one before ended, so their ends must be changed in pairs.
    static const std::vector<PenStroke> strokes = {
        {false, 0, -0.95f, 0.70f, -0.80f, -0.90f, 0.030f, 0.010f, 0.20f},
        {false, 0, -0.80f, -0.90f, -0.56f, 0.32f, -0.020f, 0.012f, 0.18f},
        {false, 0, -0.56f, 0.32f, -0.30f, -0.86f, 0.025f, 0.009f, 0.19f},
        {true, 0.86f, -0.30f, -0.86f, -0.14f, 0.76f, -0.040f, 0.013f, 0.21f},
        {false, 0, 0.12f, -0.05f, 0.17f, 0.70f, 0.020f, 0.008f, 0.16f},
        {false, 0, 0.32f, 0.70f, 0.47f, 0.04f, 0.050f, 0.011f, 0.17f},
        {false, 0, 0.42f, 0.88f, 0.98f, -0.22f, -0.060f, 0.014f, 0.18f},
    };
    return strokes;
}

// A name in ten broad-nib strokes: J, the run of "ulian", i, a, "nes", two dashes and two swashes.
const std::vector<SampleStroke>& sample_signature_strokes() {
    // The points are what the curve passes through, followed by the samples per segment and
    // whether the ends taper. More samples give a smoother ribbon and more quadrilaterals to fill.
    static const std::vector<SampleStroke> strokes = {
        {{{0.30f, -2.30f}, {0.42f, -1.00f}, {0.35f, 0.40f}, {-0.20f, 1.20f}}, 14, true},
        {{{-0.10f, -2.00f},
          {0.40f, -2.38f},
          {1.20f, -2.30f},
          {1.60f, -2.00f},
          {1.30f, -1.90f},
          {0.90f, -2.10f},
          {0.50f, -2.20f}},
         14,
         true},
        {{{1.00f, -0.90f},
          {1.05f, -0.05f},
          {1.35f, 0.05f},
          {1.55f, -0.95f},
          {1.60f, -0.05f},
          {1.85f, 0.05f},
          {2.10f, -2.10f},
          {2.20f, 0.00f},
          {2.55f, -0.90f},
          {2.70f, 0.05f},
          {3.10f, -0.95f},
          {3.45f, 0.05f}},
         14,
         true},
        {{{3.80f, -1.00f}, {3.85f, -0.50f}, {3.90f, 0.00f}, {4.00f, 0.05f}}, 14, false},
        {{{4.60f, -0.80f},
          {4.20f, -0.90f},
          {4.05f, -0.30f},
          {4.30f, 0.05f},
          {4.70f, -0.40f},
          {4.75f, -1.00f},
          {4.70f, -0.20f},
          {4.95f, 0.05f}},
         14,
         true},
        {{{5.00f, 0.05f},
          {5.10f, -0.95f},
          {5.25f, 0.00f},
          {5.45f, -0.95f},
          {5.60f, 0.05f},
          {5.80f, -0.40f},
          {6.05f, -0.90f},
          {5.85f, -0.30f},
          {6.10f, 0.05f},
          {6.45f, -0.85f},
          {6.25f, -0.55f},
          {6.60f, -0.20f},
          {6.45f, 0.05f},
          {6.93f, -0.30f}},
         14,
         true},
        {{{3.90f, -1.60f}, {4.05f, -1.70f}}, 4, false},
        {{{2.60f, -1.50f}, {3.10f, -1.60f}}, 4, false},
        {{{0.20f, 1.00f},
          {1.20f, 1.20f},
          {2.40f, 1.30f},
          {3.60f, 1.35f},
          {4.80f, 1.20f},
          {5.80f, 0.90f},
          {6.93f, 0.50f}},
         10,
         false},
        {{{1.00f, 1.30f},
          {2.00f, 1.10f},
          {3.00f, 1.00f},
          {4.00f, 1.05f},
          {5.00f, 1.10f},
          {6.00f, 1.00f},
          {6.70f, 0.80f}},
         10,
         false},
    };
    return strokes;
}

// Gives the point at t, from 0 to 1, along stroke k. The straight line from start to end is pushed
// sideways along its unit normal. The stroke index shifts the phase of the sines, so strokes
// tremble differently but each comes out the same on every draw.
PenPoint drawn_stroke_centre(const PenStroke& s, std::size_t k, float t) {
    const PenPoint v{s.end_x - s.start_x, s.end_y - s.start_y};
    // The floor avoids a division by zero when a stroke starts and ends at the same point.
    const float length = std::fmax(std::hypot(v.x, v.y), 0.001f);
    const PenPoint n{-v.y / length, v.x / length};
    const float kf = static_cast<float>(k);
    // A bow across the middle and the hand's tremor.
    const float off =
        4 * s.bow * t * (1 - t) +
        (std::sin(9 * t + 1.7f * kf) + 0.5f * std::sin(23 * t + 1.7f * 2.3f * kf)) * s.wobble;
    // The bow term is 0 at both ends and reaches the full bow at t = 0.5. With a bow of 0.03 and a
    // wobble of 0.01, the middle is pushed 0.03, give or take at most 0.015 of tremor.
    return {s.start_x + t * v.x + n.x * off, s.start_y + t * v.y + n.y * off};
}

// For a space 100 pixels high, one signature unit is 45 pixels and the origin lies 49.5 pixels
// right of and 50 below the corner. The lean moves a point at y = -0.9 right by 0.162 units, about
// 7.3 pixels.
void draw_drawn_signature(Frame& page, Length left, Length top, Length bottom,
                          float pixels_per_inch) {
    const Space space = space_in_pixels(left, top, bottom, pixels_per_inch);
    const float m = space.height;
    const float u = 0.45f * m;
    const float ox = space.left + 0.495f * m;
    const float oy = space.top + 0.5f * m;
    // The writing leans to the right.
    auto place = [&](PenPoint p) { return PenPoint{ox + (p.x - 0.18f * p.y) * u, oy + p.y * u}; };

    Canvas canvas(page);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    const std::vector<PenStroke>& strokes = drawn_signature_strokes();
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const PenStroke& s = strokes[k];
        const PenPoint v{s.end_x - s.start_x, s.end_y - s.start_y};
        const float length = std::fmax(std::hypot(v.x, v.y), 0.001f);
        // This must stay the same normal as in drawn_stroke_centre, so that the width is laid off
        // square to the stroke's straight line.
        const PenPoint n{-v.y / length, v.x / length};
        auto centre = [&](float t) { return drawn_stroke_centre(s, k, t); };
        // The stroke swells over its first 6 %, then thins toward its end.
        auto half_width = [&](float t) {
            // Half the stroke's width times three factors. At t = 0 this gives 0.275 of the width,
            // at t = 0.06 about 0.47, and at t = 1 just 0.015, where the last factor pinches the
            // tip.
            return 0.5f * s.width * (0.3f + 0.7f * std::pow(1 - t, 1.4f)) *
                   (0.55f + 0.45f * std::fmin(t / 0.06f, 1.0f)) * (1 - 0.9f * std::pow(t, 8.0f));
        };
        std::vector<std::pair<float, float>> ranges{{0.0f, 1.0f}};
        // A split stroke lifts the pen for 0.04 of its length: a gap of 0.86 inks 0 to 0.86 and
        // then 0.90 to 1. Widths still follow t over the whole stroke, so the second piece goes on
        // thinning and does not swell afresh.
        if (s.split) ranges = {{0.0f, s.gap}, {s.gap + 0.04f, 1.0f}};
        for (const auto& [a, b] : ranges) {
            std::array<PenPoint, 37> c{};
            std::array<float, 37> h{};
            for (int i = 0; i <= 36; ++i) {
                const float t = a + static_cast<float>(i) * (b - a) / 36;
                c[i] = centre(t);
                h[i] = half_width(t);
            }
            std::vector<PenPoint> outline;
            // Goes along one side from start to end and then back along the other, so the 74
            // points form one closed outline.
            for (int i = 0; i <= 36; ++i)
                outline.push_back(place({c[i].x + h[i] * n.x, c[i].y + h[i] * n.y}));
            for (int i = 36; i >= 0; --i)
                outline.push_back(place({c[i].x - h[i] * n.x, c[i].y - h[i] * n.y}));
            // One bad point drops this piece alone; the remaining pieces are still drawn.
            if (!std::all_of(outline.begin(), outline.end(), finite)) continue;
            cairo_new_path(cr);
            cairo_move_to(cr, outline[0].x, outline[0].y);
            for (std::size_t i = 1; i < outline.size(); ++i)
                cairo_line_to(cr, outline[i].x, outline[i].y);
            cairo_close_path(cr);
            // The exact comparison works because the first range starts at a literal 0; the piece
            // after a lift starts later and takes the paler colours.
            const bool from_start = a == 0;
            fill_with_gradient(cr, place(c[0]), place(c[36]),
                               from_start ? drawn_start_0 : drawn_lift_0,
                               from_start ? drawn_start_1 : drawn_lift_1);
        }
        // Where the pen touched down: the half width at t = 0.02.
        fill_circle(cr, place(centre(0.02f)), 0.5f * s.width * 0.7f * 0.98048f * u,
                    drawn_touch_down);
    }
    // The lean is already worked into this x: 0.3674 is 0.2 + 0.18 * 0.93, so the dot sits where
    // place would put the point (0.2, -0.93).
    fill_circle(cr, {ox + 0.3674f * u, oy - 0.93f * u}, 0.035f * u, drawn_final_dot);
}

// Runs a smooth curve through the given points, with c samples to each segment. A segment leaves
// out its end point, since the next one starts there, and the last point is added once at the
// close. Four points with c = 14 give 3 * 14 + 1 = 43 samples.
std::vector<PenPoint> catmull_rom_points(std::span<const PenPoint> p, std::size_t c) {
    if (p.empty()) return {};
    if (p.size() == 1) return {p[0]};
    // A count of 0 is raised to 1, which gives back the points themselves and keeps the division
    // by c valid.
    c = std::max<std::size_t>(c, 1);
    const std::size_t n = p.size();
    std::vector<PenPoint> out;
    out.reserve((n - 1) * c + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The first and last segments lack an outer neighbour, so the end point is used twice.
        const PenPoint a = p[i == 0 ? 0 : i - 1];
        const PenPoint b = p[i];
        const PenPoint cc = p[i + 1];
        const PenPoint d = p[std::min(i + 2, n - 1)];
        for (std::size_t k = 0; k < c; ++k) {
            const float w = static_cast<float>(k) / static_cast<float>(c);
            auto axis = [&](float av, float bv, float cv, float dv) {
                // At w = 0 this reduces to bv, so each given point lies on the curve; av and dv
                // shape only the bend in between.
                return 0.5f * (2 * bv + (cv - av) * w + (2 * av - 5 * bv + 4 * cv - dv) * w * w +
                               (3 * bv - av - 3 * cv + dv) * w * w * w);
            };
            out.push_back({axis(a.x, b.x, cc.x, d.x), axis(a.y, b.y, cc.y, d.y)});
        }
    }
    out.push_back(p[n - 1]);
    return out;
}

// Returns the two edges of the ribbon at sample i, half the local width to either side. The
// samples must not be empty, and nib must have length 1 for the widths below to hold.
std::pair<PenPoint, PenPoint> nib_edge_points(std::span<const PenPoint> p, PenPoint nib,
                                              bool tapered, std::size_t i) {
    const std::size_t n = p.size();
    const PenPoint next = p[std::min(i + 1, n - 1)];
    const PenPoint prev = p[i == 0 ? 0 : i - 1];
    PenPoint d{next.x - prev.x, next.y - prev.y};
    // Where the neighbours coincide, the direction becomes zero instead of dividing by zero, and
    // both edges fall on the sample itself.
    const float len = std::fmax(std::hypot(d.x, d.y), 0.0001f);
    d = {d.x / len, d.y / len};
    // Broad along the nib, thin across it.
    float w = 0.045f + 0.155f * std::fabs(d.x * nib.x + d.y * nib.y);
    if (tapered) {
        // Tapering opens from 0.35 to full width over the first 6 % of the samples and closes to
        // 0.3 over the last 8 %. A single sample counts as the start.
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        w *= (0.35f + 0.65f * std::fmin(t / 0.06f, 1.0f)) *
             (0.3f + 0.7f * std::fmin((1 - t) / 0.08f, 1.0f));
    }
    const PenPoint o{0.5f * w * -d.y, 0.5f * w * d.x};
    return {{p[i].x + o.x, p[i].y + o.y}, {p[i].x - o.x, p[i].y - o.y}};
}

// Lays one closed quadrilateral between each pair of neighbouring samples. Each begins on the edge
// points where the last one ended, so the ribbon has no gaps. The path is added to, not cleared,
// which lets the caller gather several strokes in it.
void nib_ribbon(Path& path, std::span<const PenPoint> samples, bool tapered) {
    if (samples.size() < 2) return;
    // cos 0.97 and sin 0.97.
    const PenPoint nib{0.5646425f, 0.8253356f};
    auto previous = nib_edge_points(samples, nib, tapered, 0);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto edges = nib_edge_points(samples, nib, tapered, i);
        path.move_to(previous.first.x, previous.first.y);
        path.line_to(edges.first.x, edges.first.y);
        path.line_to(edges.second.x, edges.second.y);
        path.line_to(previous.second.x, previous.second.y);
        path.close();
        previous = edges;
    }
}

void draw_sample_signature(Frame& page, Length left, Length top, Length bottom,
                           float pixels_per_inch) {
    const Space space = space_in_pixels(left, top, bottom, pixels_per_inch);
    // The sample runs from y = -2.4 to 1.4, a height of 3.8 units; a space 76 pixels high gives 20
    // pixels to the unit.
    const float s = space.height / 3.8f;
    Path path;
    for (const SampleStroke& stroke : sample_signature_strokes())
        nib_ribbon(path, catmull_rom_points(stroke.points, stroke.samples_per_segment),
                   stroke.tapered);
    if (path.empty()) return;
    // Sample y −2.4 falls on the top of the space and 1.4 on its bottom; the same lean as Drawn.
    const cairo_matrix_t placement{s, 0, -0.18 * s, s, space.left + 0.4 * s, space.top + 2.4 * s};
    // Checked before cairo_set_matrix, since an invalid matrix would put the context into a
    // lasting error state. The entry left out is the constant 0.
    for (double v : {placement.xx, placement.xy, placement.yy, placement.x0, placement.y0})
        if (!std::isfinite(v)) return;
    Canvas canvas(page);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    cairo_set_matrix(cr, &placement);
    // Cairo transforms points as they join the path, so the placement has to be set before this
    // and can be cleared straight after.
    append_path(cr, path);
    cairo_identity_matrix(cr);
    set_ink(cr, sample_ink);
    // Once, so that crossing strokes are not inked twice.
    cairo_fill(cr);
}

namespace {

// Draws the picture scaled to the space's height, and no wider than `width` pixels when given
// (at least one), with its top left at the space's corner.
void draw_scaled_picture(Frame& page, const Frame& picture, Length left, Length top, Length bottom,
                         float ppi, cairo_operator_t op, std::optional<float> width = {}) {
    const Space space = space_in_pixels(left, top, bottom, ppi);
    // A picture of no height makes the scale infinite, which the finiteness test below turns away.
    double s = space.height / static_cast<double>(picture.height());
    // The smaller scale serves both directions and keeps the proportions. A 400 by 200 picture in
    // a space 100 pixels high scales by 0.5; a width limit of 150 lowers that to 0.375, so it
    // comes out 150 by 75.
    if (width) s = std::fmin(s, std::fmax(*width, 1.0f) / static_cast<double>(picture.width()));
    if (!std::isfinite(space.left) || !std::isfinite(space.top) || !std::isfinite(s)) return;
    // Declared before the canvas, so it is destroyed after the canvas that paints from it.
    FrameSurface source(picture);
    if (!source.surface) return;
    Canvas canvas(page);
    if (!canvas.ok()) return;
    cairo_t* cr = canvas.cr();
    // Moving before scaling keeps the corner in page pixels; the other way round it would be
    // scaled too.
    cairo_translate(cr, space.left, space.top);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, source.surface, 0, 0);
    // The filter belongs to the source pattern, so it can be set only once the surface has become
    // the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
}

}  // namespace

// Decodes the PNG anew on each call and lays it over the page by its own alpha, bounded by the
// height and by the distance from left to right.
void draw_signature_picture(Frame& page, std::span<const unsigned char> png, Length left,
                            Length top, Length bottom, Length right, float pixels_per_inch) {
    const std::optional<Frame> picture = decode_png(png);
    if (!picture) return;
    const float width = static_cast<float>(right - left) / 72000.0f * pixels_per_inch;
    draw_scaled_picture(page, *picture, left, top, bottom, pixels_per_inch, CAIRO_OPERATOR_OVER,
                        width);
}

// Decodes the embedded picture on first use, with call_once holding back other threads until that
// is done. The frame is not freed, so the pointer stays good until exit. If the bytes do not
// decode, the result is null from then on.
const Frame* builtin_signature() {
    static std::once_flag once;
    static const Frame* decoded = nullptr;
    std::call_once(once, [] {
        const std::span<const unsigned char> bytes(
            qw_builtin_signature,
            static_cast<std::size_t>(qw_builtin_signature_end - qw_builtin_signature));
        if (std::optional<Frame> f = decode_png(bytes)) decoded = new Frame(std::move(*f));
    });
    return decoded;
}

// Multiplying lets the page show through: white in the picture leaves the paper as it is and
// darker parts darken it. No width is passed, so the height alone sets the scale.
void draw_builtin_signature(Frame& page, Length left, Length top, Length bottom,
                            float pixels_per_inch) {
    if (const Frame* picture = builtin_signature())
        draw_scaled_picture(page, *picture, left, top, bottom, pixels_per_inch,
                            CAIRO_OPERATOR_MULTIPLY);
}

}  // namespace qw
