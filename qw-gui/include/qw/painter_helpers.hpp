#pragma once
// Small helpers of the screen painters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qw/page_image.hpp"

namespace qw {

// The first n characters of the text (all of them when it has fewer).
std::string take_chars(std::string_view text, std::size_t n);

// Keeps, at the front of the list and in their order, the page numbers that `cache` holds no
// picture of at this resolution for an equal page list; answers how many there are.
std::size_t pages_to_rasterise(std::vector<std::size_t>& page_numbers,
                               const std::vector<PageImage>& cache, std::uint32_t resolution,
                               const SharedPages& pages);

}  // namespace qw
