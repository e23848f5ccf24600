/*
 * Turns the compositor's touchpad pinches into the app's pinch input. attach_wayland_pinch listens
 * to the registry, which binds the gestures and the first seat; the seat's capabilities then make
 * and drop the pointer and its pinch object. Scale changes during a pinch go through pinch_change,
 * and what it reports is queued and followed by a wake. The callbacks share one WaylandPinch by
 * address, so it must not move while events can come.
 */
#include "wayland_pinch.hpp"

#include <cstring>

namespace qw {

namespace {

void pinch_begin(void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, std::uint32_t,
                 wl_surface* surface, std::uint32_t) {
    auto& state = *static_cast<WaylandPinch*>(data);
    // A pinch begun elsewhere leaves this false, and its updates are dropped until another begins
    // over the window.
    state.over_window = surface != nullptr && surface == state.window;
    if (state.over_window) (void)pinch_change(state.scale, PinchPhase::Begin, 1.0, std::nullopt);
}

// The scale since the pinch began; the compositor says nothing of where the fingers are.
void pinch_update(void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, wl_fixed_t, wl_fixed_t,
                  wl_fixed_t scale, wl_fixed_t) {
    auto& state = *static_cast<WaylandPinch*>(data);
    if (!state.over_window) return;
    // Wayland sends the scale as fixed point with 8 fraction bits: a raw 384 is 1.5.
    if (const std::optional<PinchInput> change = pinch_change(
            state.scale, PinchPhase::Update, wl_fixed_to_double(scale), std::nullopt)) {
        queue_pinch(*change);
        post_pinch_wake();
    }
}

void pinch_end(void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, std::uint32_t,
               std::int32_t) {
    auto& state = *static_cast<WaylandPinch*>(data);
    (void)pinch_change(state.scale, PinchPhase::End, 1.0, std::nullopt);
    state.over_window = false;
}

constexpr zwp_pointer_gesture_pinch_v1_listener kPinchListener{pinch_begin, pinch_update,
                                                               pinch_end};

// The seat's pointer comes and goes with the device; the pinch is asked for on each new one.
void seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto& state = *static_cast<WaylandPinch*>(data);
    // Capabilities answer the seat's bind, so they come after the globals listed at first,
    // whichever order the seat and the gestures were listed in.
    if (state.gestures == nullptr) return;
    const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    // Capabilities are sent again when any of them changes; comparing with the pointer held keeps
    // a second one from being made.
    if (has_pointer && state.pointer == nullptr) {
        state.pointer = wl_seat_get_pointer(seat);
        state.pinch = zwp_pointer_gestures_v1_get_pinch_gesture(state.gestures, state.pointer);
        zwp_pointer_gesture_pinch_v1_add_listener(state.pinch, &kPinchListener, &state);
    } else if (!has_pointer && state.pointer != nullptr) {
        // The pinch object was made from the pointer, so it goes first.
        zwp_pointer_gesture_pinch_v1_destroy(state.pinch);
        wl_pointer_destroy(state.pointer);
        state.pinch = nullptr;
        state.pointer = nullptr;
        // A device that goes away in the middle of a pinch must not leave it under way.
        state.over_window = false;
    }
}

// The seat is bound at version 1, which has no name event; this fills the listener's slot.
void seat_name(void*, wl_seat*, const char*) {}

constexpr wl_seat_listener kSeatListener{seat_capabilities, seat_name};

void registry_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto& state = *static_cast<WaylandPinch*>(data);
    // Version 1 of each holds all a pinch needs.
    if (std::strcmp(interface, zwp_pointer_gestures_v1_interface.name) == 0 &&
        state.gestures == nullptr)
        state.gestures = static_cast<zwp_pointer_gestures_v1*>(
            wl_registry_bind(registry, name, &zwp_pointer_gestures_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && state.seat == nullptr) {
        // The first seat listed is kept, and later ones are passed over.
        state.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(state.seat, &kSeatListener, &state);
    }
}

// Nothing is let go here: objects already bound stay in the state.
void registry_global_remove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{registry_global, registry_global_remove};

}  // namespace

const zwp_pointer_gesture_pinch_v1_listener& wayland_pinch_listener() {
    return kPinchListener;
}

std::expected<void, std::string> attach_wayland_pinch(WaylandPinch& pinch, wl_display* display,
                                                      wl_surface* window) {
    if (display == nullptr || window == nullptr)
        return std::unexpected(std::string("the window has no Wayland surface"));
    // Set before anything is dispatched, since pinch_begin compares surfaces with it.
    pinch.window = window;
    pinch.registry = wl_display_get_registry(display);
    wl_registry_add_listener(pinch.registry, &kRegistryListener, &pinch);
    // The globals arrive within the round trip; the seat's capabilities may come later, as SDL
    // dispatches.
    if (wl_display_roundtrip(display) < 0)
        return std::unexpected(std::string("the compositor did not answer"));
    if (pinch.gestures == nullptr)
        return std::unexpected(std::string("the compositor has no pointer gestures"));
    if (pinch.seat == nullptr) return std::unexpected(std::string("the compositor has no seat"));
    // Requests made by the callbacks during the round trip may still be buffered; this sends them
    // without waiting for SDL's next turn.
    wl_display_flush(display);
    return {};
}

}  // namespace qw
