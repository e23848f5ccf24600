#include "qw/stack.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

// Eight interior pixels at once where the processor can gather them.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QW_WIDE_LANES 1
#else
#define QW_WIDE_LANES 0
#endif

#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/length.hpp"

namespace qw {
namespace {

constexpr float glide_seconds = 0.55f;

// The cubic Hermite from `from` (leaving with m, the velocity over the whole ease) to `to`,
// at t of 0 … 1: the value and its rate per unit of t.
struct Hermite {
    float value;
    float slope;
};
Hermite hermite(float from, float m, float to, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {(2 * t3 - 3 * t2 + 1) * from + (t3 - 2 * t2 + t) * m + (3 * t2 - 2 * t3) * to,
            (6 * t2 - 6 * t) * from + (3 * t2 - 4 * t + 1) * m + (6 * t - 6 * t2) * to};
}

// The deck's tables: (dx, dy, angle) for the groups after the top sheet's, and for the depth of
// a sheet within its group.
constexpr std::array<std::array<float, 3>, 4> group_table{
    {{0, 0, 0}, {6, 5, -1.3f}, {-4, 9, 1.1f}, {3, 13, -0.6f}}};
constexpr std::array<std::array<float, 3>, 4> depth_table{
    {{0, 0, 0}, {6, -1, 0.45f}, {11, 0, -0.3f}, {15, -1, 0.25f}}};
// Where a sheet that is not shown waits, under the deck.
constexpr std::array<float, 3> hidden_offset{3, 13, -0.6f};
// The deepest sheet of a group that shows: every sheet below it lies exactly under it, so a long
// letter draws no more sheets than a short one.
constexpr std::size_t deepest_shown = depth_table.size() - 1;

// A float's bits as a key whose integer order is the floats' total order.
std::int32_t total_order_key(float f) {
    const auto i = std::bit_cast<std::int32_t>(f);
    return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}

float smooth(float x) {
    return x * x * (3 - 2 * x);
}

// A word's four bytes spread into the 16-bit lanes of a 64-bit word, so that one
// multiplication weighs every channel at once. (p × (256 − f) + q × f) stays below 65536 in each
// lane, so no lane spills into the next and every channel comes out exactly as worked alone.
inline std::uint64_t spread(std::uint32_t p) {
    return (p & 0x00ff00ffu) | std::uint64_t{p & 0xff00ff00u} << 24;
}
inline std::uint64_t mix_spread(std::uint64_t p, std::uint64_t q, std::uint64_t f) {
    return (p * (256 - f) + q * f) >> 8 & 0x00ff00ff00ff00ffu;
}
inline std::uint32_t gather(std::uint64_t v) {
    return (static_cast<std::uint32_t>(v) & 0x00ff00ffu) |
           (static_cast<std::uint32_t>(v >> 24) & 0xff00ff00u);
}

// (p × (256 − f) + q × f) >> 8 for each channel. Callers set the alpha themselves.
inline std::uint32_t mix_words(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    return gather(mix_spread(spread(p), spread(q), f));
}

// The bilinear mix of the texel pairs (p00, p10) above and (p01, p11) below.
inline std::uint32_t bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01,
                              std::uint32_t p11, std::uint32_t fx, std::uint32_t fy) {
    const std::uint64_t top = mix_spread(spread(p00), spread(p10), fx);
    const std::uint64_t bottom = mix_spread(spread(p01), spread(p11), fx);
    return gather(mix_spread(top, bottom, fy));
}

constexpr std::uint32_t opaque_alpha = 0xff000000u;

// The frame's ground: the background, or its mix with the previous frame.
struct Ground {
    std::uint32_t background = 0;
    // None for the flat background.
    const Frame* previous = nullptr;
    std::uint32_t weight = 0;
};

Ground ground_for(const LetterStack& stack, const Frame& frame, const Frame* previous,
                  std::uint32_t weight) {
    Ground g{Frame::opaque(stack.background)};
    if (previous != nullptr && weight != 0 && previous->width() == frame.width() &&
        previous->height() == frame.height()) {
        g.previous = previous;
        g.weight = std::min<std::uint32_t>(weight, 256);
    }
    return g;
}

// The columns [x0, x1) of row y, whose pixels start at `row_pixels`.
void fill_ground(const Ground& ground, std::uint32_t* row_pixels, std::uint32_t y, std::int32_t x0,
                 std::int32_t x1) {
    if (x0 >= x1) return;
    if (ground.previous == nullptr) {
        std::fill(row_pixels + x0, row_pixels + x1, ground.background);
        return;
    }
    const std::uint32_t* from = ground.previous->row(y);
    for (std::int32_t x = x0; x < x1; ++x)
        row_pixels[x] = mix_words(ground.background, from[x], ground.weight) | opaque_alpha;
}

// A coordinate in 16.16 fixed point; 64 bits carry the steps along a row without overflow.
std::int64_t fixed(float v) {
    return saturating_cast<std::int32_t>(v * 65536.0f);
}

// Where the centre of pixel (x, y) lies in the job's picture, in texels, in fixed point.
struct TexelPoint {
    std::int64_t tx;
    std::int64_t ty;
};
TexelPoint texel_point(const SheetJob& job, std::int32_t x, std::int32_t y) {
    const float w = static_cast<float>(job.picture->width());
    const float h = static_cast<float>(job.picture->height());
    const float dx = static_cast<float>(x) + 0.5f - job.cx;
    const float dy = static_cast<float>(y) + 0.5f - job.cy;
    return {fixed(w / 2 + job.a * dx + job.b * dy - 0.5f),
            fixed(h / 2 + job.c * dx + job.d * dy - 0.5f)};
}

std::int64_t clamp_index(std::int64_t i, std::int64_t last) {
    return std::clamp<std::int64_t>(i, 0, last);
}

// The bilinear sample at a fixed-point texel position.
inline std::uint32_t sample(const Frame& picture, std::int64_t tx, std::int64_t ty) {
    const std::int64_t last_x = picture.width() - 1;
    const std::int64_t last_y = picture.height() - 1;
    const std::int64_t ix = tx >> 16;
    const std::int64_t iy = ty >> 16;
    const std::int64_t x0 = clamp_index(ix, last_x);
    const std::int64_t x1 = clamp_index(ix + 1, last_x);
    const std::uint32_t* r0 = picture.row(static_cast<std::uint32_t>(clamp_index(iy, last_y)));
    const std::uint32_t* r1 = picture.row(static_cast<std::uint32_t>(clamp_index(iy + 1, last_y)));
    const auto fx = static_cast<std::uint32_t>((tx >> 8) & 255);
    const auto fy = static_cast<std::uint32_t>((ty >> 8) & 255);
    return bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
}

#if QW_WIDE_LANES
bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// The bilinear mix of eight pixels at once, two channels of a pixel to each 32 bits: in 16-bit
// lanes p × 256 + (q − p) × f wraps round to p × (256 − f) + q × f, which is below 65536, so
// every channel comes out exactly as the spread words give it.
__attribute__((target("avx2"), always_inline)) inline __m256i mix_lanes(__m256i p, __m256i q,
                                                                        __m256i f) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(p, 8), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), f)),
        8);
}

