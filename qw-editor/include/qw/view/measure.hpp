#pragma once
// How wide a piece's page is in characters of its body type.
#include <cstddef>

#include "qw/preset.hpp"

namespace qw {

// Body-text characters that fit on one line of the preset's page, from the mean advance of a
// sample sentence. Shapes once per call: for building an editor state, not for every frame.
std::size_t chars_per_line(const Preset& preset);

}  // namespace qw
