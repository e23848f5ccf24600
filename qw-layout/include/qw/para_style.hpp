#pragma once
// The style a paragraph is actually set in: its kind's style adjusted by where it stands.
#include <cstddef>
#include <vector>

#include "qw/document.hpp"
#include "qw/preset.hpp"

namespace qw {

// The effective style of paragraph `index` (which must be in range) of `document` under
// `preset`. Depends only on the paragraphs, the metadata and the preset.
ParagraphStyle paragraph_style_at(const Document& document, const Preset& preset,
                                  std::size_t index);

// The effective style of every paragraph, with the facts that look at the whole piece (scene
// numbers, the widest letter lines) worked out once, so a pagination stays linear in the piece.
std::vector<ParagraphStyle> paragraph_styles(const Document& document, const Preset& preset);

}  // namespace qw
