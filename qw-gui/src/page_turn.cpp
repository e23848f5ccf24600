#include "qw/page_turn.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "qw/fault.hpp"
#include "qw/length.hpp"
#include "qw/row_bands.hpp"
#include "wide_loops.hpp"

namespace qw {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
// The roll is cut into this many flat slices.
constexpr int roll_slices = 48;
// Breaks and strips closer than this are one.
constexpr float least_strip = 0.001f;

float unit(float v) {
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

float smoothstep(float u) {
    return u * u * (3.0f - 2.0f * u);
}

std::int64_t rounded(float v) {
    return saturating_cast<std::int32_t>(std::round(v));
}

// Where the fold coordinate g lies on the curled leaf: along the fold normal and in height.
std::pair<float, float> profile(float g, float r) {
    if (g <= 0) return {g, 0.0f};
    if (g < pi * r) return {r * std::sin(g / r), r * (1.0f - std::cos(g / r))};
    return {pi * r - g, 2.0f * r};
}

// The depth component of the leaf's normal at g.
float normal_depth(float g, const TurnMotion& m) {
    if (g <= 0) return m.cos_swing;
    if (g < pi * m.radius)
        return std::cos(g / m.radius) * m.cos_swing -
               m.cos_tilt * std::sin(g / m.radius) * m.sin_swing;
    return -m.cos_swing;
}

// One Sutherland–Hodgman pass: keeps the part of the polygon with g ≥ bound (or ≤ it).
std::vector<TurnPoint> clip(const std::vector<TurnPoint>& polygon, const TurnMotion& m, float bound,
                            bool keep_above) {
    std::vector<TurnPoint> out;
    const std::size_t n = polygon.size();
    auto inside = [&](float g) { return keep_above ? g >= bound : g <= bound; };
    for (std::size_t i = 0; i < n; ++i) {
        const TurnPoint p = polygon[i];
        const TurnPoint q = polygon[(i + 1) % n];
        const float gp = m.fold_coordinate(p.first, p.second);
        const float gq = m.fold_coordinate(q.first, q.second);
        if (inside(gp)) out.push_back(p);
        if (inside(gp) != inside(gq)) {
            const float k = (bound - gp) / (gq - gp);
            out.emplace_back(p.first + (q.first - p.first) * k,
                             p.second + (q.second - p.second) * k);
        }
    }
    return out;
}

// The rows [first, end) of the band that a polygon spanning ys from lo to hi may cover.
std::pair<std::int64_t, std::int64_t> polygon_rows(std::span<const TurnPoint> polygon,
                                                   std::size_t first, std::size_t end) {
    float lo = polygon.front().second;
    float hi = lo;
    for (const TurnPoint& p : polygon) {
        lo = std::fmin(lo, p.second);
        hi = std::fmax(hi, p.second);
    }
    return {std::max(rounded(lo), static_cast<std::int64_t>(first)),
            std::min(rounded(hi), static_cast<std::int64_t>(end))};
}

// The pixels [start, end) of row j whose centres the polygon covers, within the columns.
std::optional<std::pair<std::int64_t, std::int64_t>> polygon_span(
    std::span<const TurnPoint> polygon, std::int64_t j, float x0, float x1) {
    const float centre = static_cast<float>(j) + 0.5f;
    bool crossed = false;
    float lo = 0;
    float hi = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TurnPoint p = polygon[i];
        const TurnPoint q = polygon[(i + 1) % n];
        if ((p.second <= centre) == (q.second <= centre)) continue;
        const float x = p.first + (centre - p.second) * (q.first - p.first) / (q.second - p.second);
        lo = crossed ? std::fmin(lo, x) : x;
        hi = crossed ? std::fmax(hi, x) : x;
        crossed = true;
    }
    if (!crossed) return std::nullopt;
    const std::int64_t start = rounded(std::fmin(std::fmax(lo, x0), x1));
    const std::int64_t end = rounded(std::fmin(std::fmax(hi, x0), x1));
    if (start >= end) return std::nullopt;
    return std::pair{start, end};
}

// Each marked pixel's red, green and blue become (value × 222) >> 8, alpha kept; red and blue
// worked side by side in one word, as in shade_into. Every pixel is written, the unmarked ones
// as they were, so that the loop has no choice inside.
QW_WIDE void darken_marked(std::uint32_t* pixels, const std::uint8_t* marks, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t p = pixels[x];
        const std::uint32_t dark = (p & 0xff000000u) |
                                   ((p & 0x00ff00ffu) * 222u >> 8 & 0x00ff00ffu) |
                                   ((p >> 8 & 0xffu) * 222u & 0x0000ff00u);
        pixels[x] = marks[x] ? dark : p;
    }
}

