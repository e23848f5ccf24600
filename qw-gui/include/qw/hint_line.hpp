#pragma once
// One line of quiet lettering under the book or the sheets: what is shown and the keys that act
// on it, items joined by "  ·  ", fading in from the background, items dropped from a narrow
// window with the key hints kept longest.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/frame.hpp"

namespace qw {

struct Painter;

// The height of the lettering: max(0.85 × label size, 12 × scale).
float hint_unit(const Painter& painter);

// The items left of the line at `unit` pixels a character-height in a window `width` wide: while
// the estimated width (characters × 0.6 × unit) passes width − 2 × unit, the first item without
// a "(" goes, or when every item names a key, the second-to-last; down to one item at least.
std::vector<std::string> fit_hint_items(std::string_view text, float unit, float width);

// Draws the line in the faint ink faded in from the frame's top-left pixel by `fade` (0 … 1), on
// the baseline y, centred in the width but never nearer the left edge than one unit.
void draw_hint_line(Painter& painter, Frame& frame, std::string_view text, float fade, float width,
                    float baseline);

// The letters screen's line: a band of the stack's background under it while a zoomed sheet
// reaches down, the fade timed from its first frame, its baseline held inside the band.
void draw_letter_lines(Painter& painter, Frame& frame, const std::optional<std::string>& text,
                       float width, float height);

}  // namespace qw
