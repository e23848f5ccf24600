// Stand-in until usage events are recorded and sent: the session's clock, the screens noted and
// the printed-page visits are kept in memory only.
#include "qw/analytics/session.hpp"

#include <mutex>

#include "qw/edit/clock.hpp"

namespace qw {

namespace {

struct SessionState {
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> started;
    std::optional<std::string> screen;
    std::optional<PrintedPageEvent> printed_page;
};

// Never destroyed: the sender threads may outlive the main thread's statics.
SessionState& state() {
    static SessionState* s = new SessionState;
    return *s;
}

}  // namespace

void record_session(std::string_view /*version*/) {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    s.started = monotonic_now();
}

bool usage_session_due(std::chrono::nanoseconds after) {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    const auto now = monotonic_now();
    if (!s.started) s.started = now;
    return now - *s.started >= after;
}

void note_screen(std::string_view name) {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    if (s.screen != name) s.screen = std::string(name);
}

void record_printed_page(PrintedPageEvent event) {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    s.printed_page = std::move(event);
}

std::optional<PrintedPageEvent> last_printed_page() {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    return s.printed_page;
}

std::optional<std::string> last_noted_screen() {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    return s.screen;
}

}  // namespace qw
