#pragma once
// What is drawn for a character a face lacks.
#include <optional>

#include "qw/font.hpp"

namespace qw {

// The box that stands for a character a face lacks, where the face's own missing glyph (glyph 0)
// has no outline: the ring between `outer` and `inner`, in font units, drawn from the glyph's pen
// position. None for a face whose missing glyph draws its own box.
struct MissingGlyphFrame {
    GlyphBox outer;
    GlyphBox inner;
};
std::optional<MissingGlyphFrame> missing_glyph_frame(FontKey key);

}  // namespace qw
