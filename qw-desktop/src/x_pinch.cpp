#include "x_pinch.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace qw {

namespace {

int g_x_errors = 0;

int count_x_error(Display*, XErrorEvent*) {
    ++g_x_errors;
    return 0;
}

std::optional<PinchPhase> phase_of(int evtype) {
    switch (evtype) {
        case XI_GesturePinchBegin:
            return PinchPhase::Begin;
        case XI_GesturePinchUpdate:
            return PinchPhase::Update;
        case XI_GesturePinchEnd:
            return PinchPhase::End;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::expected<void, std::string> select_x_pinch(XPinchSource& source, unsigned long window) {
    Display* display = source.display;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 4;
    if (display == nullptr ||
        !XQueryExtension(display, "XInputExtension", &source.opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 4))
        return std::unexpected(std::string("the X server has no XInput 2.4"));

    // A selection replaces this client's earlier one on the window: SDL's touch events stay.
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    int count = 0;
    if (XIEventMask* selected = XIGetSelectedEvents(display, window, &count)) {
        for (int i = 0; i < count; ++i)
            if (selected[i].deviceid == XIAllMasterDevices)
                std::memcpy(bits.data(), selected[i].mask,
                            std::min<std::size_t>(static_cast<std::size_t>(selected[i].mask_len),
                                                  bits.size()));
        XFree(selected);
    }
    XISetMask(bits.data(), XI_GesturePinchBegin);
    XISetMask(bits.data(), XI_GesturePinchUpdate);
    XISetMask(bits.data(), XI_GesturePinchEnd);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};

    // Xlib's own handler would end the program on a refusal.
    g_x_errors = 0;
    XSync(display, False);
    const auto before = XSetErrorHandler(count_x_error);
    XISelectEvents(display, window, &mask, 1);
    XSync(display, False);
    XSetErrorHandler(before);
    if (g_x_errors != 0)
        return std::unexpected(std::string("the X server refused the pinch events"));
    return {};
}

std::optional<PinchInput> x_pinch_of(XPinchSource& source, XEvent& event) {
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != source.opcode) return std::nullopt;
    const std::optional<PinchPhase> phase = phase_of(cookie.evtype);
    if (!phase) return std::nullopt;
    // SDL fetches the data of XInput events before it hands them on (older versions after).
    const bool fetched_here = cookie.data == nullptr;
    if (fetched_here && (source.display == nullptr || !XGetEventData(source.display, &cookie)))
        return std::nullopt;
    const auto& pinch = *static_cast<const XIGesturePinchEvent*>(cookie.data);
    std::optional<PinchInput> change = pinch_change(
        source.scale, *phase, pinch.scale,
        std::pair{static_cast<float>(pinch.event_x), static_cast<float>(pinch.event_y)});
    if (fetched_here) XFreeEventData(source.display, &cookie);
    return change;
}

}  // namespace qw
