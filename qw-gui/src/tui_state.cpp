/*
 * Works out from the clock where the sliding parts of the view stand, and which text cell a screen
 * position falls on. A slide is kept as an optional start time; its progress, the distance left
 * and whether it still runs are computed afresh at each call, so nothing has to be advanced
 * between frames. An empty start time means the slide is at its end. The slides share one length,
 * slide_length_ms, and card_offset is the one function here that changes the state it is given.
 */
#include "qw/tui_state.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "qw/edit/clock.hpp"
#include "qw/length.hpp"
#include "qw/painter.hpp"

namespace qw {

// A leading plus is dropped and digits must then run to the end: "+250" gives 250 and "0" gives 0,
// while "250ms", "+" and a number too large for 64 bits give 160.
std::uint64_t parse_slide_ms(const char* value) {
    constexpr std::uint64_t fallback = 160;
    if (value == nullptr) return fallback;
    const char* first = value;
    const char* last = value + std::strlen(value);
    if (first != last && *first == '+') ++first;
    // from_chars takes no sign of its own here, so a "-" or a second "+" is refused with the rest.
    if (first == last || *first < '0' || *first > '9') return fallback;
    std::uint64_t ms = 0;
    const auto [end, error] = std::from_chars(first, last, ms);
    if (error != std::errc{} || end != last) return fallback;
    return ms;
}

std::uint64_t slide_ms() {
    // The environment is read at the first call and the answer kept, so a later change to the
    // variable has no effect.
    static const std::uint64_t ms = parse_slide_ms(std::getenv("QW_SLIDE_MS"));
    return ms;
}

namespace {

float slide_seconds(const TuiState& state) {
    return static_cast<float>(state.slide_length_ms) / 1000.0f;
}

}  // namespace

TuiState::TuiState() : TuiState(no_animation_asked(std::getenv("QW_NO_ANIMATION"))) {}

TuiState::TuiState(bool no_animation_) : no_animation(no_animation_) {}

float slide_progress(const TuiState& state, const std::optional<SteadyTime>& start) {
    if (!start) return 1.0f;
    const float length = slide_seconds(state);
    const float elapsed = seconds_since(*start);
    // A length of 0 ends every slide at once (and 0 / 0 would be no number).
    if (!(length > 0.0f)) return 1.0f;
    return std::min(elapsed / length, 1.0f);
}

// The square makes a slide start fast and settle slowly; adding 0.5 before the floor rounds to the
// nearest whole. A distance of 10 at progress 0.5 leaves 2.5, so 3.
unsigned slide_remaining(unsigned distance, float progress) {
    const float rest = 1.0f - progress;
    return saturating_cast<unsigned>(std::floor(static_cast<float>(distance) * rest * rest + 0.5f));
}

// With no_animation the start is put back by the slide's length, at most the largest 32-bit count
// of milliseconds, so the slide has already run out.
SteadyTime slide_start_now(const TuiState& state) {
    const SteadyTime now = monotonic_now();
    if (!state.no_animation) return now;
    return now - std::chrono::milliseconds(std::min<std::uint64_t>(
                     state.slide_length_ms, std::numeric_limits<std::int32_t>::max()));
}

namespace {

bool running(const TuiState& state, const std::optional<SteadyTime>& start) {
    return start && seconds_since(*start) < slide_seconds(state);
}

}  // namespace

bool slides_running(const TuiState& state) {
    return running(state, state.slide_a) || running(state, state.slide_c) ||
           running(state, state.slide_b) || running(state, state.slide_d);
}

bool TuiState::is_animating() const {
    return sliding || slides_running(*this);
}

unsigned card_offset(TuiState& state, unsigned target) {
    auto drawn = [&] {
        const unsigned gap = state.slide_d_to > state.slide_d_from
                                 ? state.slide_d_to - state.slide_d_from
                                 : state.slide_d_from - state.slide_d_to;
        const unsigned rest = slide_remaining(gap, slide_progress(state, state.slide_d));
        return state.slide_d_from > state.slide_d_to ? state.slide_d_to + rest
                                                     : state.slide_d_to - rest;
    };
    if (target != state.slide_d_to) {
        // The drawn offset must be taken before the target changes. A slide from 0 to 10 at half
        // its time is drawn at 7; a new target of 2 then starts from 7, without a jump.
        state.slide_d_from = drawn();
        state.slide_d_to = target;
        if (state.no_animation)
            state.slide_d.reset();
        else
            state.slide_d = monotonic_now();
    }
    return drawn();
}

std::optional<std::pair<std::int32_t, std::int32_t>> cell_to_text_position(const TuiState& state,
                                                                           std::int32_t column,
                                                                           std::int32_t row,
                                                                           bool dragging) {
    if (!state.excluded) return std::nullopt;
    const std::int64_t r = std::int64_t{row} - state.text_top;
    const std::int64_t c = std::int64_t{column} - state.text_left;
    auto answer = [&] {
        return std::pair{saturating_cast<std::int32_t>(static_cast<double>(c)),
                         saturating_cast<std::int32_t>(static_cast<double>(r))};
    };
    // A drag may leave the text, so it gets a position even outside the bounds or over an excluded
    // rectangle, possibly a negative one.
    if (dragging) return answer();
    // Rows are tested relative to text_top, but columns as they are on the screen, here and in the
    // rectangles.
    if (column < 0 || r < 0 || r >= state.text_rows || column >= std::int64_t{state.text_bound})
        return std::nullopt;
    for (const ExcludedRect& rect : *state.excluded)
        if (rect.first_column <= column && column < rect.end_column && rect.first_row <= r &&
            r < rect.end_row)
            return std::nullopt;
    return answer();
}

}  // namespace qw
