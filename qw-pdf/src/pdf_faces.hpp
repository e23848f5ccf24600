#pragma once
#include "qw/font.hpp"

typedef struct _cairo_font_face cairo_font_face_t;

namespace qw {

// cairo's own face for a built-in font, made once per process on first use from any thread and
// kept for the life of the process.
cairo_font_face_t* pdf_font_face(FontKey key);

}  // namespace qw
