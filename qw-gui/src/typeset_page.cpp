#include "qw/typeset_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/page_raster.hpp"
#include "qw/signatures.hpp"

namespace qw {

bool PageImageKey::operator==(const PageImageKey& other) const {
    // Cheap fields first; the paragraphs are compared as one block of pointers last.
    return pages == other.pages && paragraphs.size() == other.paragraphs.size() &&
           page_index == other.page_index && resolution == other.resolution &&
           paper == other.paper && cropped == other.cropped && paragraphs == other.paragraphs;
}

std::vector<SharedParagraph> page_paragraph_ids(const Page& page, const PageLayout& layout) {
    std::vector<SharedParagraph> ids;
    for (const PlacedLine& placed : page.lines)
        if (placed.paragraph < layout.paragraphs.size())
            ids.push_back(layout.paragraphs[placed.paragraph]);
    return ids;
}

PageCutOrigin page_cut_origin(const App& app, std::size_t page_index) {
    const Preset& preset = app.preset();
    const std::uint64_t number = app.page_at(page_index)->number;
    // A page without a number counts by its index, index 0 being a right-hand page.
    const bool right_hand = number != 0 ? number % 2 == 1 : page_index % 2 == 0;
    const Length left = !preset.two_sided || right_hand ? preset.margin_inner : preset.margin_outer;
    const Length d = preset.width / 25;
    const Length spacing = line_spacing(preset.style(ParagraphKind::Body));
    const Length top = preset.margin_top;
    return {std::max<Length>(left - d, 0),
            std::max<Length>(std::min(top * 45 / 100, top - 2 * spacing), 0)};
}

std::string duration_text(std::chrono::nanoseconds duration) {
    const double ns = static_cast<double>(duration.count());
    if (ns >= 1e9) return fmt::format("{:.1f}s", ns / 1e9);
    if (ns >= 1e6) return fmt::format("{:.1f}ms", ns / 1e6);
    if (ns >= 1e3) return fmt::format("{:.1f}µs", ns / 1e3);
    return fmt::format("{:.1f}ns", ns);
}

namespace {

std::uint32_t to_pixels_u32(float value) {
    return saturating_cast<std::uint32_t>(value);
}

std::int64_t round_pixels(Length length, float ppi) {
    return saturating_cast<std::int32_t>(std::round(static_cast<float>(length) / 72000.0f * ppi));
}

// The rectangle cut out of the picture, clipped to it; none when nothing of it lies inside or
// its size is unusable.
std::optional<Frame> cut(const Frame& picture, std::int64_t x, std::int64_t y, std::uint32_t w,
                         std::uint32_t h) {
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    if (w == 0 || h == 0 || w > most || h > most || x + w > most || y + h > most)
        return std::nullopt;
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return std::nullopt;
    const auto cw = static_cast<std::uint32_t>(std::min<std::int64_t>(w, picture.width() - x));
    const auto ch = static_cast<std::uint32_t>(std::min<std::int64_t>(h, picture.height() - y));
    Frame out = make_frame_or_fault(cw, ch, "page has a size");
    for (std::uint32_t row = 0; row < ch; ++row) {
        const std::uint32_t* from = picture.row(static_cast<std::uint32_t>(y) + row) + x;
        std::copy(from, from + cw, out.row(row));
    }
    return out;
}

}  // namespace

void sign_and_tint_page(Frame& picture, const App& app, std::size_t page_index, const Theme& theme,
                        float ppi) {
    const Colour ink = Colour::of(theme.ink);
    const Colour paper = Colour::of(theme.paper);
    const std::optional<App::SignatureBox> space = app.signature_box(page_index);
    const SignatureMark& mark = app.signature_mark;
    using Kind = SignatureMark::Kind;
    if (space && mark.kind == Kind::Builtin) {
        // Multiplied onto the black-on-white page, so the tint recolours it with the type.
        draw_builtin_signature(picture, space->x, space->top, space->bottom, ppi);
        tint_page_image(picture, ink, paper);
    } else {
        tint_page_image(picture, ink, paper);
        // These keep their own colours whatever the theme.
        if (space && mark.kind == Kind::Drawn)
            draw_drawn_signature(picture, space->x, space->top, space->bottom, ppi);
        else if (space && mark.kind == Kind::Sample)
            draw_sample_signature(picture, space->x, space->top, space->bottom, ppi);
        else if (space && mark.kind == Kind::PictureFile)
            draw_signature_picture(picture, mark.picture, space->x, space->top, space->bottom, ppi);
    }
}

PageImageKey draw_typeset_page(const PageDrawContext& context, Painter& painter,
                               std::size_t page_index) {
    const App& app = context.app;
    const std::shared_ptr<const Page> page = app.page_at(page_index);

    PageImageKey key;
    key.paragraphs = page_paragraph_ids(*page, context.layout);
    key.paragraphs.erase(std::unique(key.paragraphs.begin(), key.paragraphs.end()),
                         key.paragraphs.end());
    key.pages = context.layout.pages;
    key.page_index = page_index;
    key.resolution = std::bit_cast<std::uint32_t>(context.pixels_per_inch);
    key.cropped = !context.full_page;
    key.paper = painter.theme.paper;
    for (const PageImage& image : painter.page_images)
        if (image.key == key) return key;

    const float ppi = context.pixels_per_inch;
    const auto started = monotonic_now();
    Frame picture = rasterize_page(painter.glyph_cache, context.layout, *page, ppi);
    ++painter.pages_drawn;
    if (std::getenv("QW_FRAME_TIMES"))
        std::fputs(fmt::format("page {} drawn in {}\n", page_index,
                               duration_text(monotonic_now() - started))
                       .c_str(),
                   stderr);

    sign_and_tint_page(picture, app, page_index, painter.theme, ppi);

    PageCutOrigin origin;
    if (!context.full_page) origin = page_cut_origin(app, page_index);
    if (std::optional<Frame> piece =
            cut(picture, round_pixels(origin.x0, ppi), round_pixels(origin.y0, ppi),
                to_pixels_u32(context.crop_width), to_pixels_u32(context.crop_height)))
        picture = std::move(*piece);

    painter.page_images.insert(painter.page_images.begin(), PageImage{key, std::move(picture)});
    return key;
}

}  // namespace qw
