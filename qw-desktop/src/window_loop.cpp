#include "qw/window_loop.hpp"

#include <SDL.h>
#include <cairo.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/desktop_actions.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fault.hpp"
#include "qw/frame_events.hpp"
#include "qw/pinch.hpp"
#include "qw/status_texts.hpp"
#include "qw/unicode.hpp"
#include "qw/user_event.hpp"
#include "qw/user_events.hpp"
#include "qw/window_keys.hpp"
#include "window_icon.hpp"

namespace qw {

namespace {

bool g_fail_window = false;
int g_failed_connections = 0;

bool wayland_session() {
    return std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("WAYLAND_SOCKET") != nullptr;
}

std::optional<std::string> read_clipboard() {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

bool write_clipboard(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

struct PngReader {
    const unsigned char* at;
    const unsigned char* end;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (static_cast<std::size_t>(r->end - r->at) < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The program's icon; cairo decodes it premultiplied and the icon wants straight alpha.
void set_window_icon(SDL_Window* window) {
    PngReader reader{qw_window_icon, qw_window_icon_end};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(read_png_bytes, &reader);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(png) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(png);
        return;
    }
    cairo_surface_flush(png);
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    std::vector<std::uint32_t> straight(static_cast<std::size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(png);
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            const auto un = [a](std::uint32_t c) {
                return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
            };
            straight[static_cast<std::size_t>(y) * w + x] =
                a << 24 | un(p >> 16 & 0xff) << 16 | un(p >> 8 & 0xff) << 8 | un(p & 0xff);
        }
    }
    cairo_surface_destroy(png);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), w, h, 32, w * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

std::pair<std::uint32_t, std::uint32_t> window_size_pixels(SDL_Window* window) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

float window_scale(SDL_Window* window) {
    int lw = 0;
    int lh = 0;
    SDL_GetWindowSize(window, &lw, &lh);
    const auto [pw, ph] = window_size_pixels(window);
    if (lw <= 0) return 1.0f;
    return static_cast<float>(pw) / static_cast<float>(lw);
}

std::optional<MonitorInfo> window_monitor(SDL_Window* window) {
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0) return std::nullopt;
    const char* name = SDL_GetDisplayName(index);
    SDL_DisplayMode mode{};
    // The mode is in pixels; the display's bounds are in screen coordinates, which a scaled
    // output shrinks.
    if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return std::nullopt;
    return MonitorInfo{fmt::format("{} {}x{}", name ? name : "", mode.w, mode.h),
                       static_cast<std::uint32_t>(std::max(mode.w, 0))};
}

// Makes the window and its surface once; false when the window could not be made.
bool create_window_on_resume(Shell& shell) {
    if (shell.window != nullptr) return true;
    int w = 1100;
    int h = 760;
    if (const auto size = parse_window_size(std::getenv("QW_WINDOW"))) {
        w = static_cast<int>(std::min<std::uint32_t>(size->first, 16384));
        h = static_cast<int>(std::min<std::uint32_t>(size->second, 16384));
    }
    SDL_Window* window = nullptr;
    if (!g_fail_window)
        window = SDL_CreateWindow("Quenwick", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  std::max(w, 1), std::max(h, 1),
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        const std::string error = g_fail_window ? "the window system refused it" : SDL_GetError();
        g_fail_window = false;
        shell.window_error = error;
        return false;
    }
    SDL_SetWindowMinimumSize(window, 640, 420);
    set_window_icon(window);
    // Without the touchpad's pinches the keys and the wheel still zoom and move a letter.
    if (const auto pinch = start_pinch(window); !pinch && is_test_run())
        std::fprintf(stderr, "pinch: %s, so a pinch does not zoom\n", pinch.error().c_str());
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) internal_fault(fmt::format("a drawing surface: {}", SDL_GetError()));
    shell.window = window;
    shell.surface = surface;
    shell.present_all = true;
    shell.window_pixels = window_size_pixels(window);
    set_pointer_window_size(shell.window_pixels.first, shell.window_pixels.second);
    shell.opened_at = monotonic_now();
    request_redraw(shell);
    return true;
}

void present_frame(Shell& shell, Frame frame, std::uint32_t width, std::uint32_t height) {
    SDL_Surface* surface = shell.surface;
    // A frame that does not reach the window leaves it showing something older: the next one
    // goes whole.
    const auto not_presented = [&] {
        shell.present_all = true;
        shell.painter.keep_frame(std::move(frame));
    };
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return not_presented();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return not_presented();
    const std::uint32_t w = std::min<std::uint32_t>(width, static_cast<std::uint32_t>(surface->w));
    const std::uint32_t h = std::min<std::uint32_t>(height, static_cast<std::uint32_t>(surface->h));
    const Uint32 format = surface->format->format;
    const bool same_words = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    const std::vector<PixelRect> rects = rects_to_present(
        take_frame_damage(shell.painter, frame), frame, w, h, shell.present_all || !same_words);
    if (same_words) {
        copy_frame_rects(frame, rects, static_cast<unsigned char*>(surface->pixels),
                         static_cast<std::size_t>(surface->pitch));
    } else {
        SDL_ConvertPixels(static_cast<int>(w), static_cast<int>(h), SDL_PIXELFORMAT_ARGB8888,
                          frame.bytes(), static_cast<int>(frame.stride_bytes()), format,
                          surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::vector<SDL_Rect> sdl_rects;
    sdl_rects.reserve(rects.size());
    for (const PixelRect& r : rects)
        sdl_rects.push_back({static_cast<int>(r.x), static_cast<int>(r.y),
                             static_cast<int>(r.width), static_cast<int>(r.height)});
    if (!sdl_rects.empty())
        (void)SDL_UpdateWindowSurfaceRects(shell.window, sdl_rects.data(),
                                           static_cast<int>(sdl_rects.size()));
    shell.present_all = false;
    // Before the frame's event, so whoever waits for the frame finds the notice told.
    if (shell.usage_notice && shell.painted_screen.empty() &&
        shell.app.status == shell.usage_notice) {
        usage_notice_shown();
        shell.usage_notice.reset();
    }
    note_presented_frame(shell);
    shell.painter.keep_frame(std::move(frame), true);
    if (std::getenv("QW_FRAME_TIMES") != nullptr)
        std::fprintf(stderr, "frame %s\n",
                     frame_duration_text(monotonic_now() - shell.frame_started_at).c_str());
}

void redraw(Shell& shell) {
    shell.redraw_wanted = false;
    if (shell.window == nullptr) return;
    const auto [w, h] = window_size_pixels(shell.window);
    shell.window_pixels = {w, h};
    set_pointer_window_size(w, h);
    if (w == 0 || h == 0) return;
    std::optional<Frame> frame =
        paint_screen(shell, w, h, window_scale(shell.window), window_monitor(shell.window));
    if (!frame) return;
    present_frame(shell, std::move(*frame), w, h);
}

void surface_after_resize(Shell& shell) {
    // The old surface is invalid after a size change; a failure drops frames until the next.
    shell.surface = SDL_GetWindowSurface(shell.window);
    shell.present_all = true;
}

HeldModifiers modifiers_of(Uint16 mod) {
    return HeldModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                         (mod & KMOD_GUI) != 0};
}

WindowKey::Named named_of(SDL_Keycode sym, std::uint8_t& number) {
    using N = WindowKey::Named;
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return N::Enter;
        case SDLK_TAB:
            return N::Tab;
        case SDLK_BACKSPACE:
            return N::Backspace;
        case SDLK_DELETE:
            return N::Delete;
        case SDLK_ESCAPE:
            return N::Escape;
        case SDLK_DOWN:
            return N::Down;
        case SDLK_UP:
            return N::Up;
        case SDLK_LEFT:
            return N::Left;
        case SDLK_RIGHT:
            return N::Right;
        case SDLK_HOME:
            return N::Home;
        case SDLK_END:
            return N::End;
        case SDLK_PAGEUP:
            return N::PageUp;
        case SDLK_PAGEDOWN:
            return N::PageDown;
        case SDLK_LALT:
        case SDLK_RALT:
            return N::Alt;
        case SDLK_MODE:
            return N::AltGraph;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return N::Control;
        case SDLK_LGUI:
        case SDLK_RGUI:
            return N::Super;
        default:
            break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        number = static_cast<std::uint8_t>(sym - SDLK_F1 + 1);
        return N::F;
    }
    if (sym >= SDLK_F13 && sym <= SDLK_F24) {
        number = static_cast<std::uint8_t>(sym - SDLK_F13 + 13);
        return N::F;
    }
    if ((sym & SDLK_SCANCODE_MASK) != 0 || sym == SDLK_UNKNOWN) return N::Other;
    return N::None;
}

// A character key waiting for the text that may follow it in the same batch.
struct PendingKey {
    WindowKey key;
    Uint16 mod = 0;
    bool right_alt = false;
};

void dispatch_key(Shell& shell, PendingKey pending, std::optional<std::string> text) {
    WindowKey& key = pending.key;
    HeldModifiers mods = modifiers_of(pending.mod);
    if (text) {
        key.text = *text;
    } else if (key.unmodified) {
        key.text.clear();
        append_utf8(key.text, *key.unmodified);
    }
    const bool altgr =
        is_altgr((pending.mod & KMOD_MODE) != 0, pending.right_alt, text, key.unmodified);
    if (altgr) mods.alt = false;
    shell.modifiers = mods;
    handle_key_input(shell, key);
}

void handle_window_event(Shell& shell, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            handle_close_request(shell);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            shell.present_all = true;
            shell.redraw_wanted = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            surface_after_resize(shell);
            request_redraw(shell);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            handle_focus(shell, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            handle_focus(shell, false);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            handle_visibility(shell, false);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            handle_visibility(shell, true);
            break;
        default:
            break;
    }
}

// One event of a drained batch; a character key waits in `pending` for its text.
void handle_event(Shell& shell, const SDL_Event& e, std::optional<PendingKey>& pending) {
    // The window system's pinches; they do not part a key from its text.
    if (e.type == SDL_SYSWMEVENT || e.type == pinch_wake_type()) {
        handle_queued_pinches(shell);
        return;
    }
    if (pending && e.type != SDL_TEXTINPUT) {
        dispatch_key(shell, std::move(*pending), std::nullopt);
        pending.reset();
    }
    const std::uint32_t user_type = event_proxy_type();
    if (user_type != 0 && e.type == user_type) {
        std::unique_ptr<UserEvent> event(static_cast<UserEvent*>(e.user.data1));
        if (event) handle_user_event(shell, std::move(*event));
        return;
    }
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            PendingKey key;
            key.key.named = named_of(e.key.keysym.sym, key.key.number);
            key.key.physical = static_cast<std::uint32_t>(e.key.keysym.scancode);
            key.key.repeat = e.key.repeat != 0;
            key.key.pressed = e.type == SDL_KEYDOWN;
            const SDL_Keycode sym = e.key.keysym.sym;
            if ((sym & SDLK_SCANCODE_MASK) == 0 && sym >= 0x20 && sym != 0x7f)
                key.key.unmodified = static_cast<char32_t>(sym);
            key.mod = e.key.keysym.mod;
            key.right_alt = (e.key.keysym.mod & KMOD_RALT) != 0;
            if (key.key.pressed && key.key.named == WindowKey::Named::None) {
                pending = std::move(key);
            } else {
                shell.modifiers = modifiers_of(key.mod);
                handle_key_input(shell, key.key);
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (pending) {
                dispatch_key(shell, std::move(*pending), std::string(e.text.text));
                pending.reset();
            } else {
                // A composed text with no key before it types as it stands.
                PendingKey composed;
                composed.mod = SDL_GetModState();
                dispatch_key(shell, std::move(composed), std::string(e.text.text));
            }
            break;
        case SDL_MOUSEMOTION:
            handle_pointer_moved(shell, static_cast<float>(e.motion.x) * window_scale(shell.window),
                                 static_cast<float>(e.motion.y) * window_scale(shell.window));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                shell.cursor = {static_cast<float>(e.button.x) * window_scale(shell.window),
                                static_cast<float>(e.button.y) * window_scale(shell.window)};
                handle_left_button(shell, e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // SDL cannot tell lines from pixels: its deltas count as lines.
            double dx = e.wheel.preciseX;
            double dy = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            handle_wheel(shell, dx, dy, true);
            break;
        }
        case SDL_MULTIGESTURE:
            if (const auto pinch = multigesture_pinch(e.mgesture, shell.window_pixels))
                handle_pinch(shell, *pinch);
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(shell, e.window);
            break;
        default:
            // SDL_QUIT included: the window's close request is the one that counts.
            break;
    }
}

}  // namespace

void fail_next_window_creation() {
    g_fail_window = true;
}

void fail_next_display_connections(int count) {
    g_failed_connections = count;
}

std::expected<void, std::string> connect_with_retries(
    const std::function<std::expected<void, std::string>()>& connect,
    const std::function<void(std::chrono::milliseconds)>& pause) {
    std::expected<void, std::string> connected = connect();
    for (std::size_t i = 0; !connected && i < kDisplayRetryPauses.size(); ++i) {
        pause(kDisplayRetryPauses[i]);
        connected = connect();
    }
    return connected;
}

std::expected<void, std::string> start_window_system() {
    const bool wayland = wayland_session();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "wayland" : "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    return connect_with_retries(
        []() -> std::expected<void, std::string> {
            if (g_failed_connections > 0) {
                --g_failed_connections;
                return std::unexpected(std::string("the display refused the connection"));
            }
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                std::string error = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return std::unexpected(std::move(error));
            }
            return {};
        },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

bool open_clipboard() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    set_clipboard_access(ClipboardAccess{read_clipboard, write_clipboard});
    return true;
}

