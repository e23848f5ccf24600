/*
 * Makes the pictures of typeset pages and keeps them in the painter, so that a page is drawn once
 * for a given key. A key is built from the layout's pages, the page's paragraphs, the resolution,
 * the crop flag and the paper colour. A job gathers what a drawing needs, so that it can run on
 * another thread without touching the App; the thread leaves its picture in a shared slot. Both
 * entry points collect finished slots before they look for a picture, and hence must be called
 * from the thread that owns the painter.
 */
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
#include "qw/typesetter.hpp"

namespace qw {

bool PageImageKey::operator==(const PageImageKey& other) const {
    // Cheap fields first; the paragraphs are compared as one block of pointers last.
    return pages == other.pages && paragraphs.size() == other.paragraphs.size() &&
           page_index == other.page_index && resolution == other.resolution &&
           paper == other.paper && cropped == other.cropped && paragraphs == other.paragraphs;
}

// Gives one entry per placed line, so a paragraph of five lines appears five times in a row. Lines
// whose paragraph number is outside the layout are passed over.
std::vector<SharedParagraph> page_paragraph_ids(const Page& page, const PageLayout& layout) {
    std::vector<SharedParagraph> ids;
    for (const PlacedLine& placed : page.lines)
        if (placed.paragraph < layout.paragraphs.size())
            ids.push_back(layout.paragraphs[placed.paragraph]);
    return ids;
}

// The corner of the cut in Length units, measured from the page's top left. It lies a twenty-fifth
// of the page width left of the text, and above it by the smaller of two heights: with a top
// margin of 72000 and a line spacing of 14000, 45 % gives 32400 and the margin less two lines
// gives 44000, so 32400 is taken. Neither value goes below 0, so narrow margins start the cut at
// the paper's edge.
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

// There are 72000 Length units to the inch, so 36000 at 150 pixels per inch is 75 pixels.
std::int64_t round_pixels(Length length, float ppi) {
    return saturating_cast<std::int32_t>(std::round(static_cast<float>(length) / 72000.0f * ppi));
}

// The rectangle cut out of the picture, clipped to it; none when nothing of it lies inside or
// its size is unusable.
std::optional<Frame> cut(const Frame& picture, std::int64_t x, std::int64_t y, std::uint32_t w,
                         std::uint32_t h) {
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // The sizes are checked against the 32-bit limit before anything is added up or narrowed, so
    // the casts below lose nothing.
    if (w == 0 || h == 0 || w > most || h > most || x + w > most || y + h > most)
        return std::nullopt;
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return std::nullopt;
    // A cut that runs over the edge is shortened, not refused: 20 columns from x = 90 in a picture
    // 100 wide give 10.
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
    sign_and_tint_page(picture, app.signature_box(page_index), text_right_edge(app.preset()),
                       app.signature_mark, theme, ppi);
}

// The edge is counted from the inner margin whichever side the page falls on.
Length text_right_edge(const Preset& preset) {
    return preset.margin_inner + preset_measure(preset);
}

void sign_and_tint_page(Frame& picture, const std::optional<App::SignatureBox>& space,
                        Length text_right, const SignatureMark& mark, const Theme& theme,
                        float ppi) {
    const Colour ink = Colour::of(theme.ink);
    const Colour paper = Colour::of(theme.paper);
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
            draw_signature_picture(picture, mark.picture, space->x, space->top, space->bottom,
                                   text_right, ppi);
    }
}

PageImageKey page_image_key(const PageDrawContext& context, const Theme& theme,
                            std::size_t page_index) {
    const std::shared_ptr<const Page> page = context.app.page_at(page_index);
    PageImageKey key;
    key.paragraphs = page_paragraph_ids(*page, context.layout);
    // Only neighbours are merged, which is enough for the lines of one paragraph that follow each
    // other. A paragraph that comes back after another keeps its second entry.
    key.paragraphs.erase(std::unique(key.paragraphs.begin(), key.paragraphs.end()),
                         key.paragraphs.end());
    key.pages = context.layout.pages;
    key.page_index = page_index;
    // The resolution is kept as the float's bits, so keys match on exactly the same value and no
    // tolerance comes into it.
    key.resolution = std::bit_cast<std::uint32_t>(context.pixels_per_inch);
    key.cropped = !context.full_page;
    key.paper = theme.paper;
    return key;
}

PagePictureJob page_picture_job(const PageDrawContext& context, const Theme& theme,
                                std::size_t page_index) {
    const App& app = context.app;
    PagePictureJob job;
    // The job may outlive this call, so it takes the layout only when the App shares ownership of
    // that very object. For another layout the pointer stays empty, and the caller must draw from
    // its own reference while that is still valid.
    if (app.layout.get() == &context.layout) job.layout = app.layout;
    job.page = app.page_at(page_index);
    job.page_index = page_index;
    job.pixels_per_inch = context.pixels_per_inch;
    job.full_page = context.full_page;
    if (!context.full_page) job.origin = page_cut_origin(app, page_index);
    job.crop_width = context.crop_width;
    job.crop_height = context.crop_height;
    job.theme = theme;
    job.signature_box = app.signature_box(page_index);
    job.text_right = text_right_edge(app.preset());
    job.signature_mark = app.signature_mark;
    return job;
}

