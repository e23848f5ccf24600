#pragma once
// Character-level helpers shared by every library: UTF-8 decoding and encoding, character
// boundaries, and the character classes of the editor (taken from ICU by their exact property).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

inline constexpr char32_t replacement_character = U'\uFFFD';

// One decoded character: its code point and its length in bytes (at least 1).
struct Utf8Char {
    char32_t code_point;
    std::size_t bytes;
};

// The well-formed UTF-8 sequence at the start of `text` (no overlongs, no surrogates, nothing
// above U+10FFFF); none when there is none, also for empty text.
std::optional<Utf8Char> decode_utf8_strict(std::string_view text);

// The character at `offset_bytes` (which must be below the size); a byte that begins no
// well-formed sequence reads as U+FFFD one byte long, so a walk always moves on.
Utf8Char decode_utf8_at(std::string_view text, std::size_t offset_bytes);

// Appends the UTF-8 form of `code_point`; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True at 0, at the size, and before any byte that is not a continuation byte; false past the end.
bool is_char_boundary(std::string_view text, std::size_t offset_bytes);
// The boundary after / before the one at `offset_bytes` (clamped to the text).
std::size_t next_char_boundary(std::string_view text, std::size_t offset_bytes);
std::size_t prev_char_boundary(std::string_view text, std::size_t offset_bytes);

// Code points in `text` (a byte of no well-formed sequence counts as one).
std::size_t char_count(std::string_view text);

// Terminal columns, summed over extended grapheme clusters: a cluster that shows as an emoji
// (U+FE0F after its base, a ZWJ sequence of pictographs, a skin-tone modifier) takes 2; any other
// cluster the widths of its code points (CR LF is one cluster of width 0).
std::size_t display_width(std::string_view text);
// The byte length of the longest beginning of whole clusters whose display width is at most
// `columns`.
std::size_t display_width_prefix(std::string_view text, std::size_t columns);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);
// The Unicode Alphabetic property.
bool is_alphabetic(char32_t code_point);
// A canonical combining class other than 0: a mark that attaches to the character before it.
bool is_non_starter(char32_t code_point);
// General categories Nd, Nl and No.
bool is_numeric(char32_t code_point);
// A letter or a number as the editor counts them: alphabetic or numeric.
bool is_alphanumeric(char32_t code_point);

// `text` without White_Space characters at both ends.
std::string_view trim_white_space(std::string_view text);

// Full case mapping with the root locale ("ß" becomes "SS").
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// The Unicode Lowercase and Uppercase properties.
bool is_lowercase(char32_t code_point);
bool is_uppercase(char32_t code_point);

// `text` without White_Space characters at its start / its end.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// The words between runs of white space; never an empty word.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace qw
