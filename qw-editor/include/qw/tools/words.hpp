#pragma once
// Word counts as the writer reads them.
#include <cstdint>
#include <string_view>

namespace qw {

// The white-space-separated pieces of the text that hold a letter or digit.
std::uint64_t count_words(std::string_view text);

}  // namespace qw
