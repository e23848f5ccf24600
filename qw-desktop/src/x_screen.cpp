// Kept apart: Xlib's header defines macros (None, Status…) that clash with the editor's names.
#include "x_screen.hpp"

#include <X11/Xlib.h>

#include <cstdlib>

namespace qw {

std::optional<std::pair<int, int>> x_screen_figures() {
    if (std::getenv("DISPLAY") == nullptr) return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    const int screen = DefaultScreen(display);
    const std::pair<int, int> figures{DisplayWidth(display, screen), DisplayWidthMM(display, screen)};
    XCloseDisplay(display);
    return figures;
}

}  // namespace qw
