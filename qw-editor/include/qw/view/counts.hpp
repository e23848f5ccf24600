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
// "1 word", "9,999 words", "12.3k words", "120k words".
std::string word_count_label(std::uint64_t count);

}  // namespace qw
