#pragma once
// Character-level helpers over UTF-8 text for the readers and writers: decoding, full case
// mapping (root locale) and the Unicode properties the formats are read by.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qw::uni {

// The character at byte `i`, moving `i` past it; ill-formed bytes read as U+FFFD.
char32_t next_char(std::string_view text, std::size_t& i);
void append_utf8(std::string& out, char32_t c);
bool is_valid_utf8(std::string_view bytes);
std::size_t char_count(std::string_view text);

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);  // general categories Nd, Nl and No
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
inline bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// The words between runs of white space; never an empty word.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace qw::uni
