#pragma once
// Typeset pages as pictures: black type on a white page at a chosen resolution, recoloured to the
// theme afterwards.
#include "qw/canvas.hpp"
#include "qw/frame.hpp"
#include "qw/glyphs.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/page.hpp"
#include "qw/typesetter.hpp"

namespace qw {

// A new opaque frame of the page's size (rounded up, at least 1 × 1) holding the page in black
// on white. A page too large to draw is an internal fault ("page has a size").
Frame rasterize_page(GlyphCache& cache, const PageLayout& layout, const Page& page,
                     float resolution);

// Draws one line of a page whose origin is (x, y) in thousandths of a point, with the canvas's
// current source.
void draw_page_line(float resolution, Canvas& paint, GlyphCache& cache, Length x, Length y,
                    const Line& line);

// Recolours a black-on-white picture in place: black becomes `ink`, white `paper`, greys the mix,
// every pixel opaque.
void tint_page_image(Frame& frame, Colour ink, Colour paper);

}  // namespace qw
