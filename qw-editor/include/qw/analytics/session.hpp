#pragma once
// The session's usage counters, recorded and cleared when the writer leaves or pauses, and the
// events the key handling counts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// Sends the session's counters and starts counting afresh; the session clock starts again.
void record_session(std::string_view version);
// Whether at least `after` has passed since the session clock was last set.
bool usage_session_due(std::chrono::nanoseconds after);
// Counts a visit to the screen of that usage name when it differs from the last one noted.
void note_screen(std::string_view name);

// A visit to the printed-page view, as recorded when it ends.
struct PrintedPageEvent {
    std::string version;
    std::string via;
    std::uint64_t pages = 0;
    std::uint32_t turns = 0;
    std::uint32_t wheel_turns = 0;
    std::uint32_t stuck_keys = 0;
    std::string left_by;  // "esc", "enter", "ctrl+l", "ctrl+p", "a letter" or "another key"
};
void record_printed_page(PrintedPageEvent event);
// The last visit recorded in this process, and the last screen noted.
std::optional<PrintedPageEvent> last_printed_page();
std::optional<std::string> last_noted_screen();

}  // namespace qw
