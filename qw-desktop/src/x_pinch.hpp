#pragma once
// Touchpad pinches under X11: XInput 2.4's gesture events on the window, which SDL hands on as
// window-system events. Kept apart: Xlib's headers define macros that clash with the editor's
// names.
#include <expected>
#include <optional>
#include <string>

#include "qw/pinch_sources.hpp"

struct _XDisplay;
union _XEvent;
union SDL_Event;

namespace qw {

struct XPinchSource {
    _XDisplay* display = nullptr;
    int opcode = -1;  // the XInput extension's, which its events carry
    PinchScale scale;
};

// Selects the pinch events on the window, beside the XInput events SDL selected there itself;
// the reason when the server has no XInput 2.4 or refuses them.
std::expected<void, std::string> select_x_pinch(XPinchSource& source, unsigned long window);

// The change an X event brings when it is one of the window's pinch events. Its data is read
// where SDL has not fetched it already.
std::optional<PinchInput> x_pinch_of(XPinchSource& source, _XEvent& event);

// The window's source, once asked for.
XPinchSource& x_pinch_source();

// SDL's watch on the events it queues: the window-system events that bring a pinch leave it
// queued for the loop, which takes it at the event.
int watch_window_system_events(void* unused, SDL_Event* event);

}  // namespace qw
