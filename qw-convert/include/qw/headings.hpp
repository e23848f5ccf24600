#pragma once
// Telling scene-break lines, part and chapter heading lines and heading numbers in prose.
#include <cstdint>
#include <string_view>

namespace qw {

// What classify_heading_line gives for a line that is no heading.
inline constexpr std::uint8_t NOT_A_HEADING = 255;

// True when the line (trimmed by the caller) is a scene-break mark such as "* * *" or "❦".
bool is_scene_break_line(std::string_view line);

// 1 (Part) or 2 (Chapter) for a heading line, NOT_A_HEADING otherwise.
std::uint8_t classify_heading_line(std::string_view line);

// True when the word reads as a number in figures, Roman numerals or English words.
bool parse_number(std::string_view word);

}  // namespace qw
