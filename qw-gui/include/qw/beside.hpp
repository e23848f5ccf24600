#pragma once
// The letter's page lying beside the writing: turned once, then laid onto every frame.
#include <cstdint>
#include <optional>

#include "qw/frame.hpp"

namespace qw {

// The picture turned 6° anticlockwise about its centre on a transparent canvas just large enough
// (plus a pixel each side); none when the canvas cannot be made.
std::optional<Frame> tilt_picture(const Frame& picture);

// Lays the premultiplied picture source-over onto the frame with its top left at (x, y),
// clipped to the frame; the pixels it covers end opaque.
void blend_picture_over(Frame& frame, const Frame& picture, std::int32_t x, std::int32_t y);

}  // namespace qw
