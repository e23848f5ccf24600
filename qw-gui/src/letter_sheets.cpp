#include "qw/letter_sheets.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/hint_line.hpp"
#include "qw/length.hpp"
#include "qw/page_view.hpp"
#include "qw/painter.hpp"
#include "qw/typeset_page.hpp"

namespace qw {

namespace {

// How long a zoom or pan by key glides, and the least a retargeted glide is given.
constexpr float camera_glide_seconds = 0.28f;
constexpr float shortest_camera_glide = 0.06f;
// A pinch rests this long before it snaps to a tidy zoom, and the sharp picture waits as long.
constexpr float camera_rest_seconds = 0.15f;
// How long the deck's scroll takes to come to rest.
constexpr float scroll_seconds = 0.55f;
// Zooms this close to 1, or to each other, count as the same.
constexpr float zoom_tolerance = 0.0001f;
// A zoomed picture is drawn smaller than this share of its size only from the plain one.
constexpr float least_zoomed_share = 0.6f;

SheetTexture texture_of(TrimmedPicture trimmed) {
    const std::uint32_t w = trimmed.width;
    const std::uint32_t h = trimmed.height;
    return SheetTexture{std::make_shared<const Frame>(std::move(trimmed.picture)), 0, 0, w, h};
}

// The area the zoomed sheet may fill: the window less the band of the letter lines.
float sheet_area_height(const Painter& painter, std::uint32_t height) {
    return static_cast<float>(height) - 2.4f * hint_unit(painter);
}

bool is_rest_view(const std::array<float, 3>& view) {
    return view[0] == 1 && view[1] == 0 && view[2] == 0;
}

void erase_views_of(std::vector<SheetView>& views, const SheetKey& key) {
    std::erase_if(views, [&](const SheetView& view) { return view.key == key; });
}

// The camera's glide heads for the App's view: eased from where it is when the change is to be
// shown, eased on for the time it had left when it was still moving, else at once.
void follow_camera(LetterStack& stack, const SheetCamera& camera, bool animate, float t) {
    Glide3& glide = stack.camera;
    const std::array<float, 3> target{camera.zoom, camera.pan_x, camera.pan_y};
    if (target == glide.to) return;
    const bool running = t < glide.start + glide.duration;
    if (animate || running) {
        const float duration =
            animate ? camera_glide_seconds
                    : std::max(glide.start + glide.duration - t, shortest_camera_glide);
        const Glide3::Sample now = glide.at(t);
        glide = Glide3{now.value, now.velocity, target, t, duration};
    } else {
        glide = Glide3{target, {0, 0, 0}, target, never_seconds, 0};
    }
    stack.camera_changed_at = t;
}

}  // namespace

void cache_sheet_image(Painter& painter, App& letter, std::uint64_t entry, std::uint64_t page,
                       std::uint32_t width, std::uint32_t height) {
    const SheetKey key{entry, page};
    if (!painter.letter_stack || !sheet_wanted(*painter.letter_stack, key)) return;
    Frame frame = take_frame(painter, width, height);
    draw_paper_aside(painter, frame, letter, static_cast<std::size_t>(page), letter.page_view_mode);
    std::optional<TrimmedPicture> trimmed = trim_picture(frame);
    const Rgba corner = frame.pixel(0, 0);
    painter.keep_frame(std::move(frame));

    if (!painter.letter_stack) return;
    LetterStack& stack = *painter.letter_stack;
    // A page of nothing but background is remembered, so that it is not drawn every frame.
    if (!trimmed) {
        stack.blank_sheets.insert(key);
        return;
    }
    if (stack.pictures.empty()) {
        stack.background = Rgb{corner.r, corner.g, corner.b};
        stack.anchor_x = trimmed->centre_x;
        stack.anchor_y = trimmed->centre_y;
    }
    stack.pictures.insert_or_assign(key, texture_of(std::move(*trimmed)));
}

void render_stack_sheet(Painter& painter, App& app, std::uint64_t current_entry, SheetKey key,
                        std::uint32_t width, std::uint32_t height) {
    // A letter App is typeset whole when it is built: only for a sheet that still wants drawing.
    if (!painter.letter_stack || !sheet_wanted(*painter.letter_stack, key)) return;
    if (key.group == current_entry) {
        if (app.letter_app)
            cache_sheet_image(painter, *app.letter_app, key.group, key.index, width, height);
        return;
    }
    if (key.group > std::numeric_limits<std::size_t>::max()) return;
    std::optional<App> entry = app.stack_entry_app(static_cast<std::size_t>(key.group));
    if (!entry) return;
    entry->is_letter = true;
    cache_sheet_image(painter, *entry, key.group, key.index, width, height);
}

std::vector<SheetKey> missing_sheet_keys(const Painter& painter,
                                         std::span<const SheetPlacement> placements) {
    std::vector<SheetKey> keys;
    if (!painter.letter_stack) return keys;
    for (const SheetPlacement& placement : placements)
        if (sheet_wanted(*painter.letter_stack, placement.key) &&
            std::find(keys.begin(), keys.end(), placement.key) == keys.end())
            keys.push_back(placement.key);
    return keys;
}

std::vector<SheetKey> missing_letter_sheet_keys(const Painter& painter,
                                                std::span<const SheetPlacement> placements,
                                                std::uint64_t current_entry,
                                                std::uint64_t seen_after, bool arriving) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t last_seen =
        current_entry > most - seen_after ? most : current_entry + seen_after;
    std::vector<SheetKey> keys = missing_sheet_keys(painter, placements);
    std::erase_if(keys, [&](const SheetKey& key) {
        return key.group > last_seen || key == ARRIVAL_SHEET || key == ZOOMED_SHEET ||
               (arriving && key.group == current_entry);
    });
    return keys;
}