void require_corners(const TurnPiece& piece) {
    if (piece.screen.size() < 3 || piece.source.size() < 3 || piece.shadow.size() < 3)
        throw std::logic_error("a turning strip has three corners");
}

// The leaf's map for the pixels of one span of a row: a pixel's centre x, less s0x, times the
// first column plus the row's own share gives the leaf point, as paint_turn_piece works it.
struct SpanMap {
    float s0x = 0;
    float t0x = 0;
    float t0y = 0;
    float lxx = 0;
    float lyx = 0;
    float down_x = 0;  // the row's share: (y − s0y) × lxy and × lyy
    float down_y = 0;
    float last_x = 0;  // the leaf's last column and row
    float last_y = 0;
};

// Where in its picture each of the n pixels from column `first` reads: the leaf point truncated
// and held to the leaf (as clamping the saturated integer would, NaN giving 0), as a word index
// into a picture `stride` words wide, the column mirrored when asked (the leaf's back).
QW_WIDE void span_sources(const SpanMap& m, std::int32_t first, std::int32_t n, std::size_t stride,
                          bool mirrored, std::uint32_t* index) {
    const auto last = static_cast<std::uint32_t>(m.last_x);
    const auto words = static_cast<std::uint32_t>(stride);
    for (std::int32_t i = 0; i < n; ++i) {
        const float dx = static_cast<float>(first + i) + 0.5f - m.s0x;
        float lx = m.t0x + dx * m.lxx + m.down_x;
        float ly = m.t0y + dx * m.lyx + m.down_y;
        lx = lx > 0.0f ? lx : 0.0f;
        lx = lx < m.last_x ? lx : m.last_x;
        ly = ly > 0.0f ? ly : 0.0f;
        ly = ly < m.last_y ? ly : m.last_y;
        const auto sx = static_cast<std::uint32_t>(static_cast<std::int32_t>(lx));
        const auto sy = static_cast<std::uint32_t>(static_cast<std::int32_t>(ly));
        index[i] = sy * words + (mirrored ? last - sx : sx);
    }
}

QW_WIDE void gather_words(const std::uint32_t* picture, const std::uint32_t* index, std::int32_t n,
                          std::uint32_t* out) {
    for (std::int32_t i = 0; i < n; ++i) out[i] = picture[index[i]];
}

// The print seen through the paper: each channel (46 × print + 210 × paper) ÷ 256.
QW_WIDE void show_through(std::uint32_t* colours, std::int32_t n, std::uint32_t paper) {
    const std::uint32_t r = 210u * Frame::red(paper);
    const std::uint32_t g = 210u * Frame::green(paper);
    const std::uint32_t b = 210u * Frame::blue(paper);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t f = colours[i];
        colours[i] = (46u * Frame::red(f) + r) / 256u << 16 |
                     (46u * Frame::green(f) + g) / 256u << 8 | (46u * Frame::blue(f) + b) / 256u;
    }
}