// `groups` runs of eight interior pixels from (tx, ty), each one's four texels inside the
// picture (so the positions and indices fit in 32 bits).
__attribute__((target("avx2"))) void interior_by_eights(const std::uint32_t* texels,
                                                        std::size_t stride, std::uint32_t* out,
                                                        std::size_t groups, std::int64_t tx,
                                                        std::int64_t ty, std::int64_t step_x,
                                                        std::int64_t step_y) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i along_x = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step_x)));
    const __m256i along_y = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step_y)));
    const __m256i row_words = _mm256_set1_epi32(static_cast<int>(stride));
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(opaque_alpha));
    const auto* base = reinterpret_cast<const int*>(texels);
    const auto* below = reinterpret_cast<const int*>(texels + stride);
    for (std::size_t g = 0; g < groups; ++g, out += 8, tx += 8 * step_x, ty += 8 * step_y) {
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(tx)), along_x);
        const __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(ty)), along_y);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), row_words),
                                            _mm256_srai_epi32(x, 16));
        const __m256i p00 = _mm256_i32gather_epi32(base, at, 4);
        const __m256i p10 = _mm256_i32gather_epi32(base + 1, at, 4);
        const __m256i p01 = _mm256_i32gather_epi32(below, at, 4);
        const __m256i p11 = _mm256_i32gather_epi32(below + 1, at, 4);
        // Each pixel's fractions in both halves of its 32 bits, then spread over the four
        // channels of the pixels that unpack into the low and the high halves.
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(x, 8), byte);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(y, 8), byte);
        const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
        const __m256i fy2 = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        const __m256i fx_lo = _mm256_unpacklo_epi32(fx2, fx2);
        const __m256i fx_hi = _mm256_unpackhi_epi32(fx2, fx2);
        const __m256i top_lo =
            mix_lanes(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero), fx_lo);
        const __m256i top_hi =
            mix_lanes(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero), fx_hi);
        const __m256i bottom_lo =
            mix_lanes(_mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero), fx_lo);
        const __m256i bottom_hi =
            mix_lanes(_mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero), fx_hi);
        const __m256i lo = mix_lanes(top_lo, bottom_lo, _mm256_unpacklo_epi32(fy2, fy2));
        const __m256i hi = mix_lanes(top_hi, bottom_hi, _mm256_unpackhi_epi32(fy2, fy2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha));
    }
}
#endif

