#include "qw/paper.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/painter_helpers.hpp"
#include "qw/row_bands.hpp"
#include "qw/typeset_page.hpp"
#include "wide_loops.hpp"

namespace qw {
namespace {

constexpr Rgb board_colour{46, 69, 59};
constexpr Rgb spine_colour{39, 59, 50};
// One centimetre below the type area.
constexpr Length below_the_type = 28346;

std::uint8_t scaled_channel(std::uint8_t c, float factor) {
    return static_cast<std::uint8_t>(std::clamp(std::round(c * factor), 0.0f, 255.0f));
}

Rgb scaled(Rgb c, float factor) {
    return {scaled_channel(c.r, factor), scaled_channel(c.g, factor), scaled_channel(c.b, factor)};
}

std::int32_t whole(float v) {
    return saturating_cast<std::int32_t>(v);
}

// One row of the sheet interpolated across the columns of the fitted width, a plane a channel.
// Each destination row blends two of these, so a sheet row is worked across once however many
// fitted rows use it.
struct FitColumns {
    std::vector<std::uint32_t> left, right;
    std::vector<float> t;
};

struct FitRow {
    std::int64_t source = -1;
    std::vector<float> red, green, blue;
};

// Scratch for gathering a row's two neighbours of every column before the arithmetic, which
// then runs over plain arrays.
struct FitGather {
    std::vector<std::uint32_t> left, right;
};

QW_WIDE void interpolate_row(const std::uint32_t* source, const FitColumns& columns,
                             FitGather& gather, FitRow& row) {
    const std::size_t width = columns.t.size();
    std::uint32_t* a = gather.left.data();
    std::uint32_t* b = gather.right.data();
    for (std::size_t x = 0; x < width; ++x) {
        a[x] = source[columns.left[x]];
        b[x] = source[columns.right[x]];
    }
    const float* t = columns.t.data();
    float* red = row.red.data();
    float* green = row.green.data();
    float* blue = row.blue.data();
    auto across = [](std::uint32_t p, std::uint32_t q, float tx) {
        const auto pi = static_cast<std::int32_t>(p);
        const auto qi = static_cast<std::int32_t>(q);
        return static_cast<float>(pi) + static_cast<float>(qi - pi) * tx;
    };
    for (std::size_t x = 0; x < width; ++x) {
        red[x] = across(a[x] >> 16 & 0xff, b[x] >> 16 & 0xff, t[x]);
        green[x] = across(a[x] >> 8 & 0xff, b[x] >> 8 & 0xff, t[x]);
        blue[x] = across(a[x] & 0xff, b[x] & 0xff, t[x]);
    }
}

// std::round, then clamped to a byte, for a blend of bytes (v lies within a rounding of 0..255).
// For such v ≥ 0, v − trunc(v) is exact, so the halves go up as std::round takes them; below 0
// both end at 0. Written without branches so that the loops using it run on vectors.
inline std::uint32_t rounded_byte(float v) {
    auto i = static_cast<std::int32_t>(v);
    i += static_cast<std::int32_t>(v - static_cast<float>(i) >= 0.5f);
    i = i < 0 ? 0 : i;
    i = i > 255 ? 255 : i;
    return static_cast<std::uint32_t>(i);
}

// Fitted rows first_row onwards into `words`, whole rows of the fitted width.
QW_WIDE void fit_rows(const Frame& sheet, const FitColumns& columns, float sy,
                      std::size_t first_row, std::span<std::uint32_t> words) {
    const std::size_t w = columns.t.size();
    const auto last_y = static_cast<std::int64_t>(sheet.height()) - 1;
    FitGather gather{std::vector<std::uint32_t>(w), std::vector<std::uint32_t>(w)};
    FitRow rows[2];
    for (FitRow& row : rows) {
        row.red.resize(w);
        row.green.resize(w);
        row.blue.resize(w);
    }
    // The interpolated sheet row, made now unless one of the two kept rows holds it. Rows are
    // asked for in order, so the one given up is always the one with the lower source row.
    auto row_of = [&](std::int64_t source) -> const FitRow& {
        for (const FitRow& row : rows)
            if (row.source == source) return row;
        FitRow& row = rows[0].source < rows[1].source ? rows[0] : rows[1];
        row.source = source;
        interpolate_row(sheet.row(static_cast<std::uint32_t>(source)), columns, gather, row);
        return row;
    };

    const std::size_t count = words.size() / w;
    for (std::size_t i = 0; i < count; ++i) {
        const float fy = static_cast<float>(first_row + i) * sy;
        const auto y0 = static_cast<std::int64_t>(std::floor(fy));
        const float ty = fy - static_cast<float>(y0);
        const FitRow& top = row_of(std::clamp<std::int64_t>(y0, 0, last_y));
        const FitRow& bottom = row_of(std::clamp<std::int64_t>(y0 + 1, 0, last_y));
        const float* tr = top.red.data();
        const float* tg = top.green.data();
        const float* tb = top.blue.data();
        const float* br = bottom.red.data();
        const float* bg = bottom.green.data();
        const float* bb = bottom.blue.data();
        std::uint32_t* dst = words.data() + i * w;
        for (std::size_t x = 0; x < w; ++x)
            dst[x] = 0xff000000u | rounded_byte(tr[x] + (br[x] - tr[x]) * ty) << 16 |
                     rounded_byte(tg[x] + (bg[x] - tg[x]) * ty) << 8 |
                     rounded_byte(tb[x] + (bb[x] - tb[x]) * ty);
    }
}

}  // namespace

Frame fit_marble_sheet(const Frame& sheet, std::uint32_t width, std::uint32_t height) {
    return fit_marble_sheet(sheet, width, height, processor_count());
}

Frame fit_marble_sheet(const Frame& sheet, std::uint32_t width, std::uint32_t height,
                       std::size_t processors) {
    const Frame* const sheets[] = {&sheet};
    return std::move(fit_marble_sheets(sheets, width, height, processors).front());
}

std::vector<Frame> fit_marble_sheets(std::span<const Frame* const> sheets, std::uint32_t width,
                                     std::uint32_t height, std::size_t processors) {
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    const std::size_t w = width;
    struct Fitting {
        const Frame& sheet;
        FitColumns columns;
        float sy;
        Frame out;  // every pixel is written below
    };
    std::vector<Fitting> fittings;
    fittings.reserve(sheets.size());
    for (const Frame* sheet : sheets) {
        const float sx = static_cast<float>(sheet->width()) / static_cast<float>(width);
        const auto last_x = static_cast<std::int64_t>(sheet->width()) - 1;
        FitColumns columns{std::vector<std::uint32_t>(w), std::vector<std::uint32_t>(w),
                           std::vector<float>(w)};
        for (std::size_t x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x) * sx;
            const auto x0 = static_cast<std::int64_t>(std::floor(fx));
            columns.t[x] = fx - static_cast<float>(x0);
            columns.left[x] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(x0, 0, last_x));
            columns.right[x] =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(x0 + 1, 0, last_x));
        }
        fittings.push_back({*sheet, std::move(columns),
                            static_cast<float>(sheet->height()) / static_cast<float>(height),
                            make_frame_for_overwrite_or_fault(width, height, "a size")});
    }

    // Each band of rows works from its own pair of interpolated sheet rows, so the bands give
    // the same pixels as one pass. The bands of all the sheets go out in one round.
    const BandPlan plan = band_plan(BandWork::Stack, processors, height);
    if (plan.threads == 0) {
        for (Fitting& f : fittings) fit_rows(f.sheet, f.columns, f.sy, 0, f.out.words());
    } else {
        const std::size_t bands = (height + plan.rows_per_band - 1) / plan.rows_per_band;
        try {
            run_bands(fittings.size() * bands, BandThreads::Kept, [&](std::size_t band) {
                Fitting& f = fittings[band / bands];
                const std::size_t first = band % bands * plan.rows_per_band;
                const std::size_t rows = std::min(plan.rows_per_band, height - first);
                fit_rows(f.sheet, f.columns, f.sy, first,
                         f.out.words().subspan(first * w, rows * w));
            });
        } catch (const BandFault& fault) {
            internal_fault(fault.what());
        }
    }
    std::vector<Frame> out;
    out.reserve(fittings.size());
    for (Fitting& f : fittings) out.push_back(std::move(f.out));
    return out;
}

