// Stand-ins for what the key handling and the tick call of parts built later: they answer as
// though nothing were there to do.
#include <chrono>

#include "qw/letters/letters.hpp"
#include "qw/view/sheet_camera.hpp"

namespace qw {

// The letter sheets: until their zoomed view is built, the page neither scrolls nor zooms by
// keys.
bool SheetCamera::scroll_page(int) {
    return false;
}

bool SheetCamera::zoom_step(int) {
    return false;
}

// The letters: looked for again after a minute of idling, until their loop sets its own pause.
std::chrono::nanoseconds letters_pause() {
    return std::chrono::seconds(60);
}

}  // namespace qw
