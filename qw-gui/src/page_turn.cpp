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

std::uint8_t darkened(std::uint8_t v) {
    return static_cast<std::uint8_t>((v * 222u) >> 8);
}

void require_corners(const TurnPiece& piece) {
    if (piece.screen.size() < 3 || piece.source.size() < 3 || piece.shadow.size() < 3)
        throw std::logic_error("a turning strip has three corners");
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
    const auto W = static_cast<std::int32_t>(setup.width);
    const auto H = static_cast<std::int32_t>(setup.height);
    const Rgba paper = Frame::unpack(scene.paper);
    // Held here, since the frame's own words are written between the reads.
    const std::uint32_t* const front = setup.front.row(0) + setup.offset;
    const std::size_t front_stride = setup.front.width();
    const std::uint32_t* const back = setup.back ? setup.back->row(0) : nullptr;
    const std::size_t back_stride = setup.back ? setup.back->width() : 0;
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

    const auto [row_from, row_to] = polygon_rows(screen, band.first, band.end);
    for (std::int64_t j = row_from; j < row_to; ++j) {
        const auto span = polygon_span(screen, j, scene.x0, scene.x1);
        if (!span) continue;
        const float py = static_cast<float>(j) + 0.5f;
        const float first_x = static_cast<float>(span->first) + 0.5f;
        const float shade0 = shade_at(leaf_at(first_x, py));
        const float shade_step = shade_at(leaf_at(first_x + 1.0f, py)) - shade0;
        std::uint32_t* row =
            band.pixels.data() + (static_cast<std::size_t>(j) - band.first) * band.width;
        for (std::int64_t x = span->first; x < span->second; ++x) {
            const TurnPoint leaf = leaf_at(static_cast<float>(x) + 0.5f, py);
            const std::int32_t sx = std::clamp(saturating_cast<std::int32_t>(leaf.first), 0, W - 1);
            const std::int32_t sy =
                std::clamp(saturating_cast<std::int32_t>(leaf.second), 0, H - 1);
            const std::size_t line = static_cast<std::size_t>(sy);
            Rgba c;
            if (piece.facing >= 0) {
                c = Frame::unpack(front[line * front_stride + static_cast<std::size_t>(sx)]);
            } else if (back) {
                c = Frame::unpack(back[line * back_stride + static_cast<std::size_t>(W - 1 - sx)]);
            } else {
                // The leaf's own print seen through the paper.
                const Rgba f =
                    Frame::unpack(front[line * front_stride + static_cast<std::size_t>(sx)]);
                auto through = [](std::uint8_t print, std::uint8_t ground) {
                    return static_cast<std::uint8_t>((46u * print + 210u * ground) / 256u);
                };
                c = {through(f.r, paper.r), through(f.g, paper.g), through(f.b, paper.b), 255};
            }
            const float shade = shade0 + static_cast<float>(x - span->first) * shade_step;
            const auto k = static_cast<std::uint32_t>(
                std::clamp(saturating_cast<std::int32_t>(shade), 0, 256));
            auto lit = [k](std::uint8_t v) {
                return static_cast<std::uint8_t>(std::min(v * k / 256u, 255u));
            };
            row[x] = Frame::pack({lit(c.r), lit(c.g), lit(c.b), 255});
        }
    }
}

void page_turn_band(const PageTurnScene& scene, TurnBand band) {
    const auto mask_x = static_cast<std::int64_t>(scene.x0);
    const auto mask_end = static_cast<std::int64_t>(scene.x1);
    const std::size_t mask_width =
        mask_end > mask_x ? static_cast<std::size_t>(mask_end - mask_x) : 0;
    if (mask_width == 0 || band.end <= band.first) return;
    const std::size_t rows = band.end - band.first;

    // Overlapping shadows darken once.
    std::vector<std::uint8_t> mask(rows * mask_width, 0);
    for (const TurnPiece& piece : scene.pieces) {
        require_corners(piece);
        mark_polygon(piece.shadow, piece.shadow.size(), band.first, band.end, mask, mask_x,
                     mask_width, scene.x0, scene.x1);
    }
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint32_t* pixels = band.pixels.data() + row * band.width + mask_x;
        const std::uint8_t* marks = mask.data() + row * mask_width;
        for (std::size_t x = 0; x < mask_width; ++x) {
            if (!marks[x]) continue;
            const Rgba p = Frame::unpack(pixels[x]);
            pixels[x] = Frame::pack({darkened(p.r), darkened(p.g), darkened(p.b), p.a});
        }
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

void draw_page_turn(Frame& frame, const TurnSetup& setup, float t, std::size_t processors) {
    if (setup.width == 0 || setup.height == 0) return;
    const std::uint64_t leaf_end = std::uint64_t{setup.offset} + setup.width;
    if (leaf_end > setup.front.width() || setup.height > setup.front.height() ||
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

    const BandPlan plan = band_plan(BandWork::PageTurn, processors, frame.height());
    try {
        page_turn_bands(scene, frame.words(), plan.rows_per_band, frame.width(), frame.height());
    } catch (const BandFault& fault) {
        internal_fault(fault.what());
    }
}

}  // namespace qw
