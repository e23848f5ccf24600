// Kept apart from the editor's headers: SDL's window-system header brings Xlib's macros.
#include "qw/pinch_sources.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cmath>

#include "wayland_pinch.hpp"
#include "x_pinch.hpp"

namespace qw {

namespace {

std::vector<PinchInput>& queued() {
    static std::vector<PinchInput> pinches;
    return pinches;
}

// The source lives as long as the window system's connection: never torn down.
WaylandPinch& wayland_source() {
    static auto* source = new WaylandPinch;
    return *source;
}

bool usable_scale(double value) {
    return std::isfinite(value) && value > 0;
}

std::expected<void, std::string> start_x_pinch(const SDL_SysWMinfo& info) {
    XPinchSource& source = x_pinch_source();
    source.display = info.info.x11.display;
    if (auto selected = select_x_pinch(source, info.info.x11.window); !selected) return selected;
    // A watch, not a filter: setting a filter drops the events already queued.
    SDL_AddEventWatch(watch_window_system_events, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return {};
}

}  // namespace

XPinchSource& x_pinch_source() {
    static auto* source = new XPinchSource;
    return *source;
}

// Runs as SDL queues each event, on the thread that queues it. The window-system events come
// only from the UI thread's pumping, while the event's data is still there to read; the loop
// takes the pinch at the event itself.
int watch_window_system_events(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 0;
    SDL_SysWMmsg* message = event->syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return 0;
    if (const std::optional<PinchInput> change =
            x_pinch_of(x_pinch_source(), message->msg.x11.event))
        queue_pinch(*change);
    return 0;
}

std::optional<PinchInput> pinch_change(PinchScale& scale, PinchPhase phase, double value,
                                       std::optional<std::pair<float, float>> at) {
    switch (phase) {
        case PinchPhase::Begin:
            scale.last = usable_scale(value) ? value : 1.0;
            return std::nullopt;
        case PinchPhase::End:
            scale.last.reset();
            return std::nullopt;
        case PinchPhase::Update:
            break;
    }
    if (!usable_scale(value)) return std::nullopt;
    const std::optional<double> last = scale.last;
    scale.last = value;
    if (!last || value == *last) return std::nullopt;
    return PinchInput{value / *last - 1, at};
}

void queue_pinch(const PinchInput& pinch) {
    queued().push_back(pinch);
}

std::vector<PinchInput> take_queued_pinches() {
    return std::exchange(queued(), {});
}

std::uint32_t pinch_wake_type() {
    static const Uint32 type = [] {
        const Uint32 t = SDL_RegisterEvents(1);
        return t == static_cast<Uint32>(-1) ? 0 : t;
    }();
    return type;
}

void post_pinch_wake() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || pinch_wake_type() == 0) return;
    SDL_Event event{};
    event.type = pinch_wake_type();
    (void)SDL_PushEvent(&event);
}

std::expected<void, std::string> start_pinch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
        return std::unexpected(std::string("the window system says nothing of the window"));
    switch (info.subsystem) {
        case SDL_SYSWM_X11:
            return start_x_pinch(info);
        case SDL_SYSWM_WAYLAND:
            (void)pinch_wake_type();
            return attach_wayland_pinch(wayland_source(), info.info.wl.display,
                                        info.info.wl.surface);
        default:
            return std::unexpected(std::string("the window system is neither X11 nor Wayland"));
    }
}

}  // namespace qw
