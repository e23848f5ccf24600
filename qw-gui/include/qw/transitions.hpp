#pragma once
// A closed letter's page going back where it came from: flying back to its place beside the
// writing while the writing screen comes up behind it, or drifting and fading into the writing
// screen. The shell's two steps around the writing frame, draw_transition and start_transition,
// are declared with the other screen painters (qw/screen_painters.hpp).
#include <cstdint>
#include <optional>

#include "qw/frame.hpp"
#include "qw/painter.hpp"

namespace qw {

struct App;

// How long a transition runs, in seconds.
inline constexpr float transition_seconds = 0.45f;

// Draws one frame of the transition at progress x (elapsed ÷ 0.45) into the frame, overwriting
// every pixel; the backdrop counts only when it has the frame's size.
void paint_transition(const ScreenTransition& transition, Frame& frame, const Frame* backdrop,
                      float x);

// The letter's page (the one its Page screen shows, else its first) drawn as the page view draws
// it in a window of that size, as a deck of one sheet resting where it was drawn, on the page's
// corner colour; none when the drawing leaves nothing but that colour.
std::optional<LetterStack> render_opening_snapshot(Painter& painter, App& letter,
                                                   std::uint32_t width, std::uint32_t height);

// When the page lies beside the writing (the flag) and the painter has its picture and place,
// adds that picture to the snapshot under (1, 0) and answers the place; none otherwise.
std::optional<BesidePlace> beside_placement(const Painter& painter, bool beside,
                                            LetterStack& snapshot, std::uint64_t key_count);

}  // namespace qw
