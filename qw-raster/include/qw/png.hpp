#pragma once
// PNG pictures. Pictures may come from outside, so the size their header claims is
// checked (png_header.hpp) before anything is decoded.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qw/frame.hpp"
#include "qw/png_header.hpp"

namespace qw {

// The picture as premultiplied pixels; none when it does not decode or its header claims more
// than png_max_side pixels a side or png_max_pixels in all.
std::optional<Frame> decode_png(std::span<const unsigned char> bytes);

// The same, every picture read by cairo's general reader (decode_png reads the common ones
// itself, to the same pixels).
std::optional<Frame> decode_png_through_cairo(std::span<const unsigned char> bytes);

// The picture as PNG bytes; none when the encoder fails.
std::optional<std::vector<unsigned char>> encode_png(const Frame& frame);

}  // namespace qw
