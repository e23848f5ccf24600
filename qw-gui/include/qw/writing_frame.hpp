#pragma once
// The normal frame of the window: the writing and every screen of the editor in the cell look,
// with the page of the letter being answered lying beside the writing.
#include <cstdint>

#include "qw/frame.hpp"

namespace qw {

struct App;
struct Painter;
struct TuiState;

// Asks for the piece's marbled sheets, drops the page view's state, paints the cell interface
// and lays the tilted page of the answered letter into the margin when there is room for it.
Frame draw_writing_frame(Painter& painter, TuiState& state, App& app, std::uint32_t width,
                         std::uint32_t height);

}  // namespace qw
