/*
 * Builds the outlines of key symbols as paths for the caller to stroke, for type that need not
 * contain them. A lookup takes one character and gives its path within a cell starting at x = 0,
 * standing on the baseline with y growing downward, or nothing when the text is not a known
 * symbol. The erase key is two cells wide and so has two characters, both of which give the same
 * whole outline, placed relative to their own cell.
 */
#include "qw/key_symbols.hpp"

#include <array>
#include <cmath>

#include "qw/fault.hpp"

namespace qw {
namespace {

// Handles of a quarter circle drawn as a cubic curve.
constexpr float quarter_handle = 0.5523f;

// Three quarter circles round (x, y) from the point at `start` (0 right, 1 below, 2 left, 3
// above, y growing downward), turning the way `turn` (+1 or −1) says.
void loop(Path& path, float x, float y, float r, int start, int turn) {
    auto at = [&](int q) {
        const double a = q * M_PI / 2;
        return PathPoint{x + r * std::cos(a), y + r * std::sin(a)};
    };
    // The direction of travel at quarter q, reversed when `turn` is -1. Without that sign the
    // handles of a loop turning the other way would point backwards and the curve would buckle.
    auto tangent = [&](int q) {
        const double a = q * M_PI / 2;
        return PathPoint{-std::sin(a) * turn, std::cos(a) * turn};
    };
    const double k = quarter_handle * r;
    PathPoint p = at(start);
    path.move_to(p.x, p.y);
    for (int i = 0; i < 3; ++i) {
        // The quarter may run below 0 or above 3, which does no harm as sine and cosine repeat.
        // Start 1 with turn +1 goes below, left, above, right, leaving open the quarter between
        // right and below.
        const int from = start + i * turn;
        const int to = from + turn;
        const PathPoint a = at(from), ta = tangent(from), b = at(to), tb = tangent(to);
        path.curve_to(a.x + k * ta.x, a.y + k * ta.y, b.x - k * tb.x, b.y - k * tb.y, b.x, b.y);
    }
}

void polyline(Path& path, std::initializer_list<PathPoint> points) {
    bool first = true;
    for (const PathPoint& p : points) {
        if (first)
            path.move_to(p.x, p.y);
        else
            path.line_to(p.x, p.y);
        first = false;
    }
}

bool all_finite(const Path& path) {
    for (const PathPoint& p : path.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

}  // namespace

// Draws a box with a point on the left and a cross inside, centred near x = m and standing about
// the capitals' height above baseline b. All later measures derive from the snapped edges, so the
// point and the cross stay centred between them. At size 20 and b = 100, top is 88.75 and bottom
// 99.75 with a stroke of 1.5, so the outer edge of the top stroke falls on 88.
Path erase_key_path(float m, float b, float size) {
    const float h = 0.56f * size;
    const float t = 0.075f * size;
    const float hh = 0.475f * h;
    const float y0 = b - h / 2;
    // Edges snapped so that a stroke of width t covers whole pixels.
    const float top = std::round(y0 - hh - t / 2) + t / 2;
    const float bottom = std::round(y0 + hh - t / 2) + t / 2;
    const float yk = (top + bottom) / 2;
    const float k = bottom - top;
    const float length = 1.75f * k;
    const float x0 = m - length / 2 + 0.3f * t;
    const float xr = std::round(x0 + length - t / 2) + t / 2;
    const float x1 = x0 + 0.75f * (yk - top);

    Path path;
    polyline(path, {{x0, yk}, {x1, top}, {xr, top}, {xr, bottom}, {x1, bottom}});
    path.close();
    const float xc = (x1 + xr) / 2;
    // Half the width of the cross: half the smaller inner side of the box, less 1.3 strokes of
    // clearance. An inner height of 9.5 and a stroke of 1.5 give 4.75 - 1.95 = 2.8. The floor of
    // 1.5 keeps the cross from shrinking to nothing, or turning negative, in small type.
    const float c = std::fmax(std::fmin(xr - x1 - t, k - t) / 2 - 1.3f * t, 1.5f);
    polyline(path, {{xc - c, yk - c}, {xc + c, yk + c}});
    polyline(path, {{xc + c, yk - c}, {xc - c, yk + c}});
    // A NaN or infinite measure spreads into the points, so one check at the end covers all three
    // arguments.
    if (!all_finite(path)) internal_fault("a closed shape and a cross");
    return path;
}

std::optional<Path> key_symbol_path(std::string_view text, float w, float baseline, float size) {
    // Each symbol known here is three bytes long in UTF-8, so this turns away plain letters before
    // any comparison.
    if (text.size() != 3) return std::nullopt;
    const float d = 0.56f * size;
    const float e = d / 2;
    const float cx = w / 2;
    const float yc = baseline - e;
    const float top = yc - e;
    Path path;
    if (text == "\u2713") {
        polyline(path, {{cx - 0.42f * d, yc + 0.02f * d},
                        {cx - 0.12f * d, yc + 0.38f * d},
                        {cx + 0.46f * d, top}});
    } else if (text == "\u2318") {
        const float r = 0.2f * d;
        const float o = 0.3f * d;
        // Each loop leaves open the quarter that faces the middle and goes round away from it.
        loop(path, cx - o, yc - o, r, 1, +1);
        loop(path, cx + o, yc - o, r, 1, -1);
        loop(path, cx - o, yc + o, r, 3, -1);
        loop(path, cx + o, yc + o, r, 3, +1);
        // The bars run at o - r = 0.1 d from the middle, exactly where the open ends of the loops
        // lie. Changing r or o without s would part the bars from the loops.
        const float s = 0.1f * d;
        polyline(path, {{cx - s, yc - o}, {cx - s, yc + o}});
        polyline(path, {{cx + s, yc - o}, {cx + s, yc + o}});
        polyline(path, {{cx - o, yc - s}, {cx + o, yc - s}});
        polyline(path, {{cx - o, yc + s}, {cx + o, yc + s}});
    } else if (text == "\u21E7") {
        const float stem = 0.2025f * d;
        polyline(path, {{cx, top},
                        {cx + 0.45f * d, yc},
                        {cx + stem, yc},
                        {cx + stem, baseline},
                        {cx - stem, baseline},
                        {cx - stem, yc},
                        {cx - 0.45f * d, yc}});
        path.close();
    } else if (text == "\u2325") {
        const float a = 0.55f * d;
        polyline(
            path,
            {{cx - a, top}, {cx - 0.35f * a, top}, {cx + 0.35f * a, baseline}, {cx + a, baseline}});
        polyline(path, {{cx + 0.1f * a, top}, {cx + a, top}});
    } else if (text == "\u21A9" || text == "\u21B5") {
        // Both return characters share this shape: a stroke down from the top right, then left to
        // the arrowhead.
        const float y1 = yc + 0.35f * e;
        const float h = 0.55f * e;
        polyline(path, {{cx + e, top}, {cx + e, y1}, {cx - e, y1}});
        polyline(path, {{cx - e + h, y1 - h}, {cx - e, y1}, {cx - e + h, y1 + h}});
    } else if (text == "\u21E5") {
        const float a = 0.55f * d;
        const float x1 = cx + 0.7f * a;
        const float h = 0.55f * e;
        polyline(path, {{cx - a, yc}, {x1, yc}});
        polyline(path, {{x1 - h, yc - h}, {x1, yc}, {x1 - h, yc + h}});
        polyline(path, {{cx + a, yc - 0.7f * e}, {cx + a, yc + 0.7f * e}});
    } else if (text == "\uE101") {
        // The cell's width is passed as the middle, so the key is centred on the border between
        // its two cells and spills into the second.
        return erase_key_path(w, baseline, size);
    } else if (text == "\uE102") {
        path = erase_key_path(w, baseline, size);
        // Seen from the second cell the same key begins one cell further left, so each point moves
        // back by w.
        for (PathPoint& p : path.points) p.x -= w;
    } else {
        return std::nullopt;
    }
    return path;
}

}  // namespace qw