void run_window_loop(Shell& shell) {
    const Uint32 user_type = SDL_RegisterEvents(1);
    if (user_type != static_cast<Uint32>(-1)) open_event_proxy(user_type);
    SDL_StartTextInput();

    if (create_window_on_resume(shell)) {
        for (;;) {
            const SteadyTime now = monotonic_now();
            const WakePlan plan = plan_next_wake(shell, now);
            if (plan.kind == WakePlan::Kind::EndLoop || shell.end_loop) break;
            SDL_Event event;
            int got = 0;
            if (plan.kind == WakePlan::Kind::WaitForEvent) {
                got = SDL_WaitEvent(&event);
            } else {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(plan.at - now);
                const int ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
                got = SDL_WaitEventTimeout(&event, ms);
            }
            // 0 is a time-out and an error alike: the timers run only when the time has come.
            if (got == 0 && plan.kind == WakePlan::Kind::WakeAt && monotonic_now() >= plan.at)
                handle_timer_wake(shell);
            std::optional<PendingKey> pending;
            if (got != 0) {
                handle_event(shell, event, pending);
                while (!shell.end_loop && SDL_PollEvent(&event) != 0)
                    handle_event(shell, event, pending);
            }
            if (pending) dispatch_key(shell, std::move(*pending), std::nullopt);
            if (shell.end_loop) break;
            if (shell.redraw_wanted) redraw(shell);
        }
    }
    shell.app.save_before_leaving();
    close_event_proxy();
    SDL_StopTextInput();
    if (shell.window != nullptr) {
        SDL_DestroyWindow(shell.window);
        shell.window = nullptr;
        shell.surface = nullptr;
    }
}

}  // namespace qw
