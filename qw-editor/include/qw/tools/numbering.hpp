#pragma once
// How a piece's chapters are numbered.
#include <cstdint>

#include "qw/document.hpp"

namespace qw {

// 0: one run through the book (or no numbers yet); 1: starting again after each part heading;
// 2: not in order.
std::uint8_t chapter_numbering_mode(const Document& document);

}  // namespace qw