namespace {

struct FittedKey {
    std::uint64_t seed;
    std::uint32_t width, height;
    bool operator==(const FittedKey&) const = default;
};

// Fits the sheets of these seeds that marble_sheets does not hold at this size, all in one round
// of bands, and keeps each as if kept one after another: marble_sheets most recent first and at
// most 2 long. What falls off the end moves to `dropped`, where the frame being drawn can still
// find it. Sets marble_pending while a sheet is being rendered; a failed render leaves the boards
// showing.
void keep_fitted_sheets(Painter& painter, std::vector<MarbleSheet>& dropped,
                        std::span<const std::uint64_t> seeds, std::uint32_t width,
                        std::uint32_t height, std::uint32_t sheet_height) {
    // The list as it will stand once the sheets before are in, to judge each seed against.
    std::vector<FittedKey> keys;
    for (const MarbleSheet& sheet : painter.marble_sheets)
        keys.push_back({sheet.seed, sheet.width, sheet.height});
    struct Wanted {
        std::uint64_t seed;
        std::shared_ptr<MarbleSlot> slot;  // holds the sheet fitted from
        std::optional<Frame> copy;         // or this
    };
    std::vector<Wanted> wanted;
    std::vector<const Frame*> sources;
    for (const std::uint64_t seed : seeds) {
        const FittedKey key{seed, width, height};
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        // A finished sheet is fitted straight from its slot (it never changes once there)
        // rather than from a copy of its megabytes; a sheet not yet asked for is asked for.
        const auto job = std::find_if(
            painter.marble_jobs.begin(), painter.marble_jobs.end(), [&](const MarbleJob& j) {
                return j.seed == seed && j.width == marble_sheet_width && j.height == sheet_height;
            });
        Wanted want{seed, nullptr, std::nullopt};
        if (job != painter.marble_jobs.end()) {
            std::lock_guard lock(job->slot->mutex);
            if (job->slot->sheet)
                want.slot = job->slot;
            else if (!job->slot->failed)
                painter.marble_pending = true;
        } else {
            MarbleRender render = start_marble_render(painter, seed, sheet_height);
            if (render.state == MarbleState::Pending) painter.marble_pending = true;
            if (render.state == MarbleState::Ready && render.sheet)
                want.copy = std::move(render.sheet);
        }
        if (!want.slot && !want.copy) continue;
        wanted.push_back(std::move(want));
        keys.insert(keys.begin(), key);
        if (keys.size() > 2) keys.pop_back();
    }
    if (wanted.empty()) return;
    for (const Wanted& want : wanted)
        sources.push_back(want.slot ? &*want.slot->sheet : &*want.copy);
    std::vector<Frame> fitted = fit_marble_sheets(sources, width, height, processor_count());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        painter.marble_sheets.insert(
            painter.marble_sheets.begin(),
            MarbleSheet{wanted[i].seed, width, height, std::move(fitted[i])});
        while (painter.marble_sheets.size() > 2) {
            dropped.push_back(std::move(painter.marble_sheets.back()));
            painter.marble_sheets.pop_back();
        }
    }
}

