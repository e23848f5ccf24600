#pragma once
// The session's usage counters, recorded and cleared when the writer leaves or pauses, and the
// events the key handling counts.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// Records the session's counters ("session", then "screen" and "feature used" events in name
// order) and clears them; nothing when nothing was counted.
void record_session(std::string_view version);
// Whether counters exist and their session started at least `after` ago.
bool usage_session_due(std::chrono::nanoseconds after);
// Counts a visit to each screen entered: `before` when it isn't the one last noted, `after`
// when the key changed the screen.
void note_screen(std::string_view before, std::string_view after);
// Counts one use of the feature of that name; an empty name counts nothing.
void count_feature(std::string_view feature);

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
// The "printed page" event of the visit.
void record_printed_page(PrintedPageEvent event);

}  // namespace qw