// The interior of a row, where every sample lies inside the picture: replaced outright.
void draw_interior_span(const SheetJob& job, std::uint32_t* row_pixels, std::int32_t row,
                        std::int32_t x0, std::int32_t x1) {
    if (x0 >= x1) return;
    const Frame& picture = *job.picture;
    const std::int64_t step_x = fixed(job.a);
    const std::int64_t step_y = fixed(job.c);
    auto [tx, ty] = texel_point(job, x0, row);
    const std::int64_t steps = x1 - 1 - x0;
    // tx and ty move in a straight line along the span, so its two ends tell whether every
    // sample keeps its four texels inside the picture; then nothing needs clamping.
    const auto within = [steps](std::int64_t t, std::int64_t step, std::int64_t side) {
        const std::int64_t end = t + steps * step;
        return std::min(t, end) >= 0 && std::max(t, end) < (side - 1) << 16;
    };
    std::uint32_t* out = row_pixels + x0;
    std::uint32_t* const out_end = row_pixels + x1;
    if (!within(tx, step_x, picture.width()) || !within(ty, step_y, picture.height())) {
        // The interior's own clamping: an index below 0 is 0, and the next one lies after it.
        const std::uint32_t last_x = picture.width() - 1;
        const std::uint32_t last_y = picture.height() - 1;
        for (; out < out_end; ++out, tx += step_x, ty += step_y) {
            const auto ix =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(tx >> 16, 0, last_x));
            const auto iy =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(ty >> 16, 0, last_y));
            const std::uint32_t nx = std::min(ix + 1, last_x);
            const std::uint32_t* r0 = picture.row(iy);
            const std::uint32_t* r1 = picture.row(std::min(iy + 1, last_y));
            const auto fx = static_cast<std::uint32_t>((tx >> 8) & 255);
            const auto fy = static_cast<std::uint32_t>((ty >> 8) & 255);
            *out = bilinear(r0[ix], r0[nx], r1[ix], r1[nx], fx, fy) | opaque_alpha;
        }
        return;
    }
    const std::size_t stride = picture.width();
    const std::uint32_t* const texels = picture.words().data();
    if (step_x == 65536 && step_y == 0 && (tx & 0xff00) == 0 && (ty & 0xff00) == 0) {
        // Upright at full size on whole texels: the mix gives each texel itself.
        const std::uint32_t* from = texels + static_cast<std::size_t>(ty >> 16) * stride +
                                    static_cast<std::size_t>(tx >> 16);
        for (; out < out_end; ++out, ++from) *out = *from | opaque_alpha;
        return;
    }
#if QW_WIDE_LANES
    if (const auto groups = static_cast<std::size_t>(out_end - out) / 8; groups > 0 && has_avx2()) {
        interior_by_eights(texels, stride, out, groups, tx, ty, step_x, step_y);
        const auto done = static_cast<std::int64_t>(groups * 8);
        out += done;
        tx += done * step_x;
        ty += done * step_y;
    }
#endif
    for (; out < out_end; ++out, tx += step_x, ty += step_y) {
        const std::uint32_t* r0 = texels + static_cast<std::size_t>(ty >> 16) * stride +
                                  static_cast<std::size_t>(tx >> 16);
        const std::uint32_t* r1 = r0 + stride;
        const auto fx = static_cast<std::uint32_t>((tx >> 8) & 255);
        const auto fy = static_cast<std::uint32_t>((ty >> 8) & 255);
        *out = bilinear(r0[0], r0[1], r1[0], r1[1], fx, fy) | opaque_alpha;
    }
}

