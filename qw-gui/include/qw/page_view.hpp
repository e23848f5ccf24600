#pragma once
// The printed-page view: the book on paper, a page turn from the old picture of the book to the
// new one when the page moves by one spread, the page corner lifting every few seconds, the hint
// line fading in under the book, and a letter's arrival before its pages first show. The painter
// itself is declared with the other screen painters (qw/screen_painters.hpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qw/arrival.hpp"
#include "qw/frame.hpp"
#include "qw/paper.hpp"

namespace qw {

struct App;
struct Painter;

// Whether a change of the book from (old index, old mode) to (new index, new mode) is one turn
// of a leaf, and then whether it turns forward; `last` is the last page index, `count` the pages
// the book shows side by side (1 or 2).
std::optional<bool> page_turn_direction(std::size_t old_index, PageViewMode old_mode,
                                        std::size_t new_index, PageViewMode new_mode,
                                        std::size_t last, std::uint32_t count);

// Draws the App's book into the frame (already paper) as the page view would, for the page and
// mode given, while the painter's page-view state (where the book lies, whether more wants
// drawing, the kept picture of the book) is left as it was; where the book was drawn, if it was.
std::optional<BookPlacement> draw_paper_aside(Painter& painter, Frame& frame, App& app,
                                              std::size_t page_index, PageViewMode mode);

// Whether the arrival's scene was built for a window of this size.
bool arrival_fits(const std::optional<PageArrival>& arrival, std::uint32_t width,
                  std::uint32_t height);

// The arrival drawn at t seconds over the letters lying under it, its scene built for this window
// size when it has none yet.
Frame draw_page_arrival(Painter& painter, App& app, std::uint32_t width, std::uint32_t height,
                        float t, std::span<const PileOffset> pile = {});

// The arrival's scene from the page view drawn aside: the painter's own page-view state is left
// as it was. None when no book can be placed.
std::optional<LetterScene> page_view_arrival_scene(Painter& painter, App& app,
                                                   std::uint32_t width, std::uint32_t height,
                                                   const std::optional<std::string>& salutation);

}  // namespace qw
