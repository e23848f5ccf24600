#include "qw/stack.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qw/canvas.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/row_bands.hpp"

namespace qw {
namespace {

// One channel of the background mixed with one of the previous frame.
constexpr std::uint32_t mix_channel(std::uint32_t background, std::uint32_t previous,
                                    std::uint32_t weight) {
    return (background * (256 - weight) + previous * weight) >> 8;
}

// The rows [first, end) of the frame's background.
void fill_background_rows(const LetterStack& stack, Frame& frame, const Frame* previous,
                          std::uint32_t weight, std::size_t first, std::size_t end) {
    const Rgb bg = stack.background;
    const std::size_t width = frame.width();
    const std::span<std::uint32_t> to = frame.words().subspan(first * width, (end - first) * width);
    if (previous == nullptr || weight == 0 || previous->width() != frame.width() ||
        previous->height() != frame.height()) {
        std::fill(to.begin(), to.end(), Frame::pack({bg.r, bg.g, bg.b, 255}));
        return;
    }
    weight = std::min<std::uint32_t>(weight, 256);
    const std::span<const std::uint32_t> from = previous->words().subspan(first * width, to.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        const std::uint32_t p = from[i];
        to[i] = Frame::pack({static_cast<std::uint8_t>(mix_channel(bg.r, Frame::red(p), weight)),
                             static_cast<std::uint8_t>(mix_channel(bg.g, Frame::green(p), weight)),
                             static_cast<std::uint8_t>(mix_channel(bg.b, Frame::blue(p), weight)),
                             255});
    }
}

// The picture as an opaque source: the rasteriser reads its words and leaves their alpha.
struct OpaqueSource {
    explicit OpaqueSource(const Frame& picture) {
        // The rasteriser only reads a source surface; it never writes through this pointer.
        auto* data = const_cast<unsigned char*>(picture.bytes());
        surface = cairo_image_surface_create_for_data(
            data, CAIRO_FORMAT_RGB24, static_cast<int>(picture.width()),
            static_cast<int>(picture.height()), static_cast<int>(picture.stride_bytes()));
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
    ~OpaqueSource() {
        if (surface) cairo_surface_destroy(surface);
    }
    OpaqueSource(const OpaqueSource&) = delete;
    OpaqueSource& operator=(const OpaqueSource&) = delete;

    cairo_surface_t* surface = nullptr;
};

void draw_one(cairo_t* cr, const SheetTexture& texture, const SheetPlacement& placement) {
    const Frame& picture = *texture.picture;
    const double cx = double{placement.x} + double{texture.offset_x};
    const double cy = double{placement.y} + double{texture.offset_y};
    const double angle = double{placement.angle} * std::numbers::pi / 180.0;
    const double scale = placement.scale;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(angle) ||
        !std::isfinite(scale) || !(scale > 0))
        return;
    OpaqueSource source(picture);
    if (!source.surface) return;
    const double w = picture.width();
    const double h = picture.height();
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_set_source_surface(cr, source.surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

std::size_t SheetKeyHash::operator()(const SheetKey& key) const noexcept {
    Fnv1a h;
    for (std::uint64_t word : {key.group, key.index})
        for (int shift = 0; shift < 64; shift += 8)
            h.byte(static_cast<std::uint8_t>(word >> shift));
    return static_cast<std::size_t>(h.value());
}

LetterStack::LetterStack(const StackIdentity& identity_, float start_)
    : created(monotonic_now()), identity(identity_), start(start_) {}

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

void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight) {
    draw_sheets(stack, frame, placements, key_map, previous, weight,
                band_plan(BandWork::Stack, processor_count(), frame.height()));
}

void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 BandPlan plan) {
    // The ground is mixed in bands; the sheets go through the rasteriser whole, since a band's
    // own transform would round a few of their edge pixels differently.
    const std::size_t width = frame.width();
    const std::size_t height = frame.height();
    if (plan.threads == 0) {
        fill_background_rows(stack, frame, previous, weight, 0, height);
    } else {
        try {
            run_row_bands(frame.words(), plan.rows_per_band, width, height,
                          [&](std::size_t, std::size_t first, std::span<std::uint32_t> slice) {
                              fill_background_rows(stack, frame, previous, weight, first,
                                                   first + slice.size() / width);
                          });
        } catch (const BandFault& fault) {
            internal_fault(fault.what());
        }
    }
    if (placements.empty()) return;
    Canvas canvas(frame);
    if (!canvas.ok()) return;
    for (const SheetPlacement& placement : placements) {
        const SheetKey key = key_map ? key_map(placement.key) : placement.key;
        const auto found = stack.pictures.find(key);
        if (found == stack.pictures.end() || !found->second.picture) continue;
        draw_one(canvas.cr(), found->second, placement);
    }
}

}  // namespace qw