// The colours shaded into the row, opaque: the shade stepped from shade0 along the span, held to
// 0 … 256 and truncated (NaN giving 0), each channel times it ÷ 256.
QW_WIDE void shade_into(const std::uint32_t* colours, std::int32_t n, float shade0, float step,
                        std::uint32_t* row) {
    for (std::int32_t i = 0; i < n; ++i) {
        float shade = shade0 + static_cast<float>(i) * step;
        shade = shade > 0.0f ? shade : 0.0f;
        shade = shade < 256.0f ? shade : 256.0f;
        const auto k = static_cast<std::uint32_t>(static_cast<std::int32_t>(shade));
        const std::uint32_t c = colours[i];
        // Red and blue side by side in one word: a channel times at most 256 keeps to its own
        // 16 bits.
        const std::uint32_t red_blue = (c & 0x00ff00ffu) * k >> 8 & 0x00ff00ffu;
        const std::uint32_t green = (c >> 8 & 0xffu) * k & 0x0000ff00u;
        row[i] = 0xff000000u | red_blue | green;
    }
}

}  // namespace

TurnMotion turn_motion(float W, float H, float t) {
    const float u0 = unit(t / 0.7f);
    const float u1 = unit((t - 0.1f) / 0.9f);
    // The fold line's tilt falls from 0.5 rad to 0 over the first 70 % of the turn; the swing
    // about the spine runs from 10 % to the end; the lift rises and is gone by 75 %.
    const float tilt = 0.5f * (1.0f - smoothstep(u0));
    const float swing = pi * smoothstep(u1);
    const float lift = 0.5f * W * std::sin(pi * std::fmin(t / 0.75f, 1.0f));
    TurnMotion m;
    m.width = W;
    m.height = H;
    m.cos_tilt = std::cos(tilt);
    m.sin_tilt = std::sin(tilt);
    // Capped so that the fold line stays inside the leaf.
    m.reach = std::fmin(lift, 0.9f * W * m.cos_tilt);
    m.radius = 0.12f * W;
    m.cos_swing = std::cos(swing);
    m.sin_swing = std::sin(swing);
    return m;
}

void curl_breakpoints(std::vector<float>& breaks, float radius, float reach) {
    for (int k = 0; k <= roll_slices; ++k)
        breaks.push_back(std::fmin(
            static_cast<float>(k) * pi * radius / static_cast<float>(roll_slices), reach));
}

std::vector<TurnVertex> turn_vertices(std::span<const TurnPoint> source, const TurnMotion& m,
                                      const TurnSetup& setup, const StripProfile& strip) {
    const float W = m.width;
    const float H = m.height;
    const float c = m.cos_tilt;
    const float s = m.sin_tilt;
    const float D = m.reach;
    std::vector<TurnVertex> out;
    out.reserve(source.size());
    for (const auto& [x, y] : source) {
        const float u = m.fold_coordinate(x, y) - strip.start;
        const float p = strip.position + strip.d_position * u;
        const float z = strip.lift + strip.d_lift * u;
        const float e = (y - H) * c - (x - W) * s;  // along the fold line
        // The curled point on the leaf's plane, then swung about the spine.
        const float xc = c * p + W - c * D - s * e;
        const float yc = s * p + e * c + H - D * s;
        out.push_back({m.cos_swing * (xc + setup.half_gap) - m.sin_swing * z + setup.fold,
                       yc + static_cast<float>(setup.top),
                       m.sin_swing * (xc + setup.half_gap) + m.cos_swing * z});
    }
    return out;
}

