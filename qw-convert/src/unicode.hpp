#pragma once
// What the readers and writers need beyond qw/unicode.hpp: full case mapping (root locale),
// the case properties, one-sided trims, word splitting and a whole-text UTF-8 check.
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

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// The words between runs of white space; never an empty word.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace qw::uni