void render_zoomed_sheet(Painter& painter, App& letter, SheetKey current, std::uint32_t width,
                         std::uint32_t height, float zoom) {
    if (!painter.letter_stack || !painter.letter_layout) return;
    const auto found = painter.letter_stack->pictures.find(current);
    if (found == painter.letter_stack->pictures.end()) return;

    const SteadyTime started = monotonic_now();
    const float label = painter.label_size;
    const float w = static_cast<float>(found->second.width);
    const float h = static_cast<float>(found->second.height);
    const auto frame_width = saturating_cast<std::uint32_t>(std::ceil(w * zoom + 8.8f * label + 8));
    const auto frame_height = saturating_cast<std::uint32_t>(
        std::ceil(h * zoom + 8.8f * label + 2.4f * hint_unit(painter) + 8));
    // Worked out once: the page pictures drawn for it are found again by these bits.
    const float resolution = painter.letter_layout->sheet_dpi * zoom;

    // Several times the window's size: made for this picture alone and let go once it is cut.
    std::optional<TrimmedPicture> trimmed;
    {
        Frame frame =
            make_frame_or_fault(std::max<std::uint32_t>(frame_width, 1),
                                std::max<std::uint32_t>(frame_height, 1), "frame has a size");
        const Rgb paper = painter.theme.paper;
        frame.fill({paper.r, paper.g, paper.b, 255});
        painter.paper_override = PaperOverride{resolution, width > height};
        draw_paper_aside(painter, frame, letter, static_cast<std::size_t>(current.index),
                         letter.page_view_mode);
        painter.paper_override.reset();
        trimmed = trim_picture(frame);
    }

    // The large pictures would push the ordinary ones out of the page cache.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(resolution);
    std::erase_if(painter.page_images,
                  [&](const PageImage& image) { return image.key.resolution == bits; });

    if (painter.letter_stack && trimmed) {
        painter.letter_stack->pictures.insert_or_assign(ZOOMED_SHEET,
                                                        texture_of(std::move(*trimmed)));
        painter.letter_stack->zoomed_sheet = ZoomedSheet{current, zoom};
    }
    if (std::getenv("QW_FRAME_TIMES"))
        std::fputs(fmt::format("letter typeset {:.2f} times as close in {}\n", zoom,
                               duration_text(monotonic_now() - started))
                       .c_str(),
                   stderr);
}