const Frame* find_fitted_sheet(std::span<const MarbleSheet> kept,
                               std::span<const MarbleSheet> dropped, std::uint64_t seed,
                               std::uint32_t width, std::uint32_t height) {
    for (const std::span<const MarbleSheet> list : {kept, dropped})
        for (const MarbleSheet& sheet : list)
            if (sheet.seed == seed && sheet.width == width && sheet.height == height)
                return &sheet.frame;
    return nullptr;
}

}  // namespace

void copy_rect(Frame& destination, const Frame& source, std::uint32_t source_x, std::uint32_t width,
               std::uint32_t height, std::int32_t x, std::int32_t y) {
    for (std::uint32_t row = 0; row < height && row < source.height(); ++row) {
        const std::int64_t dy = std::int64_t{y} + row;
        if (dy < 0) continue;
        if (dy >= destination.height()) break;
        // Columns: within the source from source_x, within the destination from x.
        std::int64_t first = 0;
        if (x < 0) first = -std::int64_t{x};
        std::int64_t count = width;
        count = std::min<std::int64_t>(count, std::int64_t{source.width()} - source_x);
        count = std::min<std::int64_t>(count, std::int64_t{destination.width()} - x);
        if (count <= first) continue;
        const std::uint32_t* from = source.row(row) + source_x + first;
        std::uint32_t* to = destination.row(static_cast<std::uint32_t>(dy)) + (x + first);
        std::copy(from, from + (count - first), to);
    }
}

