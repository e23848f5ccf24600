#pragma once
// The piece as a book on paper: a two-page spread between cloth boards and marbled endpapers, one
// whole page, or one page cut to its text block, drawn from the kept page pictures.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qw/frame.hpp"
#include "qw/painter.hpp"

namespace qw {

struct App;

// The page indices drawn, left to right.
using ShownPages = std::vector<std::size_t>;

// Page-view modes: 0 the back endpapers, 1 the front endpapers, 2 the pages.
using PageViewMode = std::uint8_t;

// Draws the book for the page the App shows into the frame (already paper), the window being
// width × height pixels. Records where the book lies and whether more wants drawing.
ShownPages draw_paper(Painter& painter, Frame& frame, App& app, std::size_t page_index,
                      PageViewMode mode, float width, float height);

// Copies width × height pixels from the source's column source_x and row 0 to (x, y) without
// blending, clipped to both frames.
void copy_rect(Frame& destination, const Frame& source, std::uint32_t source_x, std::uint32_t width,
               std::uint32_t height, std::int32_t x, std::int32_t y);

// Darkens a band of columns inside the page along its left edge (its right edge when `right`),
// 16 % at the edge fading to nothing.
void shade_gutter(Frame& frame, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, bool right);

// The marbled sheet resampled bilinearly to width × height (each side at least 1), opaque:
// pixel (x, y) blends the four sheet pixels around (x × sheet width / width, y × sheet height /
// height), indices held to the sheet, each channel rounded and clamped. Faults "a size" when the
// frame cannot be made. The rows are shared among up to 4 threads when there are processors for
// them; the pixels are the same for any number.
Frame fit_marble_sheet(const Frame& sheet, std::uint32_t width, std::uint32_t height);
Frame fit_marble_sheet(const Frame& sheet, std::uint32_t width, std::uint32_t height,
                       std::size_t processors);
// Several sheets fitted to one size at once, the rows of all of them shared out in one round of
// bands; each the same as fitting it alone.
std::vector<Frame> fit_marble_sheets(std::span<const Frame* const> sheets, std::uint32_t width,
                                     std::uint32_t height, std::size_t processors);

// The pages of the following spread, then of the preceding one, that exist and are not shown.
std::vector<std::size_t> neighbour_pages(std::size_t first, std::size_t count,
                                         const ShownPages& shown, const App& app);

}  // namespace qw
