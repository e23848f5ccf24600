// The folded letter: the page cut at two folds into three sections, the flaps' outsides with the
// name and the two halves of the seal, the letter folded with a whole, a broken or no seal, half
// open, its shadow and the dark backdrop behind it. Everything is computed here, once a letter.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "arrival_paint.hpp"
#include "qw/arrival.hpp"
#include "qw/canvas.hpp"
#include "qw/length.hpp"
#include "qw/ornament.hpp"

namespace qw {
namespace {

// Clamps to 0..255 and then drops the fraction, so 254.9 becomes 254. Callers that want the
// nearest value round before calling.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

Rgb times_rounded(Rgb c, float k) {
    return {channel(std::round(c.r * k)), channel(std::round(c.g * k)),
            channel(std::round(c.b * k))};
}

// Smoothstep on [0, 1].
float ease(float x) {
    // Flat at both ends, with 0.5 mapping to 0.5. It does not clamp, so callers bring x into [0,
    // 1] first.
    return x * x * (3 - 2 * x);
}

// The frame's pixels inside the rectangle from (x0, y0) to (x1, y1), which lies in the frame.
std::optional<Frame> copy_rect(const Frame& frame, std::int64_t x0, std::int64_t y0,
                               std::int64_t x1, std::int64_t y1) {
    // Needs x0 < x1 and y0 < y1: a negative difference would wrap to a huge unsigned size in these
    // casts.
    std::optional<Frame> copy =
        Frame::make(static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
    if (!copy) return std::nullopt;
    for (std::uint32_t y = 0; y < copy->height(); ++y) {
        const std::uint32_t* from = frame.row(static_cast<std::uint32_t>(y0) + y) + x0;
        std::copy(from, from + copy->width(), copy->row(y));
    }
    return copy;
}

// The part of the rectangle inside the frame, or none when they do not meet.
std::optional<Frame> clipped_copy(const Frame& frame, std::int64_t x, std::int64_t y,
                                  std::int64_t width, std::int64_t height, bool& met) {
    // The sums are 64-bit, so a rectangle reaching past the 32-bit range still clips correctly. A
    // frame 800 wide asked for x = -1 and width 803 yields columns 0 to 799.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + width, frame.width());
    const std::int64_t y1 = std::min<std::int64_t>(y + height, frame.height());
    // `met` separates the two reasons for an empty result: no overlap, for which build()
    // substitutes another picture, and a frame that could not be made, which it reports as an
    // error.
    met = x0 < x1 && y0 < y1;
    if (!met) return std::nullopt;
    return copy_rect(frame, x0, y0, x1, y1);
}

void draw_over_at(Frame& onto, const Frame& picture, double x, double y) {
    // A pure translation with the default nearest filter, so whole-number offsets copy pixels one
    // to one without blurring.
    draw_picture(onto, picture, cairo_matrix_t{1, 0, 0, 1, x, y});
}

bool blank(std::string_view text) {
    // An empty string counts as blank too, since the search then finds nothing.
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// The fade runs over 2 * pad from the picture's edge, so it starts outside the letter and ends
// about pad inside it. At distance pad from one side, and far from the others, ease(0.5) leaves
// half the peak opacity.
void paint_shadow(Frame& shadow, float pad) {
    const auto width = static_cast<float>(shadow.width());
    const auto height = static_cast<float>(shadow.height());
    for (std::uint32_t y = 0; y < shadow.height(); ++y) {
        // Measuring from pixel centres keeps the fade symmetric: the first and last rows are both
        // 0.5 from their edge.
        const float fy = static_cast<float>(y) + 0.5f;
        const float ey = std::clamp(std::min(fy, height - fy) / (2 * pad), 0.0f, 1.0f);
        std::uint32_t* row = shadow.row(y);
        for (std::uint32_t x = 0; x < shadow.width(); ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            const float ex = std::clamp(std::min(fx, width - fx) / (2 * pad), 0.0f, 1.0f);
            // Multiplying the two fades rounds the corners off. The peak is 127.5, stored as 127,
            // about half opaque.
            const float alpha = std::clamp(255 * 0.5f * ease(ex) * ease(ey), 0.0f, 255.0f);
            row[x] = Frame::pack({0, 0, 0, static_cast<std::uint8_t>(alpha)});
        }
    }
}

void paint_backdrop(Frame& backdrop, Rgb darker, Rgb background, float cx, float cy) {
    // Subtracting two bytes happens in int, so a mix towards a smaller value goes down instead of
    // wrapping.
    auto mix = [](std::uint8_t a, std::uint8_t b, float k) {
        return channel(std::round(a + (b - a) * k));
    };
    const Rgb inner{mix(darker.r, background.r, 0.12f), mix(darker.g, background.g, 0.12f),
                    mix(darker.b, background.b, 0.12f)};
    const Rgb outer{channel(std::trunc(darker.r * 0.8f)), channel(std::trunc(darker.g * 0.8f)),
                    channel(std::trunc(darker.b * 0.8f))};
    // The gradient ends at 55% of the diagonal: a 1600 by 1200 frame has a diagonal of 2000 and a
    // reach of 1100. Pixels further out keep the outer colour.
    const float reach = 0.55f * std::hypot(static_cast<float>(backdrop.width()),
                                           static_cast<float>(backdrop.height()));
    for (std::uint32_t y = 0; y < backdrop.height(); ++y) {
        // Stretching the vertical distance makes the glow an ellipse wider than it is tall; with a
        // reach of 1100 it ends about 917 pixels above the centre.
        const float dy = (static_cast<float>(y) - cy) * 1.2f;
        std::uint32_t* row = backdrop.row(y);
        for (std::uint32_t x = 0; x < backdrop.width(); ++x) {
            const float d =
                std::clamp(std::hypot(static_cast<float>(x) - cx, dy) / reach, 0.0f, 1.0f);
            const float k = ease(d);
            row[x] = Frame::opaque(
                {mix(inner.r, outer.r, k), mix(inner.g, outer.g, k), mix(inner.b, outer.b, k)});
        }
    }
}

}  // namespace

void draw_picture(Frame& onto, const Frame& picture, const cairo_matrix_t& placement,
                  double opacity, cairo_filter_t filter) {
    Canvas canvas(onto);
    FrameSurface source(picture);
    // On failure `onto` keeps its pixels and the caller gets no signal.
    if (!canvas.ok() || source.surface == nullptr) return;
    cairo_t* cr = canvas.cr();
    // The matrix must be set before the source, because cairo fixes a source pattern to the user
    // space in force when it is set. The filter comes after, as it belongs to the pattern that
    // setting the source creates.
    cairo_set_matrix(cr, &placement);
    cairo_set_source_surface(cr, source.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint_with_alpha(cr, opacity);
}

std::optional<Frame> cut_rows(const Frame& picture, std::uint32_t from, std::uint32_t to,
                              bool reversed) {
    // An empty or inverted range still yields a one-row frame, with nothing copied into it. Rows
    // asked for below the picture's end are likewise left as Frame::make gave them.
    const std::uint32_t rows = to > from ? to - from : 1;
    std::optional<Frame> cut = Frame::make(picture.width(), rows);
    if (!cut) return std::nullopt;
    for (std::uint32_t i = 0; i < rows && from + i < std::min(to, picture.height()); ++i) {
        const std::uint32_t* source = picture.row(from + i);
        // Reversed, rows 0, 1, 2 land in 2, 1, 0, so the row nearest the top fold comes first.
        std::copy(source, source + picture.width(), cut->row(reversed ? rows - 1 - i : i));
    }
    return cut;
}

std::optional<Frame> compose_folded_letter(const Frame& page, std::uint32_t fold_top,
                                           std::uint32_t fold_bottom, const Frame* top,
                                           const Frame& bottom) {
    // Starts from the page's middle section, lays the bottom flap over it, then the top flap if
    // there is one. Needs fold_top < fold_bottom <= page height, or the unsigned differences below
    // wrap.
    std::optional<Frame> folded = cut_rows(page, fold_top, fold_bottom, false);
    if (!folded) return std::nullopt;
    const std::uint32_t fh = fold_bottom - fold_top;
    const std::uint32_t bottom_rows = page.height() - fold_bottom;
    const std::uint32_t w = folded->width();
    for (std::uint32_t r = 0; r < fh; ++r) {
        std::uint32_t* row = folded->row(r);
        // The bottom flap is mirrored about the lower fold, so its row k shows at fh - k. With h =
        // 1000 and folds at 310 and 675, fh is 365 and the flap has 325 rows: row 1 shows at 364,
        // row 324 at 41, and rows 0 to 40 keep the page's middle.
        const std::uint32_t k = fh - r;
        if (k < bottom_rows && k < bottom.height())
            std::copy(bottom.row(k), bottom.row(k) + std::min(w, bottom.width()), row);
        if (top == nullptr) continue;
        // Two darkened rows just below the top flap's edge give it a contact shadow. This comes
        // before the flap is blended, so the part of the seal hanging over the edge is not
        // darkened.
        if (r == fold_top || r == fold_top + 1) {
            const float shade = r == fold_top ? 0.86f : 0.95f;
            for (std::uint32_t x = 0; x < w; ++x) {
                const Rgba p = Frame::unpack(row[x]);
                row[x] = Frame::pack(
                    {channel(p.r * shade), channel(p.g * shade), channel(p.b * shade), p.a});
            }
        }
        if (r >= top->height()) continue;
        const std::uint32_t* over = top->row(r);
        for (std::uint32_t x = 0; x < std::min(w, top->width()); ++x) {
            const Rgba s = Frame::unpack(over[x]);
            const Rgba d = Frame::unpack(row[x]);
            // Source-over with colours already multiplied by alpha: a destination of 200 under a
            // source of 50 at alpha 128 gives 200 * 127 / 255 + 50 = 149. The destination's alpha
            // is kept.
            auto blend = [&](std::uint8_t dc, std::uint8_t sc) {
                return static_cast<std::uint8_t>(std::min(dc * (255 - s.a) / 255 + sc, 255));
            };
            row[x] = Frame::pack({blend(d.r, s.r), blend(d.g, s.g), blend(d.b, s.b), d.a});
        }
    }
    return folded;
}

std::expected<LetterScene, std::string> LetterScene::build(GlyphCache& cache, const Frame& frame,
                                                           PageRect rect, Rgb paper, Rgb ink,
                                                           Rgb darker, Rgb background,
                                                           const std::optional<std::string>& name) {
    const std::int64_t x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    // Both the page and its wider margin rectangle must end within 32 bits; the sums are made in
    // 64 bits before the test.
    auto fits = [](std::int64_t v) {
        return v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max();
    };
    if (width <= 0 || height <= 0 || !fits(x + width) || !fits(y + height) ||
        !fits(x - 1 + width + 3) || !fits(y - 1 + height + 3))
        return std::unexpected("a page has a size");

    bool met = false;
    std::optional<Frame> page = clipped_copy(frame, x, y, width, height, met);
    // A page wholly off the frame is replaced by a fresh one of full size, so the scene can still
    // be built.
    if (!met)
        page = Frame::make(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!page) return std::unexpected("a size");
    bool margin_met = false;
    // One extra pixel on the left and top and two on the right and bottom, as far as the frame
    // reaches.
    std::optional<Frame> margin =
        clipped_copy(frame, x - 1, y - 1, width + 3, height + 3, margin_met);
    if (!margin_met) margin = page;
    if (!margin) return std::unexpected("a size");

    // Sizes come from the clipped page, which can be smaller than the rectangle asked for; all the
    // letter's parts below follow them.
    const std::uint32_t w = page->width(), h = page->height();
    // Two distinct folds inside the page need three rows.
    if (h < 3) return std::unexpected("a page has a size");
    // The clamps keep all three sections at least one row high. At h = 3 the folds are 1 and 2,
    // and the clamp's bounds meet at 2; a smaller h would put them out of order.
    const std::uint32_t fold_top =
        std::max(saturating_cast<std::uint32_t>(std::round(0.31f * static_cast<float>(h))), 1u);
    const std::uint32_t fold_bottom =
        std::clamp(saturating_cast<std::uint32_t>(std::round(0.675f * static_cast<float>(h))),
                   fold_top + 1, h - 1);

    const Rgb back_colour = times_rounded(paper, 0.97f);
    const std::optional<Frame> back =
        Frame::make(w, h, {back_colour.r, back_colour.g, back_colour.b, 255});
    if (!back) return std::unexpected("a size");
    // Top pieces are reversed and bottom ones are not, so in both row 0 is the one touching the
    // fold.
    std::optional<Frame> top_front = cut_rows(*page, 0, fold_top, true);
    std::optional<Frame> top_back = cut_rows(*back, 0, fold_top, true);
    std::optional<Frame> bottom_front = cut_rows(*page, fold_bottom, h, false);
    std::optional<Frame> bottom_back = cut_rows(*back, fold_bottom, h, false);
    if (!top_front || !top_back || !bottom_front || !bottom_back) return std::unexpected("a size");

    std::optional<std::pair<Length, Line>> line;
    if (name && !blank(*name)) line = layout_plain_text(*name);

    const float s = 0.13f * static_cast<float>(w);
    std::expected<Frame, std::string> seal_whole = draw_seal(cache, false, s);
    if (!seal_whole) return std::unexpected(seal_whole.error());
    std::expected<Frame, std::string> seal_broken = draw_seal(cache, true, s);
    if (!seal_broken) return std::unexpected(seal_broken.error());
    // Half the seal's width serves in both directions, placing the seal's centre on the top flap's
    // edge, which lies at row fold_top of the folded letter.
    const std::uint32_t hs = seal_whole->width() / 2;
    const float seal_x = std::round(static_cast<float>(w) / 2 - static_cast<float>(hs));
    const float seal_y = static_cast<float>(fold_top) - static_cast<float>(hs);

    // The top flap's outside, the name centred on it.
    std::optional<Frame> flap = Frame::make(w, fold_top + hs);
    if (!flap) return std::unexpected("a size");
    for (std::uint32_t r = 0; r < fold_top; ++r)
        std::copy(top_back->row(r), top_back->row(r) + w, flap->row(r));
    if (line) {
        const float z = line->second.runs.empty()
                            ? 17000.0f
                            : static_cast<float>(line->second.runs.front().size);
        // Scales the first run's size to 2.6% of the page height: at h = 1000 and size 17000 the
        // factor is 26 / 17000. The line's length uses the same factor when centred.
        const float scale = 0.026f * static_cast<float>(h) / z;
        const float left =
            static_cast<float>(w) / 2 - 0.5f * static_cast<float>(line->first) * scale;
        draw_line_at(cache, *flap, line->second, Colour::of(ink), left,
                     0.52f * static_cast<float>(fold_top), scale);
    }
    // The plain and whole-seal copies must be taken before the flap is moved into the broken one.
    Frame flap_plain = *flap;
    const Frame upper_whole = split_seal(*seal_whole, true, s);
    const Frame upper_broken = split_seal(*seal_broken, true, s);
    Frame flap_whole = *flap;
    draw_over_at(flap_whole, upper_whole, std::trunc(seal_x), std::trunc(seal_y));
    Frame flap_broken = std::move(*flap);
    draw_over_at(flap_broken, upper_broken, std::trunc(seal_x), std::trunc(seal_y));

    // The bottom flap's outside; the seal's lower part is seen upside down when it is folded up.
    const cairo_matrix_t turned{
        1, 0, 0, -1, seal_x, static_cast<double>(fold_bottom) - 2.0 * fold_top + hs + 1};
    Frame bottom_back_plain = *bottom_back;
    Frame bottom_whole = *bottom_back;
    draw_picture(bottom_whole, split_seal(*seal_whole, false, s), turned);
    Frame bottom_back_broken = std::move(*bottom_back);
    draw_picture(bottom_back_broken, split_seal(*seal_broken, false, s), turned);

    std::optional<Frame> folded_whole =
        compose_folded_letter(*page, fold_top, fold_bottom, &flap_whole, bottom_whole);
    std::optional<Frame> folded_broken =
        compose_folded_letter(*page, fold_top, fold_bottom, &flap_broken, bottom_back_broken);
    std::optional<Frame> folded_plain =
        compose_folded_letter(*page, fold_top, fold_bottom, &flap_plain, bottom_back_plain);
    // Without a top flap only the bottom one lies folded up, and no contact shadow is drawn.
    std::optional<Frame> half_open_broken =
        compose_folded_letter(*page, fold_top, fold_bottom, nullptr, bottom_back_broken);
    std::optional<Frame> half_open_plain =
        compose_folded_letter(*page, fold_top, fold_bottom, nullptr, bottom_back_plain);
    if (!folded_whole || !folded_broken || !folded_plain || !half_open_broken || !half_open_plain)
        return std::unexpected("a size");

    const std::uint32_t fw = folded_whole->width(), fh = fold_bottom - fold_top;
    // The margin is 5% of the letter's width but at least 4 pixels, which also keeps
    // paint_shadow's divisor above zero. A width of 1000 gives 50 on each side.
    const float pad = std::max(0.05f * static_cast<float>(fw), 4.0f);
    const auto p = saturating_cast<std::uint32_t>(pad);
    std::optional<Frame> shadow = Frame::make(fw + 2 * p, fh + 2 * p);
    if (!shadow) return std::unexpected("a size");
    paint_shadow(*shadow, pad);

    std::optional<Frame> backdrop = Frame::make(frame.width(), frame.height());
    if (!backdrop) return std::unexpected("a size");
    // The centre is the page's middle in frame coordinates, so the glow follows the letter and may
    // lie outside the frame.
    paint_backdrop(*backdrop, darker, background, static_cast<float>(x) + static_cast<float>(w) / 2,
                   static_cast<float>(y) + static_cast<float>(h) / 2);

    // Must be taken before seal_broken is moved into the scene. The qw:: is needed because the
    // member of the same name hides the function here.
    Frame top_piece = qw::seal_top_piece(*seal_broken, s);
    return LetterScene{
        .page = std::move(*page),
        .page_margin = std::move(*margin),
        .top_front = std::move(*top_front),
        .bottom_front = std::move(*bottom_front),
        .flap_plain = std::move(flap_plain),
        .flap_broken = std::move(flap_broken),
        .bottom_back_plain = std::move(bottom_back_plain),
        .bottom_back_broken = std::move(bottom_back_broken),
        .folded_whole = std::move(*folded_whole),
        .folded_broken = std::move(*folded_broken),
        .folded_plain = std::move(*folded_plain),
        .half_open_plain = std::move(*half_open_plain),
        .half_open_broken = std::move(*half_open_broken),
        .seal_whole = std::move(*seal_whole),
        .seal_broken = std::move(*seal_broken),
        .seal_top_piece = std::move(top_piece),
        .backdrop = std::move(*backdrop),
        .shadow = std::move(*shadow),
        .frame_width = frame.width(),
        .frame_height = frame.height(),
        .page_x = rect.x,
        .page_y = rect.y,
        .fold_top = fold_top,
        .fold_bottom = fold_bottom,
        .seal_x = seal_x,
        .seal_y = seal_y,
        .seal_size = s,
        .background = background,
        .seal_already_broken = false,
    };
}

Frame LetterScene::sealed_picture(const LetterScene& scene) {
    // A zero-sized frame is raised to one pixel each way.
    Frame picture = make_frame_or_fault(std::max(scene.frame_width, 1u),
                                        std::max(scene.frame_height, 1u), "a sealed letter");
    picture.fill({scene.background.r, scene.background.g, scene.background.b, 255});
    // Offset by fold_top, so the folded letter covers the place its middle section has on the open
    // page.
    draw_over_at(picture, scene.folded_whole, scene.page_x,
                 std::trunc(static_cast<float>(scene.page_y) + static_cast<float>(scene.fold_top)));
    return picture;
}

}  // namespace qw