std::vector<TurnPiece> turn_pieces(const TurnSetup& setup, float t) {
    const auto W = static_cast<float>(setup.width);
    const auto H = static_cast<float>(setup.height);
    const TurnMotion m = turn_motion(W, H, t);
    const float D = m.reach;
    const float r = m.radius;

    std::vector<float> breaks{std::fmin(D - W * m.cos_tilt - H * m.sin_tilt, 0.0f)};
    if (D > 0) {
        curl_breakpoints(breaks, r, D);
        if (D > pi * r) breaks.push_back(D);
    } else {
        breaks.push_back(0.0f);
    }
    std::vector<float> kept{breaks.front()};
    for (std::size_t i = 1; i < breaks.size(); ++i)
        if (!(std::fabs(breaks[i] - kept.back()) < least_strip)) kept.push_back(breaks[i]);

    const std::vector<TurnPoint> leaf{{0.0f, 0.0f}, {W, 0.0f}, {W, H}, {0.0f, H}};
    std::vector<TurnPiece> pieces;
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        const float a = kept[i];
        const float b = kept[i + 1];
        if (!(b - a >= least_strip)) continue;
        std::vector<TurnPoint> source = clip(clip(leaf, m, a, true), m, b, false);
        if (source.size() < 3) continue;

        const auto [pa, za] = profile(a, r);
        const auto [pb, zb] = profile(b, r);
        const float dp = (pb - pa) / (b - a);
        const float dz = (zb - za) / (b - a);
        const float length = std::fmax(std::sqrt(dp * dp + dz * dz), 0.000001f);
        const std::vector<TurnVertex> moved = turn_vertices(source, m, setup, {a, pa, za, dp, dz});

        TurnPiece piece;
        float depth = 0;
        for (const TurnVertex& v : moved) {
            const float lifted = std::fmax(v.z, 0.0f);
            piece.screen.emplace_back(v.x, v.y);
            piece.shadow.emplace_back(v.x + 0.35f * lifted, v.y + 0.2f * lifted);
            depth += v.z;
        }
        piece.depth = depth / static_cast<float>(moved.size());
        piece.source = std::move(source);
        piece.start = a;
        piece.end = b;
        piece.shade_start = 0.8f + 0.2f * std::fabs(normal_depth(a, m));
        piece.shade_end = 0.8f + 0.2f * std::fabs(normal_depth(b, m));
        piece.facing = (dp * m.cos_swing - dz * m.cos_tilt * m.sin_swing) / length;
        pieces.push_back(std::move(piece));
    }
    // The total order of floats: -0 before +0, and a NaN sorts by its sign, so the order never
    // depends on how the sort compares.
    std::stable_sort(pieces.begin(), pieces.end(), [](const TurnPiece& x, const TurnPiece& y) {
        return std::strong_order(x.depth, y.depth) < 0;
    });
    return pieces;
}

void mark_polygon(std::span<const TurnPoint> polygon, std::size_t vertex_count, std::size_t first,
                  std::size_t end, std::span<std::uint8_t> mask, std::int64_t mask_x,
                  std::size_t mask_width, float x0, float x1) {
    polygon = polygon.first(std::min(vertex_count, polygon.size()));
    if (polygon.empty()) return;
    const auto [row_from, row_to] = polygon_rows(polygon, first, end);
    for (std::int64_t j = row_from; j < row_to; ++j) {
        const auto span = polygon_span(polygon, j, x0, x1);
        if (!span) continue;
        const std::size_t row = static_cast<std::size_t>(j) - first;
        std::fill(
            mask.begin() + static_cast<std::ptrdiff_t>(row * mask_width + (span->first - mask_x)),
            mask.begin() + static_cast<std::ptrdiff_t>(row * mask_width + (span->second - mask_x)),
            std::uint8_t{1});
    }
}

