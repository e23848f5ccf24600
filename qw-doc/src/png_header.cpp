/*
 * Reads a PNG's width and height from its first 24 bytes, without decoding the image, and checks
 * them against the size limits. Shorter or different input gives no size, which counts as not
 * allowed.
 */
#include "qw/png_header.hpp"

#include <cstring>

namespace qw {
namespace {

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

}  // namespace

std::optional<PngSize> png_size(std::span<const unsigned char> bytes) {
    // Signature, then the first chunk: its length (13), "IHDR", width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), png_signature, 8) != 0 ||
        big_endian(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PngSize{big_endian(bytes.data() + 16), big_endian(bytes.data() + 20)};
}

bool png_size_allowed(const std::optional<PngSize>& size) {
    // The product is taken in 64 bits: in 32, 65,536 by 65,536 would wrap to 0 and pass the pixel
    // limit.
    return size && size->width != 0 && size->height != 0 && size->width <= png_max_side &&
           size->height <= png_max_side &&
           std::uint64_t{size->width} * size->height <= png_max_pixels;
}

bool png_header_allowed(std::span<const unsigned char> bytes) {
    return png_size_allowed(png_size(bytes));
}

}  // namespace qw