// The span along a row where lo ≤ v0 + step × x ≤ hi, as a range of real x.
struct Range {
    float lo;
    float hi;
};
Range solve_axis(float v0, float step, float lo, float hi) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (std::fabs(step) < 1e-6f) return lo <= v0 && v0 <= hi ? Range{-inf, inf} : Range{inf, -inf};
    const float a = (lo - v0) / step;
    const float b = (hi - v0) / step;
    return step > 0 ? Range{a, b} : Range{b, a};
}

}  // namespace

std::size_t SheetKeyHash::operator()(const SheetKey& key) const noexcept {
    Fnv1a h;
    for (std::uint64_t word : {key.group, key.index})
        for (int shift = 0; shift < 64; shift += 8)
            h.byte(static_cast<std::uint8_t>(word >> shift));
    return static_cast<std::size_t>(h.value());
}

Glide::Sample Glide::at(float time) const {
    const float t = std::clamp((time - start) / glide_seconds, 0.0f, 1.0f);
    // A time that is not a number counts as long after: the glide has arrived.
    if (!(t < 1)) return {to, 0};
    const Hermite h = hermite(from, glide_seconds * velocity, to, t);
    return {h.value, h.slope / glide_seconds};
}

void Glide::retarget(float time, float target) {
    const Sample now = at(time);
    from = now.value;
    velocity = now.velocity;
    to = target;
    start = time;
}

Glide3::Sample Glide3::at(float time) const {
    const float t = std::max(0.0f, (time - start) / duration);
    if (!(duration > 0) || !(t < 1)) return {to, {0, 0, 0}};
    Sample s;
    for (std::size_t i = 0; i < 3; ++i) {
        const Hermite h = hermite(from[i], duration * velocity[i], to[i], t);
        s.value[i] = h.value;
        s.velocity[i] = h.slope / duration;
    }
    return s;
}

LetterStack::LetterStack(const StackIdentity& identity_, float start)
    : created(monotonic_now()), identity(identity_), glide{start, 0, start, never_seconds} {}

float stack_seconds(const LetterStack& stack) {
    const auto elapsed =
        std::max(monotonic_now() - stack.created, std::chrono::steady_clock::duration::zero());
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

std::vector<SheetKey> flatten_groups(std::span<const std::uint64_t> group_sizes) {
    std::vector<SheetKey> keys;
    for (std::uint64_t g = 0; g < group_sizes.size(); ++g)
        for (std::uint64_t i = 0; i < group_sizes[g]; ++i) keys.push_back({g, i});
    return keys;
}

std::vector<DeckEntry> deck_layout(std::span<const std::uint64_t> group_sizes, std::uint64_t top,
                                   float base_x, float base_y) {
    const std::vector<SheetKey> keys = flatten_groups(group_sizes);
    const std::size_t n = keys.size();
    std::vector<DeckEntry> entries(n);
    if (n == 0) return entries;
    const std::size_t a = top % n;
    entries[a] = {true, base_x, base_y, 0, 1, true};
    std::size_t j = 0;
    std::size_t k = 0;
    for (std::size_t step = 1; step < n; ++step) {
        const std::size_t sheet = (a + step) % n;
        const std::size_t before = (a + step - 1) % n;
        if (keys[sheet].group == keys[before].group) {
            ++k;
        } else {
            if (j == 3) break;
            ++j;
            k = 0;
        }
        const std::array<float, 3>& g = group_table[j];
        const std::array<float, 3>& d = depth_table[std::min(k, deepest_shown)];
        entries[sheet] = {
            k <= deepest_shown, base_x + g[0] + d[0], base_y + g[1] + d[1], g[2] + d[2], 1, true};
    }
    return entries;
}

std::vector<SheetPlacement> animated_deck(const LetterStack& stack,
                                          std::span<const std::uint64_t> group_sizes,
                                          float position, float slide_width) {
    const std::vector<SheetKey> keys = flatten_groups(group_sizes);
    const std::uint64_t n = keys.size();
    if (n == 0) return {};
    const float f = std::floor(position);
    const auto whole = saturating_cast<std::int64_t>(f);
    // Taken round the deck, never negative.
    const std::uint64_t h = whole >= 0 ? static_cast<std::uint64_t>(whole) % n
                                       : n - 1 - static_cast<std::uint64_t>(-(whole + 1)) % n;
    const float t = position - f;
    const float base_x = stack.anchor_x;
    const float base_y = stack.anchor_y;
    const std::vector<DeckEntry> from = deck_layout(group_sizes, h, base_x, base_y);
    const std::vector<DeckEntry> to = deck_layout(group_sizes, (h + 1) % n, base_x, base_y);
    const DeckEntry hidden{false, base_x + hidden_offset[0], base_y + hidden_offset[1],
                           hidden_offset[2], 1};

    const float s = smooth(t);
    const float u = std::clamp(t / 0.45f, 0.0f, 1.0f);
    const float v = std::clamp((t - 0.55f) / 0.45f, 0.0f, 1.0f);
    const float fade_out = 1 - smooth(u);
    const float fade_in = smooth(v);
    const float lift = std::sin(std::numbers::pi_v<float> * t);

    struct Keyed {
        DeckRecord record;
        float order;
    };
    std::vector<Keyed> shown;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t depth = (k + n - h) % n;
        const DeckEntry& a = from[k];
        const DeckEntry& b = to[k];
        if (depth == 0 && n > 1 && t > 0) {
            const DeckEntry& p = a.placed ? a : hidden;
            const DeckEntry& q = b.placed ? b : hidden;
            const DeckRecord r{k,
                               p.x + (q.x - p.x) * s - 1.12f * slide_width * lift,
                               p.y + (q.y - p.y) * s - 14 * lift,
                               p.angle + (q.angle - p.angle) * s - 4 * lift,
                               1 + 0.03f * std::sin(2 * std::numbers::pi_v<float> * t),
                               fade_out};
            shown.push_back({r, t < 0.5f ? -1.0f : static_cast<float>(n)});
            continue;
        }
        const DeckEntry* p = nullptr;
        const DeckEntry* q = nullptr;
        if (a.shown) {
            p = &a;
            q = b.placed ? &b : &hidden;
        } else if (b.shown && t > 0) {
            p = a.placed ? &a : &hidden;
            q = &b;
        } else {
            continue;
        }
        const float weight = depth == 0 ? fade_out : depth == 1 ? fade_in : 0.0f;
        const DeckRecord r{k,
                           p->x + (q->x - p->x) * t,
                           p->y + (q->y - p->y) * t,
                           p->angle + (q->angle - p->angle) * t,
                           1,
                           weight};
        shown.push_back({r, static_cast<float>(depth) - t});
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Keyed& x, const Keyed& y) {
        return total_order_key(x.order) > total_order_key(y.order);
    });
    std::vector<DeckRecord> records;
    records.reserve(shown.size());
    for (const Keyed& k : shown) records.push_back(k.record);
    return placements_from_layout(records, keys);
}