void paint_turn_piece(std::span<const TurnPoint> screen, const TurnPiece& piece,
                      const PageTurnScene& scene, TurnBand band) {
    // The affine map from the frame back onto the leaf, through the first three points.
    const auto [s0x, s0y] = screen[0];
    const float e1x = screen[1].first - s0x;
    const float e1y = screen[1].second - s0y;
    const float e2x = screen[2].first - s0x;
    const float e2y = screen[2].second - s0y;
    const float d = e1x * e2y - e1y * e2x;
    if (std::fabs(d) < 0.001f) return;  // seen edge-on
    const auto [t0x, t0y] = piece.source[0];
    const float u1x = piece.source[1].first - t0x;
    const float u1y = piece.source[1].second - t0y;
    const float u2x = piece.source[2].first - t0x;
    const float u2y = piece.source[2].second - t0y;
    // leaf = t0 + α (t1 − t0) + β (t2 − t0), with α and β the point's share of e1 and e2.
    const float ax = e2y / d, ay = -e2x / d;
    const float bx = -e1y / d, by = e1x / d;
    const float lxx = ax * u1x + bx * u2x, lxy = ay * u1x + by * u2x;
    const float lyx = ax * u1y + bx * u2y, lyy = ay * u1y + by * u2y;

    const TurnSetup& setup = scene.setup;
    const TurnMotion& m = scene.motion;
    // Held here, since the frame's own words are written between the reads.
    const bool facing = piece.facing >= 0;
    const bool from_front = facing || !setup.back;
    const Frame& picture = from_front ? setup.front : *setup.back;
    const std::uint32_t* const source = picture.row(0) + (from_front ? setup.offset : 0);
    const float range = piece.end - piece.start;
    const float shade_change = piece.shade_end - piece.shade_start;
    auto leaf_at = [&](float px, float py) {
        const float dx = px - s0x;
        const float dy = py - s0y;
        return TurnPoint{t0x + dx * lxx + dy * lxy, t0y + dx * lyx + dy * lyy};
    };
    auto shade_at = [&](TurnPoint leaf) {
        const float q = unit((m.fold_coordinate(leaf.first, leaf.second) - piece.start) / range);
        return 256.0f * (piece.shade_start + q * shade_change);
    };

    // Each span goes through plain arrays, a pass a step, so that the steps run on vectors;
    // every value is worked out as leaf_at works it, in the same order, so the pixels are the
    // same bits.
    SpanMap map{.s0x = s0x,
                .t0x = t0x,
                .t0y = t0y,
                .lxx = lxx,
                .lyx = lyx,
                .last_x = static_cast<float>(setup.width - 1),
                .last_y = static_cast<float>(setup.height - 1)};
    const auto columns = static_cast<std::size_t>(std::max(scene.x1 - scene.x0, 0.0f)) + 2;
    std::vector<std::uint32_t> index(columns);
    std::vector<std::uint32_t> colours(columns);

    const auto [row_from, row_to] = polygon_rows(screen, band.first, band.end);
    for (std::int64_t j = row_from; j < row_to; ++j) {
        const auto span = polygon_span(screen, j, scene.x0, scene.x1);
        if (!span) continue;
        const float py = static_cast<float>(j) + 0.5f;
        const float first_x = static_cast<float>(span->first) + 0.5f;
        const float shade0 = shade_at(leaf_at(first_x, py));
        const float shade_step = shade_at(leaf_at(first_x + 1.0f, py)) - shade0;
        const float dy = py - s0y;
        map.down_x = dy * lxy;
        map.down_y = dy * lyy;
        const auto first = static_cast<std::int32_t>(span->first);
        const auto n = static_cast<std::int32_t>(
            std::min<std::int64_t>(span->second - span->first, static_cast<std::int64_t>(columns)));
        span_sources(map, first, n, picture.width(), !from_front, index.data());
        gather_words(source, index.data(), n, colours.data());
        if (!facing && from_front) show_through(colours.data(), n, scene.paper);
        std::uint32_t* row =
            band.pixels.data() + (static_cast<std::size_t>(j) - band.first) * band.width;
        shade_into(colours.data(), n, shade0, shade_step, row + first);
    }
}

