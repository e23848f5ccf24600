#pragma once
// Numbers as the writer reads them.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// "1,234,567".
std::string format_count(std::uint64_t count);
// "1 word", "2,000 words".
std::string count_with_noun(std::uint64_t n, std::string_view singular, std::string_view plural);
// A word total as the status line and lists show it: "9,999 words", "10.0k words", "1,235k words".
std::string word_count_label(std::uint64_t n);

}  // namespace qw
