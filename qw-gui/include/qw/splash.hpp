#pragma once
// The screens painted in pixels alone: the opening splash, which fades its three lines in and
// out over 6.8 s, and the message screens (the update screen and the farewell), the product's
// name in spaced small capitals over one italic line.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qw/font.hpp"
#include "qw/frame.hpp"
#include "qw/painter.hpp"

namespace qw {

// The opening screen t seconds after the splash began, on a new frame (not the spare); none
// from 6.8 s on, and none when no frame of the size can be made.
std::optional<Frame> draw_splash(Painter& painter, std::uint32_t width, std::uint32_t height,
                                 float t);

// The title over the message, with a thin progress bar when asked for.
Frame draw_message_screen(Painter& painter, std::uint32_t width, std::uint32_t height,
                          std::string_view message, float progress, bool show_bar);

// "Everything is safe." with the quotation and its source under it.
Frame draw_farewell(Painter& painter, std::uint32_t width, std::uint32_t height,
                    std::string_view quotation, std::string_view source);

// The screen shown while the named version is being made ready; progress from 0 to 1.
Frame draw_update_screen(Painter& painter, std::uint32_t width, std::uint32_t height,
                         std::string_view version_name, float progress);

// The advance in pixels of each character of the text shaped on its own, with kerning and
// small capitals.
std::vector<float> char_advances(std::string_view text, FontKey key, float size);

}  // namespace qw