void page_turn_band(const PageTurnScene& scene, TurnBand band) {
    const auto mask_x = static_cast<std::int64_t>(scene.x0);
    const auto mask_end = static_cast<std::int64_t>(scene.x1);
    const std::size_t mask_width =
        mask_end > mask_x ? static_cast<std::size_t>(mask_end - mask_x) : 0;
    if (mask_width == 0 || band.end <= band.first) return;
    const std::size_t rows = band.end - band.first;

    // Overlapping shadows darken once. Only the rows and columns the shadows' outlines reach
    // are gone through again for the marks.
    std::vector<std::uint8_t> mask(rows * mask_width, 0);
    std::int64_t top = static_cast<std::int64_t>(band.end);
    std::int64_t bottom = static_cast<std::int64_t>(band.first);
    float left = scene.x1;
    float right = scene.x0;
    for (const TurnPiece& piece : scene.pieces) {
        require_corners(piece);
        mark_polygon(piece.shadow, piece.shadow.size(), band.first, band.end, mask, mask_x,
                     mask_width, scene.x0, scene.x1);
        const auto [from, to] = polygon_rows(piece.shadow, band.first, band.end);
        top = std::min(top, from);
        bottom = std::max(bottom, to);
        for (const TurnPoint& p : piece.shadow) {
            left = std::fmin(left, p.first);
            right = std::fmax(right, p.first);
        }
    }
    // Whole columns around the outlines: a span's ends are rounded from crossings inside them.
    const auto column_from =
        std::clamp<std::int64_t>(saturating_cast<std::int32_t>(std::floor(left)) - 1 - mask_x, 0,
                                 static_cast<std::int64_t>(mask_width));
    const auto column_to =
        std::clamp<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(right)) + 1 - mask_x,
                                 column_from, static_cast<std::int64_t>(mask_width));
    for (std::int64_t j = top; j < bottom; ++j) {
        const std::size_t row = static_cast<std::size_t>(j) - band.first;
        darken_marked(band.pixels.data() + row * band.width + mask_x + column_from,
                      mask.data() + row * mask_width + column_from,
                      static_cast<std::size_t>(column_to - column_from));
    }
    for (const TurnPiece& piece : scene.pieces) paint_turn_piece(piece.screen, piece, scene, band);
}

void page_turn_bands(const PageTurnScene& scene, std::span<std::uint32_t> pixels,
                     std::size_t rows_per_band, std::uint32_t width, std::uint32_t height) {
    run_row_bands(
        pixels, rows_per_band, width, height,
        [&](std::size_t, std::size_t first, std::span<std::uint32_t> slice) {
            page_turn_band(scene, TurnBand{slice, first, first + slice.size() / width, width});
        });
}

void draw_page_turn(Frame& frame, const TurnSetup& setup, float t) {
    draw_page_turn(frame, setup, t, processor_count());
}

PageTurnScene page_turn_scene(const Frame& frame, const TurnSetup& setup, float t) {
    const std::uint64_t leaf_end = std::uint64_t{setup.offset} + setup.width;
    if (setup.width == 0 || setup.height == 0 || leaf_end > setup.front.width() ||
        setup.height > setup.front.height() ||
        std::uint64_t{setup.offset} + 1 >= setup.front.width() ||
        (setup.back && (setup.back->width() < setup.width || setup.back->height() < setup.height)))
        internal_fault("a turning leaf lies inside its pictures");

    PageTurnScene scene{setup};
    scene.motion =
        turn_motion(static_cast<float>(setup.width), static_cast<float>(setup.height), t);
    scene.x0 = static_cast<float>(std::max(setup.left, 0));
    scene.x1 = static_cast<float>(std::min<std::int64_t>(setup.right, frame.width()));
    scene.paper = setup.front.row(0)[setup.offset + 1];
    scene.pieces = turn_pieces(setup, t);
    return scene;
}

void draw_page_turn(Frame& frame, const TurnSetup& setup, float t, std::size_t processors) {
    if (setup.width == 0 || setup.height == 0) return;
    const PageTurnScene scene = page_turn_scene(frame, setup, t);
    const BandPlan plan = band_plan(BandWork::PageTurn, processors, frame.height());
    try {
        page_turn_bands(scene, frame.words(), plan.rows_per_band, frame.width(), frame.height());
    } catch (const BandFault& fault) {
        internal_fault(fault.what());
    }
}

}  // namespace qw
