#pragma once
// What the readers and writers need beyond qw/unicode.hpp: a whole-text UTF-8 check and a
// character reader that moves on.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qw/unicode.hpp"

namespace qw::uni {

// The character at byte `i`, moving `i` past it; a stray byte reads as U+FFFD.
inline char32_t next_char(std::string_view text, std::size_t& i) {
    const Utf8Char c = decode_utf8_at(text, i);
    i += c.bytes;
    return c.code_point;
}

bool is_valid_utf8(std::string_view bytes);

// Case mapping, case properties, trims and word splitting are the shared ones of qw/unicode.hpp.
using qw::is_lowercase;
using qw::is_uppercase;
using qw::split_white_space;
using qw::to_lower;
using qw::to_upper;
using qw::trim_end;
using qw::trim_start;

}  // namespace qw::uni
