#pragma once
// Glyph outlines and drawing type: the outline cache every painter shares, one laid-out line at
// any scale, and short interface strings with a fallback for characters a face lacks.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "qw/font.hpp"
#include "qw/frame.hpp"
#include "qw/line.hpp"
#include "qw/path.hpp"

namespace qw {

// Outlines in font units, y up as in the font, by face and glyph id. A glyph without contours is
// kept as none, so that it is looked up once only. Entries are never removed: the map holds at
// most the glyphs of the twelve faces that were ever drawn, at every size.
struct GlyphCache {
    std::unordered_map<std::uint64_t, std::optional<Path>> outlines;
    bool small_caps = false;           // draw_text shapes with small capitals while it is set
    std::uint64_t outlines_built = 0;  // lookups that had to read the font
};

// The glyph's outline, or null when it has none.
const Path* glyph_path(GlyphCache& cache, FontKey key, std::uint16_t glyph_id);

// Draws `line` with its origin at the pixel (x, y), every typesetting length times `scale`.
void draw_line_at(GlyphCache& cache, Frame& frame, const Line& line, Colour colour, float x,
                  float y, float scale);

// Shapes `text` with kerning at `size` pixels to the em and draws it from x on the baseline y;
// answers the advance in pixels. A character the face lacks is drawn in another face or as a
// near substitute.
float draw_text(GlyphCache& cache, Frame& frame, std::string_view text, FontKey key, Colour colour,
                float size, float x, float y);

}  // namespace qw
