// Stand-ins until the letter view and the transitions are built: none gives a frame, and the
// writing frame shows as it is.
#include "qw/screen_painters.hpp"

namespace qw {

std::optional<Frame> draw_letter_view(Painter&, App&, std::uint32_t, std::uint32_t) {
    return std::nullopt;
}

}  // namespace qw