void shade_gutter(Frame& frame, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, bool right) {
    const auto n =
        saturating_cast<std::int64_t>(std::fmax(0.07f * static_cast<float>(width), 2.0f));
    if (n < 1) return;
    const std::int64_t first_row = std::max<std::int64_t>(y, 0);
    const std::int64_t end_row = std::min<std::int64_t>(std::int64_t{y} + height, frame.height());
    for (std::int64_t i = 0; i < n; ++i) {
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        const auto factor = static_cast<std::uint32_t>((1.0f - 0.16f * fade * fade) * 256.0f);
        const std::int64_t column = right ? std::int64_t{x} + width - 1 - i : std::int64_t{x} + i;
        if (column < 0 || column >= frame.width()) continue;
        for (std::int64_t row = first_row; row < end_row; ++row) {
            std::uint32_t& word = frame.row(static_cast<std::uint32_t>(row))[column];
            const Rgba p = Frame::unpack(word);
            auto darker = [&](std::uint8_t c) {
                return static_cast<std::uint8_t>(c * factor / 256);
            };
            word = Frame::pack({darker(p.r), darker(p.g), darker(p.b), p.a});
        }
    }
}

std::vector<std::size_t> neighbour_pages(std::size_t first, std::size_t count,
                                         const ShownPages& shown, const App& app) {
    const std::size_t pages = app.page_count();
    std::vector<std::size_t> out;
    auto consider = [&](std::size_t index) {
        if (index < pages && std::find(shown.begin(), shown.end(), index) == shown.end())
            out.push_back(index);
    };
    for (std::size_t i = first + count; i < first + 2 * count; ++i) consider(i);
    for (std::size_t i = first >= count ? first - count : 0; i < first; ++i) consider(i);
    return out;
}