std::vector<SheetPlacement> placements_from_layout(std::span<const DeckRecord> records,
                                                   std::span<const SheetKey> keys) {
    std::vector<SheetPlacement> placements;
    placements.reserve(records.size());
    for (const DeckRecord& r : records) {
        if (r.sheet >= keys.size()) continue;
        placements.push_back({keys[r.sheet], r.x, r.y, r.angle, r.scale, r.top_weight});
    }
    return placements;
}

std::vector<SheetKey> preload_order(std::span<const std::uint64_t> group_sizes,
                                    std::uint64_t current) {
    const std::vector<SheetKey> keys = flatten_groups(group_sizes);
    const std::uint64_t n = keys.size();
    std::vector<SheetKey> order;
    if (n == 0) return order;
    const std::uint64_t c = current % n;
    std::vector<std::uint64_t> near{(c + 1) % n, (c + n - 1 % n) % n, (c + 2 % n) % n,
                                    (c + 3 % n) % n};
    if (n > 2) near.push_back((c + n - 2) % n);
    std::vector<std::uint64_t> taken;
    for (const std::uint64_t i : near) {
        if (i == c || std::find(taken.begin(), taken.end(), i) != taken.end()) continue;
        taken.push_back(i);
        order.push_back(keys[i]);
    }
    return order;
}

std::vector<std::array<float, 3>> group_offsets(std::size_t n) {
    const std::size_t rows = std::min<std::size_t>(n, 3);
    return {group_table.begin() + 1, group_table.begin() + 1 + static_cast<std::ptrdiff_t>(rows)};
}

bool sheet_wanted(const LetterStack& stack, const SheetKey& key) {
    return !stack.pictures.contains(key) && !stack.blank_sheets.contains(key);
}

std::optional<SheetKey> first_sheet_without_picture(std::span<const SheetKey> keys,
                                                    const LetterStack& stack) {
    for (const SheetKey& key : keys)
        if (sheet_wanted(stack, key)) return key;
    return std::nullopt;
}

