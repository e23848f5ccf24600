#pragma once
// What a PNG picture's header says about its size, and the one rule on which sizes are drawn.
// Pictures may come from outside, so the size is checked before anything is decoded or kept.
#include <cstdint>
#include <optional>
#include <span>

namespace qw {

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The largest picture the painters decode.
inline constexpr std::uint32_t png_max_side = 8192;
inline constexpr std::uint64_t png_max_pixels = 16u << 20;

// The size in the picture's header; none when the bytes do not begin with a PNG signature and
// its IHDR chunk.
std::optional<PngSize> png_size(std::span<const unsigned char> bytes);

// Whether a picture of this size is drawn: not empty, at most png_max_side a side and
// png_max_pixels in all.
bool png_size_allowed(const std::optional<PngSize>& size);

// Whether the bytes carry a PNG header whose size is drawn.
bool png_header_allowed(std::span<const unsigned char> bytes);

}  // namespace qw
