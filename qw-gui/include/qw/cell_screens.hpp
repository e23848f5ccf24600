#pragma once
// The character-cell layer laid over the page view and the letters screen (the painters
// themselves are declared with the other screen painters, qw/screen_painters.hpp), and the room
// the page view leaves for the tour card to the right of the book.
#include <cstddef>
#include <cstdint>

#include "qw/cell_layer.hpp"
#include "qw/painter.hpp"

namespace qw {

// The whole cell columns of `grid`, centred in a window `width` pixels wide, that lie right of
// the book placed at `book`: 0 when the book reaches past the grid.
std::size_t columns_right_of_book(const CellGrid& grid, std::uint32_t width,
                                  const BookPlacement& book);

}  // namespace qw
