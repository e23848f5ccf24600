/*
 * Paces the window's loop and paints what it shows. plan_next_wake says when the loop should wake,
 * handle_timer_wake runs the timers and asks for a redraw, and paint_screen picks the one screen
 * to draw. They share the Shell's times and flags: the start of the last frame sets the pace of
 * animation, and the last input sets the idle time. rects_to_present and copy_frame_rects then
 * carry the changed parts of a frame to the window's pixels.
 */
#include "qw/shell.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "qw/edit/clock.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/screen_painters.hpp"
#include "qw/splash.hpp"
#include "qw/status_texts.hpp"

namespace qw {

using namespace std::chrono_literals;

// All three times start from one reading, so the idle time and the splash both count from the same
// moment.
Shell::Shell(App app_, Painter painter_, TuiState tui_)
    : app(std::move(app_)), painter(std::move(painter_)), tui(std::move(tui_)) {
    const SteadyTime now = monotonic_now();
    opened_at = now;
    last_input_at = now;
    frame_started_at = now;
}

bool window_exists(const Shell& shell) {
    return shell.window != nullptr || shell.headless_window;
}

// Without a window the request is dropped, not remembered.
void request_redraw(Shell& shell) {
    if (window_exists(shell)) shell.redraw_wanted = true;
}

// The first case that holds decides: the farewell, then the splash, then animation, and only then
// the App's timers and the end of typing.
WakePlan plan_next_wake(Shell& shell, SteadyTime now) {
    if (shell.quit_at) {
        // The farewell stays up for 2.2 seconds after quit_at, and then the loop ends.
        const SteadyTime end = *shell.quit_at + 2200ms;
        if (now >= end) return {WakePlan::Kind::EndLoop, now};
        return {WakePlan::Kind::WakeAt, end};
    }
    if (shell.splash) return {WakePlan::Kind::WakeAt, now + 33ms};
    if (shell.painter.is_animating() || shell.tui.is_animating() || shell.frame_moving) {
        // Counted from the start of the last frame, so painting time is part of the 16 ms: a frame
        // that took 5 leaves a wait of 11. A late frame is due at once. frame_moving holds what
        // the last presented frame saw, which brings one more frame after an animation has ended.
        const SteadyTime next = shell.frame_started_at + 16ms;
        return {WakePlan::Kind::WakeAt, std::max(next, now)};
    }
    const std::chrono::nanoseconds idle = now - shell.last_input_at;
    std::optional<std::chrono::nanoseconds> delay = shell.app.next_wake(idle);
    if (shell.tui.typing) {
        const SteadyTime until = shell.last_input_at + 2s;
        // The floor of 50 ms keeps the loop from spinning when the two seconds are over but typing
        // is still set.
        const std::chrono::nanoseconds left =
            std::max<std::chrono::nanoseconds>(until - now, 50ms);
        delay = delay ? std::min(*delay, left) : left;
    }
    if (!delay) return {WakePlan::Kind::WaitForEvent, now};
    return {WakePlan::Kind::WakeAt, now + *delay};
}

void handle_timer_wake(Shell& shell) {
    const SteadyTime now = monotonic_now();
    // The splash is the start: the editor's timers wait until it is over. A piece brought back
    // from a recovery copy is due an autosave at once, and a save that waits on a busy disk
    // would hold the splash still for its seconds.
    bool changed = !shell.splash && shell.app.tick(now - shell.last_input_at);
    // tick stands before these tests, since the short circuit would otherwise skip the App's
    // timers during an animation.
    changed = changed || shell.splash || shell.painter.is_animating() || shell.tui.is_animating() ||
              shell.frame_moving;
    if (shell.tui.typing && now - shell.last_input_at >= 2s) {
        shell.tui.typing = false;
        request_redraw(shell);
    } else if (changed) {
        request_redraw(shell);
    }
}

// Fits the given number of lines into the height at 1.3 times the size: 1040 pixels, 40 columns
// and scale 1 give 20. The floor is 408 / n, or 9 from 46 columns up, and the cap is 64, all times
// the scale. Zero columns count as one.
float base_text_size(float height, float scale, std::size_t columns) {
    const float n = static_cast<float>(std::max<std::size_t>(columns, 1));
    return std::min(64 * scale,
                    std::max(9 * scale, std::max(height / n / 1.3f, scale * std::max(408 / n, 9.0f))));
}

namespace {

// Takes digits with at most one leading plus. An empty side, a sign after the plus or a number
// beyond 32 bits gives nothing.
std::optional<std::uint32_t> window_side(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Splits at the first x: "1280x800" gives 1280 and 800, while "1x2x3" fails because "2x3" is not
// all digits. A side of zero passes.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(const char* text) {
    if (text == nullptr) return std::nullopt;
    const std::string_view all(text);
    const std::size_t x = all.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> w = window_side(all.substr(0, x));
    const std::optional<std::uint32_t> h = window_side(all.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// Picks the largest unit that fits at least once and drops trailing zeros: 1500000 ns reads
// "1.5ms". A negative duration reads "0ns".
std::string frame_duration_text(std::chrono::nanoseconds duration) {
    const std::uint64_t ns = static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0));
    const auto form = [](std::uint64_t value, std::uint64_t unit, std::string_view name) {
        std::string text = fmt::format("{}", value / unit);
        const std::uint64_t rest = value % unit;
        if (rest != 0) {
            // Padded to the unit's full digits, or 1050 ns would read 1.5 instead of 1.05.
            std::string digits = fmt::format("{:0{}}", rest, unit == 1000000000 ? 9
                                                             : unit == 1000000  ? 6
                                                                                : 3);
            while (!digits.empty() && digits.back() == '0') digits.pop_back();
            text += "." + digits;
        }
        return text + std::string(name);
    };
    if (ns >= 1000000000) return form(ns, 1000000000, "s");
    if (ns >= 1000000) return form(ns, 1000000, "ms");
    if (ns >= 1000) return form(ns, 1000, "µs");
    return fmt::format("{}ns", ns);
}

namespace {

void keep_text_size_in_step(Shell& shell) {
    const std::size_t n = shell.app.text_columns();
    const float columns = static_cast<float>(n);
    const std::uint64_t cell = shell.painter.cell_width;
    // Another column count with the same cell width means the size has met its limit. Fewer
    // columns ask for bigger text, so going from 40 to 36 with the cell still 12 gives the first
    // message. The first call only records the pair.
    if (shell.text_size_seen && shell.text_size_seen->first != columns &&
        shell.text_size_seen->second == cell) {
        set_status_text(shell.app, shell.text_size_seen->first > columns
                                       ? "As big as this window allows: a wider window takes it bigger"
                                       : "As small as it goes in this window");
        // The status is set after the writing has been drawn, so it needs another frame to be
        // seen.
        request_redraw(shell);
    }
    shell.text_size_seen = std::pair{columns, cell};
}

}  // namespace

// The order of the tests is the order of precedence. A painter that returns no frame passes the
// turn to the next, and painted_screen is overwritten on the way, so it names the one that drew.
std::optional<Frame> paint_screen(Shell& shell, std::uint32_t width, std::uint32_t height,
                                  float scale, const std::optional<MonitorInfo>& monitor) {
    if (width == 0 || height == 0) return std::nullopt;
    Painter& painter = shell.painter;
    App& app = shell.app;
    painter.set_scale_factor(scale);

    std::optional<std::string> key;
    if (monitor) key = monitor->key;
    // Worked out again only when the monitor changes, which includes losing it.
    if (key != shell.monitor_key) {
        painter.pixels_per_mm = monitor ? pixels_per_mm(monitor->width_pixels) : std::nullopt;
        shell.monitor_key = key;
    }

    const float s = painter.scale;
    const float size = base_text_size(static_cast<float>(height), s, app.text_columns());
    // Changes of half a pixel or less are ignored, so size and cell width hold still. The cell is
    // 0.62 of the size cut to a whole number, but at least 12 times the scale: size 30 gives 18.
    if (std::fabs(size - painter.base_size) > 0.5f) {
        painter.base_size = size;
        painter.cell_width =
            static_cast<unsigned>(std::max(size * 0.62f, 12 * s));
    }

    const float t = seconds_since(shell.opened_at);
    // plan_next_wake and frame_event_line both measure from this moment, so it is taken before any
    // drawing.
    shell.frame_started_at = monotonic_now();

    std::string_view& shown = shell.painted_screen;
    shown = {};
    if (shell.quit_at) {
        shown = "Farewell";
        const Quotation q = quote_of_the_day();
        return draw_farewell(painter, width, height, q.text, q.attribution);
    }
    if (shell.update_notice) {
        shown = "Update";
        return draw_update_screen(painter, width, height, *shell.update_notice,
                                  shell.update_progress);
    }
    if (shell.splash) {
        shown = "Splash";
        if (std::optional<Frame> f = draw_splash(painter, width, height, t)) return f;
    }
    // Reached once draw_splash has no more to show; from here handle_timer_wake lets the App's
    // timers run.
    shell.splash = false;
    shown = "Lock";
    if (!app.lock_state.is_open()) return draw_writing_frame(painter, shell.tui, app, width, height);
    shown = "LetterPosting";
    if (std::optional<Frame> f = draw_letter_posting(painter, app, width, height)) return f;
    shown = "LetterGuide";
    if (app.letter_guide_active())
        if (std::optional<Frame> f = draw_letter_with_cells(painter, app, shell.tui, width, height))
            return f;
    shown = "Letter";
    if (app.letter_app)
        if (std::optional<Frame> f = draw_letter_view(painter, app, width, height)) return f;
    // The rest paint the App's own screen.
    shown = {};
    if (app.tour_waits_for_page_turn())
        if (std::optional<Frame> f = draw_cell_screen(painter, app, shell.tui, width, height))
            return f;
    if (app.screen.is<Screen::Page>())
        if (std::optional<Frame> f = draw_page_view(painter, app, width, height)) return f;
    // A feedback field opened over the page keeps the cell screen behind it.
    if (const auto* field = app.screen.get<Screen::Field>();
        field && field->kind == FieldKind::Feedback && app.field_screen &&
        app.field_screen->is<Screen::Page>())
        if (std::optional<Frame> f = draw_cell_screen(painter, app, shell.tui, width, height))
            return f;
    if (std::optional<Frame> f = draw_transition(painter, app, width, height)) return f;
    Frame writing = draw_writing_frame(painter, shell.tui, app, width, height);
    keep_text_size_in_step(shell);
    return start_transition(painter, app, std::move(writing));
}

// No list of changes means the whole frame, while an empty list means nothing to present.
// Rectangles are cut to the area that window and frame share: at a width of 100, one at 90 with
// width 20 keeps 10.
std::vector<PixelRect> rects_to_present(std::optional<std::vector<PixelRect>> changed,
                                        const Frame& frame, std::uint32_t width,
                                        std::uint32_t height, bool all) {
    const std::uint32_t w = std::min(width, frame.width());
    const std::uint32_t h = std::min(height, frame.height());
    if (all || !changed) changed = std::vector<PixelRect>{{0, 0, w, h}};
    std::vector<PixelRect> rects;
    for (const PixelRect& r : *changed) {
        // Must come before the subtractions below, which are unsigned and would wrap.
        if (r.x >= w || r.y >= h) continue;
        const PixelRect clipped{r.x, r.y, std::min(r.width, w - r.x), std::min(r.height, h - r.y)};
        if (clipped.width > 0 && clipped.height > 0) rects.push_back(clipped);
    }
    return rects;
}

// The rectangles must already lie inside both frame and target, as rects_to_present leaves them.
// The pitch is in bytes and may be longer than a row of pixels at 4 bytes each, so rows are copied
// one by one.
void copy_frame_rects(const Frame& frame, std::span<const PixelRect> rects, unsigned char* pixels,
                      std::size_t pitch) {
    for (const PixelRect& r : rects)
        for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
            std::memcpy(pixels + pitch * y + std::size_t{r.x} * 4, frame.row(y) + r.x,
                        std::size_t{r.width} * 4);
}

}  // namespace qw
