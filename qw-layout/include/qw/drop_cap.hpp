#pragma once
// Drop capitals: an initial set large across the first lines, or raised above a short opening,
// with any opening quotation mark hung in the margin before it.
#include <optional>
#include <vector>

#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/preset.hpp"

namespace qw {

// The paragraph's lines with a drop capital of `style.drop_cap_lines` lines, or of fewer lines
// (down to 2) when the paragraph is too short; none when no depth works or the paragraph does not
// open with a letter or digit.
std::optional<std::vector<Line>> layout_drop_cap(const Paragraph& paragraph,
                                                 const ParagraphStyle& style,
                                                 FontFeatures features, Length measure);

// The type size of a drop capital spanning the style's drop-capital lines, from the cap height of
// the family's regular face (not from the letter itself).
Length drop_cap_size(const ParagraphStyle& style);

}  // namespace qw