std::optional<SheetKey> first_ready_sheet_without_picture(std::span<const SheetKey> keys,
                                                          std::uint64_t limit,
                                                          const LetterStack& stack) {
    for (const SheetKey& key : keys)
        if (key.group <= limit && sheet_wanted(stack, key)) return key;
    return std::nullopt;
}

std::optional<TrimmedPicture> trim_picture(const Frame& picture) {
    const std::uint32_t w = picture.width();
    const std::uint32_t h = picture.height();
    if (w == 0 || h == 0) return std::nullopt;
    const std::uint32_t corner = picture.row(0)[0];
    std::uint32_t x0 = w;
    std::uint32_t x1 = 0;
    std::uint32_t y0 = h;
    std::uint32_t y1 = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t* row = picture.row(y);
        std::uint32_t first = 0;
        while (first < w && row[first] == corner) ++first;
        if (first == w) continue;
        std::uint32_t last = w - 1;
        while (row[last] == corner) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x0 == w) return std::nullopt;
    const std::uint32_t cw = x1 - x0 + 1;
    const std::uint32_t ch = y1 - y0 + 1;
    std::optional<Frame> cut = Frame::make(cw, ch);
    if (!cut) return std::nullopt;
    for (std::uint32_t y = 0; y < ch; ++y) std::copy_n(picture.row(y0 + y) + x0, cw, cut->row(y));
    return TrimmedPicture{std::move(*cut), cw, ch,
                          static_cast<float>(x0) + static_cast<float>(cw) / 2.0f,
                          static_cast<float>(y0) + static_cast<float>(ch) / 2.0f};
}

std::optional<SheetJob> sheet_job(const LetterStack& stack, const SheetPlacement& placement,
                                  const SheetKeyMap& key_map) {
    const SheetKey key = key_map ? key_map(placement.key) : placement.key;
    const auto found = stack.pictures.find(key);
    if (found == stack.pictures.end() || !found->second.picture) return std::nullopt;
    const SheetTexture& texture = found->second;
    const float theta = placement.angle * 0.017453292f;
    const float sin = std::sin(theta);
    const float cos = std::cos(theta);
    const float s = placement.scale;
    return SheetJob{texture.picture.get(),
                    cos / s,
                    sin / s,
                    -sin / s,
                    cos / s,
                    placement.x + texture.offset_x,
                    placement.y + texture.offset_y,
                    placement.angle,
                    placement.scale,
                    placement.top_weight};
}

std::vector<SheetJob> collect_sheet_jobs(std::span<const SheetPlacement> placements,
                                         const LetterStack& stack, const SheetKeyMap& key_map) {
    std::vector<SheetJob> jobs;
    jobs.reserve(placements.size());
    for (const SheetPlacement& placement : placements)
        if (std::optional<SheetJob> job = sheet_job(stack, placement, key_map))
            jobs.push_back(*job);
    return jobs;
}

ColumnSpan sheet_span(const SheetJob& job, std::int32_t row, float margin) {
    const float w = static_cast<float>(job.picture->width());
    const float h = static_cast<float>(job.picture->height());
    // tx and ty at column 0 of the row; each grows by a and c a column.
    const float dx = 0.5f - job.cx;
    const float dy = static_cast<float>(row) + 0.5f - job.cy;
    const float tx0 = w / 2 + job.a * dx + job.b * dy - 0.5f;
    const float ty0 = h / 2 + job.c * dx + job.d * dy - 0.5f;
    const Range x = solve_axis(tx0, job.a, margin, w - 1 - margin);
    const Range y = solve_axis(ty0, job.c, margin, h - 1 - margin);
    float lo = std::max(x.lo, y.lo);
    float hi = std::min(x.hi, y.hi);
    // A placement holding something that is not a number draws nothing.
    if (std::isnan(lo) || std::isnan(hi) || std::isnan(x.lo) || std::isnan(x.hi) ||
        std::isnan(y.lo) || std::isnan(y.hi))
        return {};
    constexpr float reach = 1000000.0f;
    lo = std::clamp(std::ceil(lo), -reach, reach);
    hi = std::clamp(std::floor(hi) + 1, -reach, reach);
    const auto start = static_cast<std::int32_t>(lo);
    const auto end = static_cast<std::int32_t>(hi);
    if (end <= start) return {};
    return {start, end};
}

void occluding_spans(std::vector<ColumnSpan>& spans, std::span<const SheetJob> jobs,
                     std::int32_t row) {
    for (const SheetJob& job : jobs) {
        const ColumnSpan span = sheet_span(job, row, occluding_margin);
        if (!span.empty()) spans.push_back(span);
    }
}

