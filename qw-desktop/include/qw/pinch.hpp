#pragma once
// Two fingers zooming an open letter: a touchpad's pinch under X11 or Wayland and a touch
// screen's two-finger gesture, each turned into the editor's zoom by one function.
#include <cstdint>
#include <optional>
#include <utility>

#include "qw/pinch_sources.hpp"
#include "qw/shell.hpp"

struct SDL_MultiGestureEvent;

namespace qw {

// The one way a pinch reaches the editor: only while the app lock is open and a letter is open.
void handle_pinch(Shell& shell, const PinchInput& pinch);

// The pinches the window system left queued.
void handle_queued_pinches(Shell& shell);

// A touch screen's gesture: two fingers moving apart or together; SDL gives their centre as a
// fraction of the window.
std::optional<PinchInput> multigesture_pinch(const SDL_MultiGestureEvent& gesture,
                                             std::pair<std::uint32_t, std::uint32_t> window_pixels);

}  // namespace qw
