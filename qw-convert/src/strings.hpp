#pragma once
// Byte-level string helpers of the readers and writers.
#include <string>
#include <string_view>
#include <vector>

namespace qw::str {

// Every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
// The pieces between occurrences of `sep` (not empty); always at least one piece.
std::vector<std::string_view> split(std::string_view text, std::string_view sep);

}  // namespace qw::str