void draw_edge_span(const SheetJob& job, std::span<std::uint32_t> row_pixels, std::int32_t row,
                    std::int32_t x0, std::int32_t x1) {
    if (x0 >= x1) return;
    const Frame& picture = *job.picture;
    const std::int64_t w = std::int64_t{picture.width()} << 16;
    const std::int64_t h = std::int64_t{picture.height()} << 16;
    const std::int64_t step_x = fixed(job.a);
    const std::int64_t step_y = fixed(job.c);
    auto [tx, ty] = texel_point(job, x0, row);
    for (std::int32_t x = x0; x < x1; ++x, tx += step_x, ty += step_y) {
        const std::int64_t cover_x = std::min(w - tx, tx + 65536);
        const std::int64_t cover_y = std::min(h - ty, ty + 65536);
        if (cover_x <= 0 || cover_y <= 0) continue;
        const auto cover = static_cast<std::uint32_t>(
            (std::min<std::int64_t>(cover_x, 65536) * std::min<std::int64_t>(cover_y, 65536)) >>
            24);
        std::uint32_t& pixel = row_pixels[static_cast<std::size_t>(x)];
        pixel = mix_words(pixel, sample(picture, tx, ty), cover) | opaque_alpha;
    }
}

namespace {

// Whether two jobs cut every row into the same spans: the same picture size and the same map
// into it, bit for bit (the deepest sheets of a deck lie exactly on one another).
bool same_spans(const SheetJob& p, const SheetJob& q) {
    const auto bits = [](const SheetJob& j) {
        return std::array{j.picture->width(),
                          j.picture->height(),
                          std::bit_cast<std::uint32_t>(j.a),
                          std::bit_cast<std::uint32_t>(j.b),
                          std::bit_cast<std::uint32_t>(j.c),
                          std::bit_cast<std::uint32_t>(j.d),
                          std::bit_cast<std::uint32_t>(j.cx),
                          std::bit_cast<std::uint32_t>(j.cy)};
    };
    return bits(p) == bits(q);
}

// The columns one job may touch on a row, fill outright, and hide from the sheets under it.
struct RowSpans {
    ColumnSpan outer;
    ColumnSpan inner;
    ColumnSpan hides;
};

// Appends to `out` the sorted, separate spans `in` with `add` joined in.
void join_span(std::span<const ColumnSpan> in, ColumnSpan add, std::vector<ColumnSpan>& out) {
    std::size_t i = 0;
    for (; i < in.size() && in[i].end < add.start; ++i) out.push_back(in[i]);
    for (; i < in.size() && in[i].start <= add.end; ++i)
        add = {std::min(add.start, in[i].start), std::max(add.end, in[i].end)};
    out.push_back(add);
    for (; i < in.size(); ++i) out.push_back(in[i]);
}

// For each job on a row, what the jobs above it hide, joined into sorted, separate spans: job
// j's list, and list n (what they all hide). Made from the top job down, each list from the one
// above it.
class SpansAbove {
  public:
    explicit SpansAbove(std::size_t n) : begin_(n + 1), end_(n + 1) {
        // List j holds at most n − 1 − j spans, list n at most n: with the room set aside at
        // once the lists never move while the next is made from them.
        spans_.reserve(n * (n + 1) / 2 + 1);
    }

    void make(std::span<const RowSpans> rows) {
        const std::size_t n = rows.size();
        spans_.clear();
        begin_[n] = end_[n] = 0;
        if (n == 0) return;
        begin_[n - 1] = end_[n - 1] = 0;
        for (std::size_t j = n - 1; j-- > 0;) under(rows[j + 1].hides, j + 1, j);
        under(rows[0].hides, 0, n);
    }

    std::span<const ColumnSpan> operator[](std::size_t j) const {
        return {spans_.data() + begin_[j], end_[j] - begin_[j]};
    }

  private:
    // List j: list k with k's own span joined in.
    void under(ColumnSpan own, std::size_t k, std::size_t j) {
        begin_[j] = spans_.size();
        if (own.empty())
            for (std::size_t i = begin_[k]; i < end_[k]; ++i) spans_.push_back(spans_[i]);
        else
            join_span((*this)[k], own, spans_);
        end_[j] = spans_.size();
    }

