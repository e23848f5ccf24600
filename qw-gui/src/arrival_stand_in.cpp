// Until the seal, the folded letter and its opening are drawn, an arriving letter shows the page
// view it opens onto from its first moment.
#include "qw/arrival.hpp"

#include <algorithm>

namespace qw {

ArrivalScene build_arrival_scene(GlyphCache&, const Frame& page_view, const BookPlacement&, Rgb,
                                 Rgb, Rgb, const std::optional<std::string>&, bool waiting) {
    return ArrivalScene{page_view, waiting};
}

void draw_arrival_scene(const ArrivalScene& scene, Frame& frame, std::uint8_t,
                        std::span<const UnderLetter>, bool, float) {
    const Frame& from = scene.page_view;
    const std::uint32_t w = std::min(from.width(), frame.width());
    for (std::uint32_t y = 0; y < std::min(from.height(), frame.height()); ++y)
        std::copy(from.row(y), from.row(y) + w, frame.row(y));
}

Frame draw_arrival_still(const ArrivalScene& scene) {
    return scene.page_view;
}

}  // namespace qw
