#pragma once
// How wide a piece's page is in characters of its body type.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qw/preset.hpp"

namespace qw {

// Body-text characters that fit on one line of the preset's page, from the mean advance of a
// sample sentence; never 0. Shapes once per call: for building an editor state, not for every
// frame.
std::size_t chars_per_line(const Preset& preset);

// The text word-wrapped into lines of at most `width` display columns, split at white space; a
// word wider than the line is cut into pieces of at most max(width, 2) columns. "* * *" stays
// one word. No words, no lines.
std::vector<std::string> wrap_to_width(std::string_view text, std::size_t width);

}  // namespace qw
