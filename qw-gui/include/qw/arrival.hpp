#pragma once
// A sealed letter arriving over the page view: the scene prepared once from the page view on
// paper, drawn at any moment of its 2.75-s timeline, and its last picture, the letter lying open.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qw/frame.hpp"
#include "qw/glyphs.hpp"
#include "qw/painter.hpp"

namespace qw {

struct ArrivalScene {
    Frame page_view;       // the page view on paper the letter opens onto
    bool waiting = false;  // the App's arrival clock held the letter sealed when it was built
};

// A letter under the arriving one: its offset and angle.
struct UnderLetter {
    float dx = 0;
    float dy = 0;
    float angle = 0;
};

ArrivalScene build_arrival_scene(GlyphCache& cache, const Frame& page_view,
                                 const BookPlacement& placement, Rgb paper, Rgb darker,
                                 Rgb shaded_paper, const std::optional<std::string>& salutation,
                                 bool waiting);

// Draws the arrival at t seconds into the frame; mode 0 for the page view, 1 for a posted letter
// leaving.
void draw_arrival_scene(const ArrivalScene& scene, Frame& frame, std::uint8_t mode,
                        std::span<const UnderLetter> under, bool full_window, float t);

// The arrival's last picture, of the scene's size.
Frame draw_arrival_still(const ArrivalScene& scene);

}  // namespace qw
