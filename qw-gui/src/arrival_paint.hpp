#pragma once
// What the letter scene's build and its frames share: pictures drawn into pictures.
#include <cairo.h>

#include "qw/frame.hpp"

namespace qw {

// Draws `picture` over `onto` through the matrix at the opacity, source-over, with the sampling.
void draw_picture(Frame& onto, const Frame& picture, const cairo_matrix_t& placement,
                  double opacity = 1, cairo_filter_t filter = CAIRO_FILTER_NEAREST);

}  // namespace qw