    std::vector<ColumnSpan> spans_;
    std::vector<std::size_t> begin_;
    std::vector<std::size_t> end_;
};

// Draws one job on a row: every run of [x0, x1) outside the spans `hidden` that the sheets
// above hide, each in its border and interior parts.
void draw_visible(const SheetJob& job, std::span<std::uint32_t> row_pixels, std::int32_t row,
                  std::int32_t x0, std::int32_t x1, ColumnSpan inner,
                  std::span<const ColumnSpan> hidden) {
    const auto piece = [&](std::int32_t p0, std::int32_t p1) {
        const std::int32_t c0 = std::clamp(inner.start, p0, p1);
        const std::int32_t c1 = std::max(std::clamp(inner.end, p0, p1), c0);
        draw_edge_span(job, row_pixels, row, p0, c0);
        draw_interior_span(job, row_pixels.data(), row, c0, c1);
        draw_edge_span(job, row_pixels, row, c1, p1);
    };
    std::int32_t x = x0;
    for (const ColumnSpan& s : hidden) {
        if (s.end <= x) continue;
        if (s.start >= x1) break;
        if (s.start > x) piece(x, s.start);
        x = s.end;
        if (x >= x1) return;
    }
    if (x < x1) piece(x, x1);
}

// Draws the jobs into the rows [first_row, end_row), after laying the ground (when given) where
// no sheet hides it: what a sheet hides, the sheet replaces outright.
void paint_rows(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t first_row,
                std::uint32_t end_row, std::span<const SheetJob> jobs, const Ground* ground) {
    const auto frame_width = static_cast<std::int32_t>(width);
    const std::size_t n = jobs.size();
    std::vector<bool> as_before(n, false);
    for (std::size_t j = 1; j < n; ++j) as_before[j] = same_spans(jobs[j], jobs[j - 1]);
    std::vector<RowSpans> spans(n);
    SpansAbove hidden(n);
    for (std::uint32_t y = first_row; y < end_row; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        const std::span<std::uint32_t> row_pixels =
            pixels.subspan(std::size_t{y - first_row} * width, width);
        for (std::size_t j = 0; j < n; ++j) {
            if (as_before[j]) {
                spans[j] = spans[j - 1];
                continue;
            }
            spans[j] = {sheet_span(jobs[j], row, outer_margin),
                        sheet_span(jobs[j], row, interior_margin),
                        sheet_span(jobs[j], row, occluding_margin)};
        }
        hidden.make(spans);
        if (ground != nullptr) {
            std::int32_t x = 0;
            for (const ColumnSpan& s : hidden[n]) {
                fill_ground(*ground, row_pixels.data(), y, x, std::min(s.start, frame_width));
                x = std::max(x, std::min(s.end, frame_width));
            }
            fill_ground(*ground, row_pixels.data(), y, x, frame_width);
        }
        for (std::size_t j = 0; j < n; ++j) {
            const std::int32_t x0 = std::max(spans[j].outer.start, 0);
            const std::int32_t x1 = std::min(spans[j].outer.end, frame_width);
            if (x0 < x1) draw_visible(jobs[j], row_pixels, row, x0, x1, spans[j].inner, hidden[j]);
        }
    }
}

}  // namespace

void draw_sheet_rows(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t first_row,
                     std::uint32_t end_row, std::span<const SheetJob> jobs) {
    paint_rows(pixels, width, first_row, end_row, jobs, nullptr);
}

void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 std::size_t processors) {
    draw_sheets(stack, frame, placements, key_map, previous, weight,
                band_plan(BandWork::Stack, processors, frame.height()));
}

void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 BandPlan plan, const BandFinish& finish) {
    const std::vector<SheetJob> jobs = collect_sheet_jobs(placements, stack, key_map);
    const std::uint32_t width = frame.width();
    const std::uint32_t height = frame.height();
    const Ground ground = ground_for(stack, frame, previous, weight);
    if (plan.threads == 0) {
        paint_rows(frame.words(), width, 0, height, jobs, &ground);
        if (finish) finish(0, frame.words());
        return;
    }
    // Each band lays its own ground and draws its own rows, so no band waits on another.
    auto band = [&](std::size_t, std::size_t first, std::span<std::uint32_t> slice) {
        const std::size_t end = first + slice.size() / width;
        paint_rows(slice, width, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end),
                   jobs, &ground);
        if (finish) finish(first, slice);
    };
    try {
        run_row_bands(frame.words(), plan.rows_per_band, width, height, band);
    } catch (const BandFault& fault) {
        internal_fault(fault.what());
    }
}

}  // namespace qw
