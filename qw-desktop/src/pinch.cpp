/*
 * Turns two-finger gestures and queued pinches into zooming of the open letter, each zoom followed
 * by a request to redraw.
 */
#include "qw/pinch.hpp"

#include <SDL.h>

namespace qw {

void handle_pinch(Shell& shell, const PinchInput& pinch) {
    // A pinch that comes while locked or without a letter is dropped, not kept for later.
    if (!shell.app.lock_state.is_open() || !shell.app.letter_app) return;
    // A pinch without a place of its own zooms about the pointer.
    const auto [x, y] = pinch.at.value_or(shell.cursor);
    shell.app.zoom_by(1 + pinch.delta, x, y);
    request_redraw(shell);
}

void handle_queued_pinches(Shell& shell) {
    for (const PinchInput& pinch : take_queued_pinches()) handle_pinch(shell, pinch);
}

std::optional<PinchInput> multigesture_pinch(
    const SDL_MultiGestureEvent& gesture, std::pair<std::uint32_t, std::uint32_t> window_pixels) {
    // Three fingers and more, and two that only turn or slide, are not a pinch.
    if (gesture.numFingers != 2 || gesture.dDist == 0) return std::nullopt;
    // SDL gives the centre as a fraction of the window: 0.5 across 800 pixels is 400.
    return PinchInput{gesture.dDist,
                      std::pair{gesture.x * static_cast<float>(window_pixels.first),
                                gesture.y * static_cast<float>(window_pixels.second)}};
}

}  // namespace qw