ZoomChoice choose_sheet_zoom(Painter& painter, App& app, SheetKey current,
                             std::span<SheetPlacement> placements, std::uint32_t width,
                             std::uint32_t height, bool settled) {
    if (!painter.letter_stack) return {};
    LetterStack& stack = *painter.letter_stack;
    const auto found = stack.pictures.find(current);
    if (found == stack.pictures.end()) return {};

    // The camera learns the sheet and the room it has.
    const float w = static_cast<float>(found->second.width);
    const float h = static_cast<float>(found->second.height);
    const auto W = static_cast<float>(width);
    const float area_height = sheet_area_height(painter, height);
    const float m = 2.2f * painter.label_size;
    const float fit = std::fmin((W - 2 * m) / w, (area_height - 2 * m) / h);
    app.set_view_geometry(SheetGeometry{w, h, stack.anchor_x, stack.anchor_y, W, area_height, fit});

    // A pinch left near a tidy zoom settles on it once it has rested: a change this frame has
    // only just been made.
    const float t = stack_seconds(stack);
    const SheetCamera& asked = app.sheet_camera;
    const bool changed_now =
        std::array<float, 3>{asked.zoom, asked.pan_x, asked.pan_y} != stack.camera.to;
    if (!asked.animate && !changed_now && t >= stack.camera_changed_at + camera_rest_seconds)
        app.zoom_snap();
    const bool animate = app.sheet_camera.animate;

    // The sheet the camera looked at is leaving: its view is kept while it slides away.
    if (stack.camera_sheet != current) {
        if (stack.camera_sheet) {
            const std::array<float, 3> view = stack.camera.at(t).value;
            erase_views_of(stack.remembered_views, *stack.camera_sheet);
            if (!is_rest_view(view))
                stack.remembered_views.push_back(
                    SheetView{*stack.camera_sheet, view[0], view[1], view[2]});
        }
        erase_views_of(stack.remembered_views, current);
        stack.camera_sheet = current;
    }

    follow_camera(stack, app.sheet_camera, animate, t);
    const auto [z, px, py] = stack.camera.at(t).value;

    bool grew = false;
    for (SheetPlacement& placement : placements) {
        std::array<float, 3> view{1, 0, 0};
        if (placement.key == current) {
            view = {z, px, py};
        } else {
            const auto remembered =
                std::find_if(stack.remembered_views.begin(), stack.remembered_views.end(),
                             [&](const SheetView& v) { return v.key == placement.key; });
            if (remembered != stack.remembered_views.end())
                view = {remembered->zoom, remembered->pan_x, remembered->pan_y};
        }
        const float r = std::clamp(placement.top_weight, 0.0f, 1.0f);
        placement.x += r * view[1];
        placement.y += r * view[2];
        const float scale = ((view[0] - 1) * r + 1) * placement.scale;
        if (scale > 1.0001f * placement.scale) grew = true;
        placement.scale = scale;
    }

    // Views are forgotten once their sheets no longer show.
    std::erase_if(stack.remembered_views, [&](const SheetView& view) {
        return std::none_of(placements.begin(), placements.end(), [&](const SheetPlacement& p) {
            return p.key == view.key && p.top_weight > 0;
        });
    });
    stack.last_placements.assign(placements.begin(), placements.end());

    painter.letter_sheet_flag = grew || stack.anchor_y + py + h * z / 2 > area_height + 0.5f;

    float until = std::max(stack.camera.start + stack.camera.duration,
                           stack.camera_changed_at + camera_rest_seconds);
    if (z > 1 + zoom_tolerance) {
        const bool up_to_date = stack.zoomed_sheet && stack.zoomed_sheet->key == current &&
                                std::fabs(stack.zoomed_sheet->zoom - z) <= zoom_tolerance &&
                                stack.pictures.contains(ZOOMED_SHEET);
        if (!up_to_date) {
            if (settled && t >= until && app.letter_app)
                render_zoomed_sheet(painter, *app.letter_app, current, width, height, z);
            else
                until = std::max(until, stack.glide.start + scroll_seconds) + 0.05f;
        }
    } else {
        const bool remembered =
            stack.zoomed_sheet &&
            std::any_of(stack.remembered_views.begin(), stack.remembered_views.end(),
                        [&](const SheetView& view) { return view.key == stack.zoomed_sheet->key; });
        if (!remembered) {
            stack.zoomed_sheet.reset();
            stack.pictures.erase(ZOOMED_SHEET);
        }
        until = stack.camera.start + stack.camera.duration + 0.05f;
    }

    ZoomChoice choice{false, std::nullopt, until};
    const auto zoomed = stack.pictures.find(ZOOMED_SHEET);
    if (!stack.zoomed_sheet || zoomed == stack.pictures.end()) return choice;
    choice.key = stack.zoomed_sheet->key;
    const float wz = static_cast<float>(zoomed->second.width);
    const float hz = static_cast<float>(zoomed->second.height);
    const float zr = stack.zoomed_sheet->zoom;
    const bool sharp = settled && t >= until && std::fabs(zr - z) < zoom_tolerance;
    for (SheetPlacement& placement : placements) {
        if (placement.key != stack.zoomed_sheet->key || !(placement.scale > 1 + zoom_tolerance))
            continue;
        const float s = placement.scale / zr;
        if (!(s >= least_zoomed_share)) continue;
        placement.scale = s;
        choice.use = true;
        if (placement.key != current) continue;
        // At rest the picture is shown pixel for pixel: its corner on a whole pixel.
        if (sharp) {
            placement.x = std::round(placement.x - wz / 2) + wz / 2;
            placement.y = std::round(placement.y - hz / 2) + hz / 2;
        }
        // A sheet larger than its area covers it edge to edge. Where the height passes the area
        // by less than the pixel it is rounded up to, the range runs backwards: the top edge
        // then goes to 0.
        if (s * wz > W) placement.x = std::min(std::max(placement.x, W - s * wz / 2), s * wz / 2);
        if (s * hz > area_height)
            placement.y =
                std::min(std::max(placement.y, std::ceil(area_height) - s * hz / 2), s * hz / 2);
    }
    return choice;
}

void keep_pictures_near(LetterStack& stack, std::span<const SheetPlacement> placements,
                        std::span<const SheetKey> next, SheetKey current) {
    const auto wanted = [&](const SheetKey& key) {
        return key == current || key == ARRIVAL_SHEET || key == ZOOMED_SHEET ||
               std::find(next.begin(), next.end(), key) != next.end() ||
               std::any_of(placements.begin(), placements.end(),
                           [&](const SheetPlacement& p) { return p.key == key; });
    };
    std::erase_if(stack.pictures, [&](const auto& entry) { return !wanted(entry.first); });
}

void drop_entry_placements(std::vector<SheetPlacement>& placements, std::uint64_t entry) {
    std::erase_if(placements, [&](const SheetPlacement& p) { return p.key.group == entry; });
}

}  // namespace qw
