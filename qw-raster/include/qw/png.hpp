#pragma once
// PNG pictures. Pictures may come from outside, so the size their header claims is
// checked before anything is decoded.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qw/frame.hpp"

namespace qw {

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The largest picture decode_png decodes.
inline constexpr std::uint32_t png_max_side = 8192;
inline constexpr std::uint64_t png_max_pixels = 16u << 20;

// The size in the picture's header; none when the bytes do not begin with a PNG signature and
// its IHDR chunk.
std::optional<PngSize> png_size(std::span<const unsigned char> bytes);

// The picture as premultiplied pixels; none when it does not decode or its header claims more
// than png_max_side pixels a side or png_max_pixels in all.
std::optional<Frame> decode_png(std::span<const unsigned char> bytes);

// The same, every picture read by cairo's general reader (decode_png reads the common ones
// itself, to the same pixels).
std::optional<Frame> decode_png_through_cairo(std::span<const unsigned char> bytes);

// The picture as PNG bytes; none when the encoder fails.
std::optional<std::vector<unsigned char>> encode_png(const Frame& frame);

}  // namespace qw
