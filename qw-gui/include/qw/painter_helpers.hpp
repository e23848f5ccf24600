#pragma once
// Small helpers of the screen painters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/frame.hpp"
#include "qw/page_image.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;
struct Painter;

// The first n characters of the text (all of them when it has fewer).
std::string take_chars(std::string_view text, std::size_t n);


// The status line of a pixel screen: the items at the first level whose texts fit `width` at
// `size` (a character taken as 0.6 of the size), level 9 when none does; with no items the two
// fallback texts, the right one dropped when both do not fit.
std::pair<std::string, std::string> fit_status_line(std::span<const StatusItem> items,
                                                    std::string_view left, std::string_view right,
                                                    float size, float width);

// Keeps, at the front of the list and in their order, the page numbers that `cache` holds no
// picture of at this resolution for an equal page list; answers how many there are.
// The page view as it was before the App's field opened: drawn for the screen the App remembers
// behind the field (the writing screen when it remembers none), the App keeping its field.
std::optional<Frame> draw_page_view_behind(Painter& painter, App& app, std::uint32_t width,
                                           std::uint32_t height);

std::size_t pages_to_rasterise(std::vector<std::size_t>& page_numbers,
                               const std::vector<PageImage>& cache, std::uint32_t resolution,
                               const SharedPages& pages);

}  // namespace qw
