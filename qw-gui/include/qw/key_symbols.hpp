#pragma once
// Key symbols drawn as stroked outlines in a cell image, where the typewriter face draws them
// poorly: ✓ ⌘ ⇧ ⌥ ↩ ↵ ⇥ and the two halves of the erase key.
#include <optional>
#include <string_view>

#include "qw/path.hpp"

namespace qw {

// The outline of the symbol `text` in a cell `cell_width` wide, on the baseline at type size
// `size` (pixels, the cell's top left at the origin); none for any other text.
std::optional<Path> key_symbol_path(std::string_view text, float cell_width, float baseline,
                                    float size);

// The erase key, its middle at x: a closed key shape with a cross, its edges on whole pixels
// for a regular stroke.
Path erase_key_path(float middle_x, float baseline, float size);

}  // namespace qw
