/*
 * Runs the pinch binding over a real Wayland connection inside the test process. FakeCompositor
 * serves one end of a socket pair on its own thread, while Window connects to the other end and
 * makes a surface. attach_wayland_pinch then binds on that same connection, and round trips on the
 * test's thread carry requests over and events back, until the pinches can be taken from the
 * queue. Both tests declare the FakeCompositor before the Window, so the client disconnects while
 * the server still runs.
 */
#include "wayland_pinch.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "pointer-gestures-unstable-v1-server-protocol.h"
#include "qw/pinch_sources.hpp"

namespace qw {
namespace {

// The server's request tables share their names with the interfaces: they are named as structs.

// A compositor of the test's own, on a thread of its own over a socket pair: a seat with a
// pointer, surfaces, and the pointer gestures. A pinch asked for at once brings a whole pinch
// over the client's last surface.
class FakeCompositor {
  public:
    explicit FakeCompositor(bool with_gestures) {
        display_ = wl_display_create();
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        // The wl_client owns the server's end from here on. wl_display_connect_to_fd takes over
        // the other end and closes it on disconnect, so this class closes neither.
        wl_client_create(display_, fds[0]);
        client_fd_ = fds[1];
        wl_global_create(display_, &wl_compositor_interface, 1, this, bind_compositor);
        wl_global_create(display_, &wl_seat_interface, 1, this, bind_seat);
        if (with_gestures)
            wl_global_create(display_, &zwp_pointer_gestures_v1_interface, 1, this, bind_gestures);
        thread_ = std::jthread([this](std::stop_token stop) {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop.stop_requested()) {
                // Waiting at most 10 ms bounds how long a stop request goes unnoticed. The request
                // handlers below run inside this dispatch and only queue their events; the flush
                // after it sends them.
                wl_event_loop_dispatch(loop, 10);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~FakeCompositor() {
        // The thread must be gone before the display is torn down, since it dispatches on it
        // without a lock. wl_display_destroy does not destroy clients, so they go first.
        thread_.request_stop();
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    int client_fd() const { return client_fd_; }

  private:
    // Works only for resources that were given the FakeCompositor as user data: compositor,
    // surface, seat and gestures. The pointer and pinch resources carry null.
    static FakeCompositor& of(wl_resource* resource) {
        return *static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
    }

    static void create_surface(wl_client* client, wl_resource* resource, std::uint32_t id) {
        static const struct wl_surface_interface surface {};
        wl_resource* made = wl_resource_create(client, &wl_surface_interface, 1, id);
        wl_resource_set_implementation(made, &surface, &of(resource), nullptr);
        of(resource).surface_ = made;
    }
    static void bind_compositor(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
        static const struct wl_compositor_interface compositor { create_surface, nullptr };
        wl_resource* made = wl_resource_create(client, &wl_compositor_interface, 1, id);
        wl_resource_set_implementation(made, &compositor, data, nullptr);
    }

    static void get_pointer(wl_client* client, wl_resource*, std::uint32_t id) {
        static const struct wl_pointer_interface pointer {};
        wl_resource* made = wl_resource_create(client, &wl_pointer_interface, 1, id);
        wl_resource_set_implementation(made, &pointer, nullptr, nullptr);
    }
    static void bind_seat(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
        static const struct wl_seat_interface seat { get_pointer, nullptr, nullptr, nullptr };
        wl_resource* made = wl_resource_create(client, &wl_seat_interface, 1, id);
        wl_resource_set_implementation(made, &seat, data, nullptr);
        // A client may ask for a pointer only once it knows of this capability, so sending it on
        // the bind starts the chain that leads to get_pinch.
        wl_seat_send_capabilities(made, WL_SEAT_CAPABILITY_POINTER);
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    static void get_pinch(wl_client* client, wl_resource* resource, std::uint32_t id,
                          wl_resource*) {
        static const struct zwp_pointer_gesture_pinch_v1_interface pinch { destroy };
        wl_resource* made =
            wl_resource_create(client, &zwp_pointer_gesture_pinch_v1_interface, 1, id);
        wl_resource_set_implementation(made, &pinch, nullptr, nullptr);
        wl_resource* surface = of(resource).surface_;
        // The whole gesture is queued while the request is handled, so no later trigger is needed.
        // Both scales are relative to the begin, not to the update before, and are exact in
        // Wayland's 24.8 fixed point (320/256 and 384/256).
        zwp_pointer_gesture_pinch_v1_send_begin(made, 1, 10, surface, 2);
        zwp_pointer_gesture_pinch_v1_send_update(made, 11, 0, 0, wl_fixed_from_double(1.25), 0);
        zwp_pointer_gesture_pinch_v1_send_update(made, 12, 0, 0, wl_fixed_from_double(1.5), 0);
        zwp_pointer_gesture_pinch_v1_send_end(made, 2, 13, 0);
    }
    static void bind_gestures(wl_client* client, void* data, std::uint32_t, std::uint32_t id) {
        static const struct zwp_pointer_gestures_v1_interface gestures {
            nullptr, get_pinch, nullptr, nullptr
        };
        wl_resource* made = wl_resource_create(client, &zwp_pointer_gestures_v1_interface, 1, id);
        wl_resource_set_implementation(made, &gestures, data, nullptr);
    }

    wl_display* display_ = nullptr;
    int client_fd_ = -1;
    wl_resource* surface_ = nullptr;
    std::jthread thread_;
};

// The window's side: a connection with a surface made on it, as SDL's would be.
struct Window {
    explicit Window(int fd) : display(wl_display_connect_to_fd(fd)) {
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &listener, this);
        // The first round trip brings the registry's globals, so compositor is set before it is
        // used; the second returns once the server has handled the surface's creation.
        wl_display_roundtrip(display);
        surface = wl_compositor_create_surface(compositor);
        wl_display_roundtrip(display);
    }
    ~Window() {
        // Proxies have to go before their connection does. wl_proxy_destroy frees only the
        // client's side and sends no request; null entries are skipped because an attach may not
        // have bound everything.
        for (wl_proxy* proxy : owned)
            if (proxy != nullptr) wl_proxy_destroy(proxy);
        wl_surface_destroy(surface);
        wl_compositor_destroy(compositor);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
    }

    static void global(void* data, wl_registry* r, std::uint32_t name, const char* interface,
                       std::uint32_t) {
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            static_cast<Window*>(data)->compositor =
                static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener listener{global, global_remove};

    wl_display* display;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_surface* surface = nullptr;
    std::vector<wl_proxy*> owned;  // what the pinch bound, let go at the end
};

// Copies the pointers as they stand at the call, so it belongs after the last round trip that may
// bind something. The casts hold because libwayland's typed client objects are wl_proxy
// underneath.
void let_go_with(Window& window, const WaylandPinch& pinch) {
    window.owned = {
        reinterpret_cast<wl_proxy*>(pinch.pinch), reinterpret_cast<wl_proxy*>(pinch.pointer),
        reinterpret_cast<wl_proxy*>(pinch.gestures), reinterpret_cast<wl_proxy*>(pinch.seat),
        reinterpret_cast<wl_proxy*>(pinch.registry)};
}

TEST(WaylandPinch, BoundOnTheConnectionItsPinchesOverTheWindowWaitForTheLoop) {
    (void)take_queued_pinches();
    FakeCompositor compositor(true);
    ASSERT_GE(compositor.client_fd(), 0);
    Window window(compositor.client_fd());
    ASSERT_NE(window.surface, nullptr);

    WaylandPinch pinch;
    ASSERT_TRUE(attach_wayland_pinch(pinch, window.display, window.surface));
    // The seat's pointer, the pinch asked for on it, and the compositor's pinch that follows.
    std::vector<PinchInput> got;
    // The limit turns a pinch that never arrives into a failed size check below instead of an
    // endless loop.
    for (int i = 0; i < 20 && got.size() < 2; ++i) {
        ASSERT_GE(wl_display_roundtrip(window.display), 0);
        for (const PinchInput& p : take_queued_pinches()) got.push_back(p);
    }
    // Comes before the asserts below, because a failing ASSERT returns from the test at once and
    // the Window would then not free these proxies.
    let_go_with(window, pinch);
    ASSERT_TRUE(pinch.pinch);
    ASSERT_EQ(got.size(), 2u);
    // Each delta is the change relative to the scale before it: 1.25 / 1 - 1 = 0.25, then 1.5 /
    // 1.25 - 1 = 0.2. The begin and the end add no input of their own.
    EXPECT_DOUBLE_EQ(got[0].delta, 0.25);
    EXPECT_DOUBLE_EQ(got[1].delta, 0.2);
    EXPECT_FALSE(got[0].at);  // the compositor says nothing of where: the pointer's place serves
    EXPECT_FALSE(pinch.over_window);
}

TEST(WaylandPinch, ACompositorWithoutPointerGesturesIsSaidToHaveNone) {
    FakeCompositor compositor(false);
    ASSERT_GE(compositor.client_fd(), 0);
    Window window(compositor.client_fd());
    WaylandPinch pinch;
    const auto attached = attach_wayland_pinch(pinch, window.display, window.surface);
    // Needed after a refusal too: the attach may have bound other objects before it found the
    // gestures missing.
    let_go_with(window, pinch);
    ASSERT_FALSE(attached);
    EXPECT_EQ(attached.error(), "the compositor has no pointer gestures");
    EXPECT_FALSE(attach_wayland_pinch(pinch, nullptr, nullptr));
}

}  // namespace
}  // namespace qw
