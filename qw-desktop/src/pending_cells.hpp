#pragma once
// Until the character-cell painter lands: its state between frames and the calls the shell
// makes of it, as that painter will declare them.
#include <cstdint>
#include <optional>
#include <utility>

#include "qw/commands/pointer.hpp"
#include "qw/frame.hpp"

namespace qw {

struct App;
struct Painter;

struct TuiState {
    explicit TuiState(bool no_animation_) : no_animation(no_animation_) {}
    bool typing = false;        // the writer is typing: the view keeps still
    bool no_animation = false;  // slides start finished
    bool is_animating() const { return false; }
};

// The normal frame: paper, the writing in the character-cell look, the lock screen when locked.
Frame draw_writing_frame(Painter& painter, TuiState& state, App& app, std::uint32_t width,
                         std::uint32_t height);
// The printed-page view.
std::optional<Frame> draw_page_view(Painter& painter, App& app, std::uint32_t width,
                                    std::uint32_t height);
// The column and row of the centred character grid under the pixel.
std::optional<std::pair<std::int32_t, std::int32_t>> cell_at_pixel(const Painter& painter,
                                                                   std::uint32_t width,
                                                                   std::uint32_t height, float x,
                                                                   float y);
// The cell in the text area's own coordinates.
std::optional<std::pair<std::int32_t, std::int32_t>> cell_to_text_position(const TuiState& state,
                                                                           std::int32_t column,
                                                                           std::int32_t row,
                                                                           bool dragging);

}  // namespace qw
