// The wax seal: a red disc with a wavy rim, a soft shadow, a domed body lit from the upper left, a
// sunken inner disc with a raised ring, the monogram, a gleam and, when cracked, the crack with
// two branches. Painted twice per letter scene, never per frame.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qw/arrival.hpp"
#include "qw/canvas.hpp"
#include "qw/length.hpp"

namespace qw {
namespace {

constexpr Rgb light_wax{192, 58, 48};
constexpr Rgb wax{155, 28, 26};
constexpr Rgb dark_wax{92, 13, 12};
constexpr Rgb inner_light{168, 39, 34};
constexpr Rgb inner_dark{117, 19, 18};
constexpr Rgb crack_colour{36, 4, 3};
constexpr Rgb branch_colour{48, 6, 5};
constexpr Rgb shadow_colour{32, 16, 8};
constexpr Rgb gleam_colour{255, 240, 224};

void set_colour(cairo_t* cr, Rgb c, int alpha) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha / 255.0);
}

struct Stop {
    double at;
    Rgb colour;
};

// Fills the current path with a radial gradient about (x, y), colours past the last stop held.
bool fill_radial(cairo_t* cr, double x, double y, double radius, std::span<const Stop> stops) {
    cairo_pattern_t* gradient = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    const bool made = cairo_pattern_status(gradient) == CAIRO_STATUS_SUCCESS;
    if (made) {
        for (const Stop& stop : stops)
            cairo_pattern_add_color_stop_rgba(gradient, stop.at, stop.colour.r / 255.0,
                                              stop.colour.g / 255.0, stop.colour.b / 255.0, 1);
        // The inner disc depends on this: its gradient is centred 0.39r away from the disc's
        // centre, so the disc reaches 1.05r from there while the gradient ends at 0.95r.
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
    }
    cairo_pattern_destroy(gradient);
    // A cairo context keeps its first error, so one check after the fill also covers the calls
    // before it.
    return made && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Sets the whole stroke state, so nothing carries over from an earlier stroke. With miter limit 4,
// corners sharper than about 29 degrees are cut flat instead of growing a spike.
void set_stroke(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// An open polyline as a path; none when a point is not finite.
std::optional<Path> polyline(std::span<const PathPoint> points) {
    Path path;
    for (const PathPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        if (path.empty())
            path.move_to(p.x, p.y);
        else
            path.line_to(p.x, p.y);
    }
    return path;
}

bool fill_path(cairo_t* cr, const Path& path, double dx, double dy) {
    cairo_new_path(cr);
    append_path(cr, path, 1, 1, dx, dy);
    cairo_fill(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

bool stroke_path(cairo_t* cr, const Path& path, double dx, double dy) {
    cairo_new_path(cr);
    append_path(cr, path, 1, 1, dx, dy);
    cairo_stroke(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Clears every pixel whose centre lies on the wrong side of the crack line raised by `lift`
// pixels: above it stays when keep_upper, the rest otherwise.
Frame cut_at_crack(const Frame& seal, bool keep_upper, float s, float lift) {
    Frame cut = seal;
    // Centre and radius must match those in draw_seal, so s has to be the size the seal was drawn
    // with.
    const float c = static_cast<float>(seal.width()) * 0.5f;
    const float r = s / 2;
    for (std::uint32_t x = 0; x < cut.width(); ++x) {
        // One crack height serves the whole column, taken at the pixel's centre. Rows count
        // downwards, so subtracting the lift moves the cut up.
        const float line = crack_y(static_cast<float>(x) + 0.5f, c, r) - lift;
        for (std::uint32_t y = 0; y < cut.height(); ++y) {
            // A centre exactly on the line counts as below, so with equal lift the upper and lower
            // cuts share no pixel and miss none.
            const bool above = line > static_cast<float>(y) + 0.5f;
            if (above != keep_upper) cut.row(y)[x] = 0;
        }
    }
    return cut;
}

}  // namespace

// Interpolates linearly between neighbouring profile entries, with u from 0 to 1 spread over ten
// intervals. For u = 0.25, v is 2.5 and the result lies halfway between entries 2 and 3.
float crack_height(float u) {
    const float v = 10 * std::clamp(u, 0.0f, 1.0f);
    const auto i = static_cast<std::size_t>(std::floor(v));
    const float from = CRACK_PROFILE[i];
    // At u = 1 the index is already 10; the limit of 9 keeps this read on entry 10 as well.
    const float to = CRACK_PROFILE[std::min<std::size_t>(i, 9) + 1];
    return from + (to - from) * (v - static_cast<float>(i));
}

// Maps x from c - 1.1r to c + 1.1r onto u from 0 to 1, so x = c gives 0.5, and holds the end
// heights beyond that. The same c serves both axes because the seal's frame is square; r must not
// be zero.
float crack_y(float x, float c, float r) {
    const float u = std::clamp(((x - c) / r + 1.1f) / 2.2f, 0.0f, 1.0f);
    return c + r * crack_height(u);
}

// Adds a margin of 12 percent on both sides, rounded up to whole pixels, for the rim's bulges and
// the shadow, which reach past s / 2. For s = 90 the margin is 11 and the side 112.
std::uint32_t seal_side(float s) {
    const float margin = std::ceil(0.12f * s);
    return saturating_cast<std::uint32_t>(std::ceil(2 * margin + s));
}

// Walks the circle in 5 degree steps and varies the radius by three sine waves. Their amplitudes
// sum to 0.093, so rho stays within 9.3 percent of r * k, and their whole-number frequencies bring
// the last point back to the first. A k above 1 gives the larger shadow layers.
std::expected<Path, std::string> seal_outline(float centre, float r, float k) {
    Path path;
    for (int i = 0; i <= 72; ++i) {
        const double a = 2 * std::numbers::pi * i / 72;
        const double rho = static_cast<double>(r) * k *
                           (1 + 0.03 * std::sin(7 * a + 2.1) + 0.045 * std::sin(3 * a + 0.7) +
                            0.018 * std::sin(12 * a));
        const double x = centre + rho * std::cos(a);
        const double y = centre + rho * std::sin(a);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::unexpected("a seal");
        if (i == 0)
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    path.close();
    return path;
}

// Paints back to front into one frame and adds the cracks last, if asked for. A failure at a
// checked step returns a short text for the part concerned, and the half-painted frame is dropped.
std::expected<Frame, std::string> draw_seal(GlyphCache& cache, bool cracked, float s) {
    const std::uint32_t side = seal_side(s);
    std::optional<Frame> made = Frame::make(side, side);
    if (!made) return std::unexpected("a size");
    Frame seal = std::move(*made);
    const double c = side * 0.5;
    const double r = s / 2.0;
    const auto fc = static_cast<float>(c);
    const auto fr = static_cast<float>(r);

    const std::expected<Path, std::string> rim = seal_outline(fc, fr, 1);
    if (!rim) return std::unexpected(rim.error());
    {
        // The canvas lives only in this block, so it is gone before draw_text writes into the same
        // frame.
        Canvas canvas(seal);
        if (!canvas.ok()) return std::unexpected("a size");
        cairo_t* cr = canvas.cr();
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

        // Three soft layers of shadow, larger and fainter outside.
        constexpr std::array<std::pair<float, int>, 3> layers{
            {{1.1f, 13}, {1.06f, 20}, {1.03f, 31}}};
        // Just outside the rim the three layers overlap, and their alphas of 13, 20 and 31 combine
        // to about 23 percent opacity.
        for (const auto& [k, alpha] : layers) {
            const std::expected<Path, std::string> outline = seal_outline(fc, fr, k);
            if (!outline) return std::unexpected(outline.error());
            set_colour(cr, shadow_colour, alpha);
            if (!fill_path(cr, *outline, 0.015 * s, 0.03 * s)) return std::unexpected("a seal");
        }

        // The body, lit from the upper left.
        cairo_new_path(cr);
        append_path(cr, *rim, 1, 1, 0, 0);
        constexpr std::array<Stop, 3> body{{{0, light_wax}, {0.45, wax}, {1, dark_wax}}};
        if (!fill_radial(cr, c - 0.35 * r, c - 0.4 * r, 1.7 * r, body))
            return std::unexpected("a gradient");

        // The inner disc, lit from the lower right so that it looks pressed in.
        cairo_new_path(cr);
        cairo_arc(cr, c, c, 0.66 * r, 0, 2 * std::numbers::pi);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::unexpected("a ring");
        // Copied before the fill, because cairo_fill clears the current path and the ring strokes
        // need this circle again. Cairo reports a failed copy through its status, and the result
        // has to be destroyed in that case too.
        cairo_path_t* circle = cairo_copy_path(cr);
        const bool circle_made = circle->status == CAIRO_STATUS_SUCCESS;
        constexpr std::array<Stop, 3> inner{{{0, inner_light}, {0.6, wax}, {1, inner_dark}}};
        if (!circle_made || !fill_radial(cr, c + 0.25 * r, c + 0.3 * r, 0.95 * r, inner)) {
            cairo_path_destroy(circle);
            return std::unexpected(circle_made ? "a gradient" : "a ring");
        }

        // The raised ring: dark above left, light below right.
        set_stroke(cr, std::max(0.05 * r, 1.0));
        const std::array<std::tuple<Rgb, int, double, double>, 2> ring{
            {{dark_wax, 191, -0.015 * r, -0.02 * r}, {light_wax, 140, 0.02 * r, 0.03 * r}}};
        // A failure is noted instead of returned at once, so the circle is destroyed in one place
        // after the loop.
        bool ring_drawn = true;
        for (const auto& [colour, alpha, dx, dy] : ring) {
            cairo_save(cr);
            cairo_translate(cr, dx, dy);
            cairo_new_path(cr);
            cairo_append_path(cr, circle);
            set_colour(cr, colour, alpha);
            cairo_stroke(cr);
            cairo_restore(cr);
            ring_drawn = ring_drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        }
        cairo_path_destroy(circle);
        if (!ring_drawn) return std::unexpected("a ring");
    }

    // The monogram, pressed into the wax with a lit lower edge.
    constexpr FontKey italic{FontFamily::EbGaramond, false, true};
    const float size = 0.62f * fr;
    // This first drawing serves only to learn the text's width, which is needed to centre it.
    std::optional<Frame> scratch = Frame::make(1, 1);
    if (!scratch) return std::unexpected("a size");
    const float width = draw_text(cache, *scratch, "QW", italic, Colour::of(dark_wax), size, 0, 0);
    const float x0 = fc - width / 2;
    const float y0 = fc + 0.33f * size;
    // The light copy goes first, shifted right and down, so the dark copy covers it except along
    // its lower right edges.
    draw_text(cache, seal, "QW", italic, Colour::of(light_wax, 191 / 255.0f), size, x0 + 0.03f * fr,
              y0 + 0.04f * fr);
    draw_text(cache, seal, "QW", italic, Colour::of(dark_wax, 242 / 255.0f), size, x0, y0);

    {
        Canvas canvas(seal);
        if (!canvas.ok()) return std::unexpected("a size");
        cairo_t* cr = canvas.cr();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

        // The gleam: a flat ellipse turned 35 degrees counter-clockwise about its centre.
        cairo_save(cr);
        cairo_translate(cr, c - 0.47 * r, c - 0.67 * r);
        cairo_rotate(cr, -35 * std::numbers::pi / 180);
        cairo_scale(cr, 0.25 * r, 0.11 * r);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        set_colour(cr, gleam_colour, 56);
        cairo_fill(cr);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::unexpected("a gleam");
    }
    if (!cracked) return seal;

    // The points lie 0.1r apart and run past the wax on both sides; the mask further down removes
    // what sticks out.
    std::array<PathPoint, 23> line;
    for (std::size_t j = 0; j < line.size(); ++j) {
        const float x = fc - 1.1f * fr + static_cast<float>(j) * (2.2f * fr / 22);
        line[j] = {x, crack_y(x, fc, fr)};
    }
    const std::optional<Path> crack = polyline(line);
    if (!crack) return std::unexpected("a crack");
    // The branch points are fixed numbers, not taken from crack_y, so a change to the profile has
    // to be carried over to them by hand.
    const std::array<PathPoint, 3> left{{{c - 0.35 * r, c + 0.0475 * r},
                                         {c - 0.42 * r, c - 0.22 * r},
                                         {c - 0.36 * r, c - 0.4 * r}}};
    const std::array<PathPoint, 3> right{{{c + 0.3 * r, c + 0.0745454 * r},
                                          {c + 0.38 * r, c + 0.2 * r},
                                          {c + 0.31 * r, c + 0.36 * r}}};
    const std::optional<Path> left_branch = polyline(left);
    const std::optional<Path> right_branch = polyline(right);
    if (!left_branch || !right_branch) return std::unexpected("cracks");

    made = Frame::make(side, side);
    if (!made) return std::unexpected("a size");
    Frame cracks = std::move(*made);
    {
        Canvas canvas(cracks);
        if (!canvas.ok()) return std::unexpected("a size");
        cairo_t* cr = canvas.cr();
        set_stroke(cr, std::max(0.03 * r, 1.0));
        set_colour(cr, light_wax, 128);
        // Above the minimum widths the light edge is 0.03r wide and centred 0.05r lower, so on a
        // level stretch it starts at 0.035r, just where the lower half of the 0.07r dark stroke
        // ends.
        if (!stroke_path(cr, *crack, 0, 0.05 * r)) return std::unexpected("a crack");
        set_stroke(cr, std::max(0.07 * r, 1.5));
        set_colour(cr, crack_colour, 255);
        if (!stroke_path(cr, *crack, 0, 0)) return std::unexpected("a crack");
        set_stroke(cr, std::max(0.03 * r, 1.0));
        set_colour(cr, branch_colour, 204);
        if (!stroke_path(cr, *left_branch, 0, 0) || !stroke_path(cr, *right_branch, 0, 0))
            return std::unexpected("cracks");
    }
    // The cracks stay on the wax only.
    const std::span<const std::uint32_t> wax_words = seal.words();
    const std::span<std::uint32_t> crack_words = cracks.words();
    // Only pixels with alpha above 240 count as wax. The shadow alone reaches about 59, so cracks
    // over it are cleared. Both frames have the same side, so equal indexes mean equal pixels.
    for (std::size_t i = 0; i < std::min(wax_words.size(), crack_words.size()); ++i)
        if (Frame::alpha(wax_words[i]) <= 240) crack_words[i] = 0;
    {
        Canvas canvas(seal);
        FrameSurface source(cracks);
        if (!canvas.ok() || source.surface == nullptr) return std::unexpected("a size");
        cairo_t* cr = canvas.cr();
        cairo_set_source_surface(cr, source.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    }
    return seal;
}

Frame split_seal(const Frame& seal, bool keep_upper, float s) {
    return cut_at_crack(seal, keep_upper, s, 0);
}

Frame seal_top_piece(const Frame& cracked, float s) {
    return cut_at_crack(cracked, true, s, 0.06f * (s / 2));
}

}  // namespace qw