namespace {

// The whole page is drawn, signed and tinted first and cut afterwards, because the signature's
// place is given in page coordinates. When the cut yields nothing, as with a crop width of 0, the
// whole page is returned.
Frame draw_page_picture(GlyphCache& cache, const PageLayout& layout, const Page& page,
                        const PagePictureJob& job) {
    const float ppi = job.pixels_per_inch;
    const auto started = monotonic_now();
    Frame picture = rasterize_page(cache, layout, page, ppi);
    if (std::getenv("QW_FRAME_TIMES"))
        std::fputs(fmt::format("page {} drawn in {}\n", job.page_index,
                               duration_text(monotonic_now() - started))
                       .c_str(),
                   stderr);
    sign_and_tint_page(picture, job.signature_box, job.text_right, job.signature_mark, job.theme,
                       ppi);
    if (std::optional<Frame> piece =
            cut(picture, round_pixels(job.origin.x0, ppi), round_pixels(job.origin.y0, ppi),
                to_pixels_u32(job.crop_width), to_pixels_u32(job.crop_height)))
        picture = std::move(*piece);
    return picture;
}

// New pictures go to the front, so the list runs from the newest to the oldest.
void keep_page_image(Painter& painter, PageImageKey key, Frame picture) {
    ++painter.pages_drawn;
    painter.page_images.insert(painter.page_images.begin(),
                               PageImage{std::move(key), std::move(picture)});
}

// Takes in the pages the threads have finished, and forgets those drawn for another layout.
void collect_pages_ahead(Painter& painter, const SharedPages& pages) {
    std::erase_if(painter.pages_ahead, [&](PageAhead& ahead) {
        // Dropping the entry does not disturb a thread still at work on it: the thread holds its
        // own share of the slot, and its picture goes away with the last holder.
        if (ahead.key.pages != pages) return true;
        std::optional<Frame> picture;
        {
            // A failed one stays, so that it is not started again for ever.
            std::lock_guard lock(ahead.slot->mutex);
            // The picture is moved out under the lock and stored after the lock is released, so
            // the thread is held up no longer than the move takes.
            picture = std::exchange(ahead.slot->sheet, std::nullopt);
        }
        if (!picture) return false;
        keep_page_image(painter, std::move(ahead.key), std::move(*picture));
        return true;
    });
}

}  // namespace

// The job must have a layout and a page here, since both are dereferenced without a check.
Frame draw_page_picture(GlyphCache& cache, const PagePictureJob& job) {
    return draw_page_picture(cache, *job.layout, *job.page, job);
}

// Returns the key, not the picture: the caller finds the picture in painter.page_images under that
// key.
PageImageKey draw_typeset_page(const PageDrawContext& context, Painter& painter,
                               std::size_t page_index) {
    PageImageKey key = page_image_key(context, painter.theme, page_index);
    collect_pages_ahead(painter, key.pages);
    for (const PageImage& image : painter.page_images)
        if (image.key == key) return key;

    // Not ready ahead: drawn here, and the thread's picture is not waited for.
    std::erase_if(painter.pages_ahead, [&](const PageAhead& ahead) { return ahead.key == key; });
    const PagePictureJob job = page_picture_job(context, painter.theme, page_index);
    keep_page_image(painter, key,
                    draw_page_picture(painter.glyph_cache, context.layout, *job.page, job));
    return key;
}

// True means that a picture is still on its way and is worth asking for again. False means that
// there is nothing to wait for: the picture is kept already, it was drawn here, or its drawing
// failed.
bool draw_page_ahead(const PageDrawContext& context, Painter& painter, std::size_t page_index) {
    PageImageKey key = page_image_key(context, painter.theme, page_index);
    collect_pages_ahead(painter, key.pages);
    const auto kept = [&] {
        return std::any_of(painter.page_images.begin(), painter.page_images.end(),
                           [&](const PageImage& image) { return image.key == key; });
    };
    if (kept()) return false;
    const auto job_of = [&] {
        return std::find_if(painter.pages_ahead.begin(), painter.pages_ahead.end(),
                            [&](const PageAhead& ahead) { return ahead.key == key; });
    };
    // A page already handed out is not started twice; its slot tells whether it is still expected.
    if (auto found = job_of(); found != painter.pages_ahead.end()) {
        std::lock_guard lock(found->slot->mutex);
        return !found->slot->failed;
    }
    PagePictureJob job = page_picture_job(context, painter.theme, page_index);
    // Without a shared layout the job could outlast the layout it reads, so the page is drawn at
    // once on this thread.
    if (!job.layout) {
        (void)draw_typeset_page(context, painter, page_index);
        return false;
    }
    auto slot = std::make_shared<PictureSlot>();
    painter.pages_ahead.insert(painter.pages_ahead.begin(), PageAhead{key, slot});
    // The newest entry is in front, so cutting the list to 8 lets go of the oldest.
    if (painter.pages_ahead.size() > 8) painter.pages_ahead.resize(8);
    // The thread has its own outlines: the painter's cache belongs to the UI thread.
    painter.run_page_ahead([job = std::move(job), slot] {
        try {
            GlyphCache cache;
            slot->publish(draw_page_picture(cache, job));
        } catch (...) {
            slot->fail();
        }
    });
    // The picture may have been finished in the meantime, and is then taken in now rather than at
    // the next call.
    collect_pages_ahead(painter, key.pages);
    if (kept()) return false;
    std::lock_guard lock(slot->mutex);
    return !slot->failed;
}

}  // namespace qw
