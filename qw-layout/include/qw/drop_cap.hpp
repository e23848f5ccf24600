#pragma once
// Drop capitals: the type size of an initial set across the style's first lines.
#include "qw/length.hpp"
#include "qw/preset.hpp"

namespace qw {

// The type size of a drop capital spanning the style's drop-capital lines, from the cap height of
// the family's regular face (not from the letter itself).
Length drop_cap_size(const ParagraphStyle& style);

}  // namespace qw
