#pragma once
// The screen painters the shell chooses among on every redraw that the writing frame, the page
// view and the message screens leave: the letters, the cell screen alone and the transitions
// between screens. Each answers none when it has nothing to show.
#include <cstdint>
#include <optional>

#include "qw/frame.hpp"

namespace qw {

struct App;
struct Painter;
struct TuiState;

// The printed-page view.
std::optional<Frame> draw_page_view(Painter& painter, App& app, std::uint32_t width,
                                    std::uint32_t height);
// The printed-page view with the character-cell layer over it (the tour card, the Feedback field).
std::optional<Frame> draw_cell_screen(Painter& painter, App& app, TuiState& tui,
                                      std::uint32_t width, std::uint32_t height);
// The letters screen with the character-cell layer over it, while the letter preview is in play.
std::optional<Frame> draw_letter_with_cells(Painter& painter, App& app, TuiState& tui,
                                            std::uint32_t width, std::uint32_t height);
// The open letter as a stack of sheets.
std::optional<Frame> draw_letter_view(Painter& painter, App& app, std::uint32_t width,
                                      std::uint32_t height);
// The send-off of a letter just posted.
std::optional<Frame> draw_letter_posting(Painter& painter, App& app, std::uint32_t width,
                                         std::uint32_t height);
// The frame of a running screen transition.
std::optional<Frame> draw_transition(Painter& painter, App& app, std::uint32_t width,
                                     std::uint32_t height);
// Starts a transition from the previous screen when the App hands one over; the frame to show.
Frame start_transition(Painter& painter, App& app, Frame frame);

}  // namespace qw
