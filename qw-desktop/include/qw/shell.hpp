#pragma once
// The UI thread's state and the handler of the window loop: the window and its surface, the
// editor state, the painters, the clocks of the splash, the closing screen and typing, and the
// decisions of every wake: when to wake next, which screen to paint and what to present.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qw/app.hpp"
#include "qw/cell_layer.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"
#include "qw/tui_state.hpp"
#include "qw/user_event.hpp"
#include "qw/writing_frame.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace qw {

inline constexpr std::string_view running_version_text = "1.29.1";

struct HeldModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    bool operator==(const HeldModifiers&) const = default;
};

// A help key held down: when it went down, and its physical key.
struct HeldKey {
    SteadyTime at;
    std::uint32_t physical = 0;
};

struct Shell {
    Shell(App app, Painter painter, TuiState tui);

    std::optional<std::string> monitor_key;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    App app;
    Painter painter;
    TuiState tui;
    bool clipboard = false;  // the system clipboard could be opened
    std::optional<std::string> copied_text;
    std::optional<std::string> update_notice;
    EventProxy proxy;
    std::optional<std::string> start_path;
    std::optional<std::string> own_path;
    WakeSender letters_wake;

    float update_progress = 0;
    SteadyTime opened_at;
    SteadyTime last_input_at;
    SteadyTime frame_started_at;
    std::optional<SteadyTime> quit_at;
    std::optional<HeldKey> hold_key;
    std::pair<float, float> cursor{0, 0};
    HeldModifiers modifiers;
    bool button_down = false;
    bool splash = false;
    std::optional<std::pair<float, std::uint64_t>> text_size_seen;

    // The loop's own bookkeeping: SDL keeps no redraw flag.
    bool redraw_wanted = false;
    bool end_loop = false;
    // The surface was just made or resized, or the window exposed: present every row.
    bool present_all = true;
    // Why the window could not be made, when it could not.
    std::optional<std::string> window_error;
    // The window's inner size in pixels, as last read.
    std::pair<std::uint32_t, std::uint32_t> window_pixels{0, 0};
    // For tests: the window counts as existing without one, so redraws are asked for.
    bool headless_window = false;
    // For tests: what the last redraw presented.
    std::optional<Frame> last_presented;
    // Key presses the window has taken, and whether the last frame presented still moved (then
    // one more frame follows, so the last one shows everything settled).
    std::uint64_t keys_taken = 0;
    bool frame_moving = false;
    // The screen of the shell's own that the last redraw painted (the splash, the farewell, …);
    // empty when it painted the App's screen.
    std::string_view painted_screen;
    // The usage notice this start put on the status line, until a presented frame of the App's
    // own screen has shown it to the writer.
    std::optional<std::string> usage_notice;
};

// When the window exists, asks for a redraw.
void request_redraw(Shell& shell);
bool window_exists(const Shell& shell);

// The plan for the loop's next wait.
struct WakePlan {
    enum class Kind : std::uint8_t { EndLoop, WakeAt, WaitForEvent };
    Kind kind = Kind::WaitForEvent;
    SteadyTime at{};
};
WakePlan plan_next_wake(Shell& shell, SteadyTime now);

// The editor's timers, after a wait that ran out.
void handle_timer_wake(Shell& shell);

// The base text size for a window H pixels high at scale s with N text columns.
float base_text_size(float height, float scale, std::size_t columns);

// "QW_WINDOW": W x H, each side decimal digits with an optional "+", fitting in 32 bits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(const char* text);

// The debug form of a duration: its largest unit of s, ms, µs and ns, every digit down to the
// nanosecond, trailing zeros trimmed ("4.213ms").
std::string frame_duration_text(std::chrono::nanoseconds duration);

// Chooses and paints the screen for a window of W × H pixels at `scale`; none when nothing is
// to be painted. `monitor` is the monitor's key and pixel width, when the window knows one.
struct MonitorInfo {
    std::string key;
    std::uint32_t width_pixels = 0;
};
std::optional<Frame> paint_screen(Shell& shell, std::uint32_t width, std::uint32_t height,
                                  float scale, const std::optional<MonitorInfo>& monitor);

// The parts of a frame to present on a surface of W × H pixels: what its painters said changed,
// else (or when `all`) the whole frame; clipped to the surface, empty ones left out.
std::vector<PixelRect> rects_to_present(std::optional<std::vector<PixelRect>> changed,
                                        const Frame& frame, std::uint32_t width,
                                        std::uint32_t height, bool all);

// Copies the rectangles of the frame, row by row, into a surface of 32-bit pixels in the frame's
// own word order, `pitch` bytes a row. An X surface of 24 bits ignores the top byte.
void copy_frame_rects(const Frame& frame, std::span<const PixelRect> rects, unsigned char* pixels,
                      std::size_t pitch);

}  // namespace qw
