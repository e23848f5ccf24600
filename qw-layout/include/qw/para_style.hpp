#pragma once
// The style a paragraph is actually set in: its kind's style adjusted by where it stands.
#include <cstddef>

#include "qw/document.hpp"
#include "qw/preset.hpp"

namespace qw {

// The effective style of paragraph `index` (which must be in range) of `document` under
// `preset`. Depends only on the paragraphs, the metadata and the preset.
ParagraphStyle paragraph_style_at(const Document& document, const Preset& preset,
                                  std::size_t index);

}  // namespace qw