ShownPages draw_paper(Painter& painter, Frame& frame, App& app, std::size_t page_index,
                      PageViewMode mode, float W, float H) {
    // 1.
    painter.marble_pending = false;
    app.pages_side_by_side = false;
    const std::optional<std::uint64_t> cover = app.marbling_seed();
    const PageLayout& layout = *app.layout;
    const Preset& preset = app.preset();
    const float pw = static_cast<float>(layout.width);
    const float ph = static_cast<float>(layout.height);
    const float label = painter.label_size;

    // 2. The band under the book for the hint line.
    const float unit = std::fmax(0.85f * label, 12.0f * painter.scale);
    float band = 0;
    if (app.print_preview())
        band = unit * 1.6f;
    else if (app.is_letter)
        band = unit * 2.4f;
    const float Ha = H - band;

    // 3. Whether two pages fit side by side.
    float m = 2.2f * label;
    bool two_up = false;
    if (layout.two_sided) {
        const float f = std::fmin((W - 2 * m) / (pw / 72000.0f), (Ha - 2 * m) / (ph / 72000.0f));
        two_up = W - 2 * m >= 2 * (pw / 72000.0f) * f + m;
    }
    // 4.
    bool full_page = two_up || (!layout.two_sided && W > Ha);
    if (painter.paper_override && app.is_letter) full_page = painter.paper_override->full_page;
    if (!full_page) m = std::fmax(0.6f * label, 4.0f);
    // 5.
    const float g = two_up ? std::fmax(std::round(0.25f * label), 2.0f) : m;

    // 6. The box shown, in thousandths of a point.
    Length box_w = layout.width;
    Length box_h = layout.height;
    if (!full_page) {
        const PageCutOrigin origin = page_cut_origin(app, page_index);
        const Length d = preset.width / 25;
        const Length spacing = line_spacing(preset.style(ParagraphKind::Body));
        box_w = std::min(preset.width - origin.x0,
                         preset.width + 2 * d - (preset.margin_inner + preset.margin_outer));
        const Length y1 = std::min(preset.height - preset.margin_bottom + spacing + below_the_type,
                                   preset.height);
        box_h = y1 - origin.y0;
    }
    const float box_w_in = static_cast<float>(box_w) / 72000.0f;
    const float box_h_in = static_cast<float>(box_h) / 72000.0f;

    // 7. The resolution.
    float r = std::fmin((W - 2 * m) / box_w_in, (Ha - 2 * m) / box_h_in);
    if (painter.paper_override && app.is_letter)
        r = painter.paper_override->pixels_per_inch;
    else if (app.is_letter && painter.letter_layout)
        r = std::fmin(r, painter.letter_layout->sheet_dpi);
    const float w = std::floor(box_w_in * r);
    const float h = std::floor(box_h_in * r);

    // 8. The pages.
    ShownPages shown;
    if (two_up) {
        const std::size_t first =
            page_index % 2 == 0 && page_index != 0 ? page_index - 1 : page_index;
        shown = first == 0 ? ShownPages{0} : ShownPages{first, first + 1};
    } else {
        shown = {page_index};
    }
    const auto n = static_cast<float>(shown.size());
    float left_x = (W - n * w - (n - 1) * g) / 2;
    if (two_up && shown == ShownPages{0}) left_x = W / 2 + g / 2;
    std::erase_if(shown, [&](std::size_t i) { return mode != 2 || i >= app.page_count(); });

    // 9. A turn in flight draws the pages itself.
    const bool cache_matches = painter.paper_cache &&
                               painter.paper_cache->page_index == page_index &&
                               painter.paper_cache->mode == mode;
    const bool turning =
        painter.page_turn && seconds_since(painter.page_turn->started_at) < 0.55f && cache_matches;

    // 10.
    const float y = m + std::fmax((Ha - 2 * m - h) / 2, 0.0f);

    // 11. Boards, spine, leaf edges and endpapers around a spread.
    const float s = std::round(std::fmax(0.65f * m, 8.0f));
    if (two_up) {
        const float xl = (W - 2 * w - g) / 2;
        const float xr = xl + w + g;
        fill_rect(frame, board_colour, xl - s, y - s, 2 * w + g + 2 * s, h + 2 * s);
        fill_rect(frame, spine_colour, xl + w, y - s, g, h + 2 * s);

        std::vector<float> empty;
        if (shown.empty())
            empty = {xl, xr};
        else if (shown == ShownPages{0})
            empty = {xl};
        else if (shown.size() == 1)
            empty = {xr};

        // The fitted sheets are drawn from where they are kept, not copied out.
        std::vector<MarbleSheet> dropped;
        const Frame* sheets[2] = {nullptr, nullptr};
        if (cover) {
            const auto fw = saturating_cast<std::uint32_t>(2 * w + g);
            const auto fh = saturating_cast<std::uint32_t>(h);
            const std::uint32_t sheet_height = marble_sheet_height(layout.width, layout.height);
            const std::uint64_t seeds[2] = {*cover, *cover ^ second_marble_seed};
            keep_fitted_sheets(painter, dropped, seeds, fw, fh, sheet_height);
            for (std::size_t i = 0; i < 2; ++i)
                sheets[i] = find_fitted_sheet(painter.marble_sheets, dropped, seeds[i], fw, fh);
        }
        const Frame* const* sheet = &sheets[0];
        if (mode == 0) {
            // The last leaf lies blank on the left; the back endpaper fills the right.
            fill_rect(frame, painter.theme.paper, xl, y, w, h);
            shade_gutter(frame, whole(xl), whole(y), whole(w), whole(h), true);
            sheet = &sheets[1];
            empty = {xr};
        } else if (mode == 2 && std::find(shown.begin(), shown.end(), 0) == shown.end()) {
            sheet = &sheets[1];
        }

        const Rgb leaf_edge = scaled(painter.theme.paper, 0.8f);
        auto is_empty = [&](float slot) {
            return std::find(empty.begin(), empty.end(), slot) != empty.end();
        };
        for (const float k : {2.0f, 4.0f, 6.0f}) {
            if (!is_empty(xl)) {
                fill_rect(frame, leaf_edge, xl - k, y + k, 1, h);
                fill_rect(frame, leaf_edge, xl - k, y + h + k - 1, w, 1);
            }
            if (!is_empty(xr)) {
                fill_rect(frame, leaf_edge, xr + w + k - 1, y + k, 1, h);
                fill_rect(frame, leaf_edge, xr + k, y + h + k - 1, w, 1);
            }
        }
        if (*sheet)
            for (const float slot : empty)
                copy_rect(frame, **sheet,
                          saturating_cast<std::uint32_t>(std::fmax(std::round(slot - xl), 0.0f)),
                          saturating_cast<std::uint32_t>(w), (*sheet)->height(), whole(slot),
                          whole(y));
    } else if (full_page) {
        fill_rect(frame, scaled(painter.theme.paper, 0.93f), 0, 0, W, H);
    }

    // 12. The pages, framed, with the fold's shadow on a spread.
    const PageDrawContext context{app, layout, r, full_page, w, h};
    float x = left_x;
    for (const std::size_t index : shown) {
        const PageImageKey key = draw_typeset_page(context, painter, index);
        const auto found = std::find_if(painter.page_images.begin(), painter.page_images.end(),
                                        [&](const PageImage& image) { return image.key == key; });
        if (found == painter.page_images.end()) internal_fault("just drawn");
        const Frame& picture = found->picture;
        const auto pw_px = static_cast<float>(picture.width());
        const auto ph_px = static_cast<float>(picture.height());
        fill_rect(frame, painter.theme.shade, x - 1, y - 1, pw_px + 2, 1);
        fill_rect(frame, painter.theme.shade, x - 1, y + ph_px, pw_px + 2, 1);
        fill_rect(frame, painter.theme.shade, x - 1, y, 1, ph_px);
        fill_rect(frame, painter.theme.shade, x + pw_px, y, 1, ph_px);
        if (!turning) {
            copy_rect(frame, picture, 0, picture.width(), picture.height(), whole(x), whole(y));
            if (two_up)
                shade_gutter(frame, whole(x), whole(y), static_cast<std::int32_t>(picture.width()),
                             static_cast<std::int32_t>(picture.height()), x + pw_px / 2 < W / 2);
        }
        x += w + g;
    }

    // 13. The pages ahead, once the page view has kept this drawing: drawn on other threads, so
    // that a turn finds them ready and no frame waits for one. Frames keep coming until they are
    // in. With nothing shown (the endpapers) nothing waits to be drawn. A turn in flight asks
    // for those around the spread it turns to, for a key pressed again before it ends.
    if (cache_matches) {
        painter.paper_pending = false;
        if (!shown.empty())
            for (const std::size_t index : neighbour_pages(shown.front(), shown.size(), shown, app))
                if (draw_page_ahead(context, painter, index)) painter.paper_pending = true;
    } else {
        painter.paper_pending = true;
    }

    // 14.
    if (painter.page_images.size() > 8)
        painter.page_images.erase(painter.page_images.begin() + 8, painter.page_images.end());

    // 15.
    app.pages_side_by_side = two_up;
    painter.below_book_y = two_up ? y + h + s : y + h + 1;
    const auto gap = saturating_cast<std::uint32_t>(std::round(g));
    if (two_up)
        painter.book_placement = BookPlacement{
            whole((W - 2 * w - g) / 2),        whole(y), saturating_cast<std::uint32_t>(w),
            saturating_cast<std::uint32_t>(h), 2,        gap};
    else if (!shown.empty())
        painter.book_placement = BookPlacement{whole(left_x),
                                               whole(y),
                                               saturating_cast<std::uint32_t>(w),
                                               saturating_cast<std::uint32_t>(h),
                                               static_cast<std::uint32_t>(shown.size()),
                                               gap};
    else
        painter.book_placement.reset();
    return shown;
}

}  // namespace qw
