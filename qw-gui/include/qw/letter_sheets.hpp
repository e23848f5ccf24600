#pragma once
// The pictures of the letters screen's sheets and the closer look at the sheet on top: every page
// of every letter in reach is drawn once as a sheet and kept by the deck; the top sheet's zoom and
// pan ease towards the App's camera, the views of sheets sliding away are remembered while they
// still show, and the top sheet is drawn again sharply once a zoom has come to rest.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qw/stack.hpp"

namespace qw {

struct App;
struct Painter;

// The picture of the letter that has just arrived and opened, kept beside the pages' own.
inline constexpr SheetKey ARRIVAL_SHEET{~std::uint64_t{0}, 0};
// The top sheet drawn again at the camera's zoom.
inline constexpr SheetKey ZOOMED_SHEET{~std::uint64_t{1}, 0};

// What the frame draws for the zoom: whether the placement of `key` takes the zoomed picture,
// and the stack time until which frames keep coming for the zoom's sake.
struct ZoomChoice {
    bool use = false;
    std::optional<SheetKey> key;
    float until = 0;
};

// Draws page `page` of the letter in a window-sized frame and keeps it, cut to what differs from
// the frame's corner, under (entry, page); nothing when the deck already holds it, when there is
// no deck, or when that page once drew nothing but background. The first picture the deck gets
// gives it its background colour and its anchor (the picture's centre in the frame).
void cache_sheet_image(Painter& painter, App& letter, std::uint64_t entry, std::uint64_t page,
                       std::uint32_t width, std::uint32_t height);

// The same for any sheet of the screen: the current entry's from the App's open letter, the
// others from the letter App built for their entry, dropped afterwards; nothing when it cannot be
// built.
void render_stack_sheet(Painter& painter, App& app, std::uint64_t current_entry, SheetKey key,
                        std::uint32_t width, std::uint32_t height);

// The placements' keys, in order and each once, whose pictures the deck lacks; a page that drew
// nothing counts as kept.
std::vector<SheetKey> missing_sheet_keys(const Painter& painter,
                                         std::span<const SheetPlacement> placements);

// The same for the screen that opens its letters one by one: leaves out letters not seen yet
// (entries past current + seen_after, the reserved keys among them, whose pictures are made
// elsewhere) and the open letter's own entry while it is still arriving in the stack.
std::vector<SheetKey> missing_letter_sheet_keys(const Painter& painter,
                                                std::span<const SheetPlacement> placements,
                                                std::uint64_t current_entry,
                                                std::uint64_t seen_after, bool arriving);

// Draws the current sheet of the open letter again at `zoom` times its size and keeps it under
// ZOOMED_SHEET; the large page pictures made for it are let go at once. Under "QW_FRAME_TIMES"
// it says on standard error how long that took.
void render_zoomed_sheet(Painter& painter, App& letter, SheetKey current, std::uint32_t width,
                         std::uint32_t height, float zoom);

// Feeds the App's camera the current sheet's geometry, eases the deck's camera towards it, applies
// zoom and pan to the placements (the remembered views to sheets sliding away), says whether the
// top sheet reaches into the band of the letter lines (`letter_sheet_flag`), and draws the zoomed
// picture once the camera and the deck are at rest. `app` is the window's App.
ZoomChoice choose_sheet_zoom(Painter& painter, App& app, SheetKey current,
                             std::span<SheetPlacement> placements, std::uint32_t width,
                             std::uint32_t height, bool settled);

// Lets go of every sheet picture but the current sheet's, those the placements show, those of the
// sheets to prepare next and the two reserved ones, so the deck of a long letter holds a few
// pictures however far it is turned.
void keep_pictures_near(LetterStack& stack, std::span<const SheetPlacement> placements,
                        std::span<const SheetKey> next, SheetKey current);

// Takes every placement of the entry out of the list.
void drop_entry_placements(std::vector<SheetPlacement>& placements, std::uint64_t entry);

}  // namespace qw
