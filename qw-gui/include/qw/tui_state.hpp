#pragma once
// What the character-cell interface keeps from one frame to the next: where the text area was
// (so that a pointer press maps to a place in the text), the four slides, the horizontal scroll,
// the flags the shell hands over, and the in-memory terminal holding the cell grid. One per
// window, on the UI thread.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qw/terminal.hpp"

namespace qw {

using SteadyTime = std::chrono::steady_clock::time_point;

// A rectangle of cells that a press inside the text area does not reach: columns from
// first_column to end_column, rows (counted from the text area's top) from first_row to
// end_row, ends excluded.
struct ExcludedRect {
    std::int64_t first_column = 0;
    std::int64_t end_column = 0;
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;
    bool operator==(const ExcludedRect&) const = default;
};

// The slide length in milliseconds from the text of "QW_SLIDE_MS": an optional "+" and decimal
// digits fitting 64 bits; anything else, or no variable, gives 160.
std::uint64_t parse_slide_ms(const char* value);
// The slide length of this process, read once.
std::uint64_t slide_ms();

struct TuiState {
    // Reads "QW_NO_ANIMATION".
    TuiState();
    explicit TuiState(bool no_animation);

    std::optional<std::string> active_style_names;
    // Absent while no text area is recorded: hit testing is then off.
    std::optional<std::vector<ExcludedRect>> excluded;
    std::int64_t text_left = 0;  // the text area's first column; below 0 when scrolled
    unsigned text_bound = 0;     // columns at or beyond it are outside
    unsigned text_rows = 0;      // body rows
    std::uint16_t text_top = 0;
    std::optional<SteadyTime> slide_a;  // the right-hand panel
    std::optional<SteadyTime> slide_c;  // the beside panel
    std::optional<SteadyTime> slide_b;  // the panel stack
    unsigned slide_d_from = 0;          // the card's offset, in columns
    unsigned slide_d_to = 0;
    std::optional<SteadyTime> slide_d;
    unsigned scroll = 0;  // columns scrolled off on the left
    std::size_t stack_count = 0;
    bool typing = false;          // set and cleared by the shell
    bool status_message = false;  // the App had a status message of its own at the last frame
    bool sliding = false;         // a slide was running at the last frame
    bool no_animation = false;    // slides start finished; cards show only their title line
    // Bold, emphasis and underline of the typing style; 2 first: not on the writing screen.
    std::array<std::uint8_t, 3> cursor_styles{2, 0, 0};
    std::optional<Terminal> terminal;  // kept and resized by the window painter
    std::uint64_t slide_length_ms = slide_ms();

    // A slide still runs now, or ran at the last frame.
    bool is_animating() const;
};

// How far a slide started at `start` has come: 0 just started, 1 ended; 1 when it has not
// started (a slide that never ran has nothing left to move).
float slide_progress(const TuiState& state, const std::optional<SteadyTime>& start);
// What remains of a distance of `distance` columns at that progress: ⌊D · (1 − p)² + 0.5⌋.
unsigned slide_remaining(unsigned distance, float progress);

// A slide starting now: the current instant, or under no animation the instant one slide
// length ago, so that it has already ended.
SteadyTime slide_start_now(const TuiState& state);

// Any of the four slides started less than a slide length ago.
bool slides_running(const TuiState& state);

// The card's offset at a new target: when the target moves, the slide starts again from where
// the card now is. Answers the offset to draw.
unsigned card_offset(TuiState& state, unsigned target);

// A cell of the grid mapped into the recorded text area: a press inside it (and outside the
// excluded rectangles), or any drag, which may lie beyond the text on any side.
std::optional<std::pair<std::int32_t, std::int32_t>> cell_to_text_position(const TuiState& state,
                                                                           std::int32_t column,
                                                                           std::int32_t row,
                                                                           bool dragging);

}  // namespace qw
