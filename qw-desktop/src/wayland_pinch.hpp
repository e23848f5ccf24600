#pragma once
// Touchpad pinches under Wayland: the compositor's pointer gestures, bound on SDL's connection.
// Their events come on the connection's default queue, which SDL dispatches as it waits.
#include <expected>
#include <string>

#include "pointer-gestures-unstable-v1-client-protocol.h"
#include "qw/pinch_sources.hpp"

namespace qw {

struct WaylandPinch {
    wl_surface* window = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    zwp_pointer_gestures_v1* gestures = nullptr;
    zwp_pointer_gesture_pinch_v1* pinch = nullptr;
    // The pinch under way began over the window itself (not over its decorations).
    bool over_window = false;
    PinchScale scale;
};

// Binds the gestures and a seat of the program's own beside SDL's, for the window's surface;
// the reason when the compositor offers no pointer gestures. `pinch` lives as long as the
// connection.
std::expected<void, std::string> attach_wayland_pinch(WaylandPinch& pinch, wl_display* display,
                                                      wl_surface* window);

// What the compositor's pinch events run, with the WaylandPinch as their data.
const zwp_pointer_gesture_pinch_v1_listener& wayland_pinch_listener();

}  // namespace qw
