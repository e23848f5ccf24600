#include "qw/png.hpp"

#include <cairo.h>

#include <cstring>

#include "qw/canvas.hpp"

namespace qw {
namespace {

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
};

cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
    Reader& r = *static_cast<Reader*>(closure);
    if (r.bytes.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r.bytes.data() + r.at, length);
    r.at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto& out = *static_cast<std::vector<unsigned char>*>(closure);
    out.insert(out.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<PngSize> png_size(std::span<const unsigned char> bytes) {
    // Signature, then the first chunk: its length (13), "IHDR", width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), png_signature, 8) != 0 ||
        big_endian(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PngSize{big_endian(bytes.data() + 16), big_endian(bytes.data() + 20)};
}

std::optional<Frame> decode_png(std::span<const unsigned char> bytes) {
    const std::optional<PngSize> size = png_size(bytes);
    if (!size || size->width == 0 || size->height == 0 || size->width > png_max_side ||
        size->height > png_max_side || std::uint64_t{size->width} * size->height > png_max_pixels)
        return std::nullopt;
    Reader reader{bytes};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
    std::optional<Frame> frame;
    if (cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS &&
        static_cast<std::uint32_t>(cairo_image_surface_get_width(decoded)) == size->width &&
        static_cast<std::uint32_t>(cairo_image_surface_get_height(decoded)) == size->height) {
        // Painted over, whatever format the decoder chose (opaque pictures come without alpha).
        frame = Frame::make(size->width, size->height);
        bool painted = false;
        if (frame) {
            Canvas canvas(*frame);
            cairo_set_operator(canvas.cr(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(canvas.cr(), decoded, 0, 0);
            cairo_paint(canvas.cr());
            painted = canvas.ok();
        }
        if (!painted) frame.reset();
    }
    cairo_surface_destroy(decoded);
    return frame;
}

std::optional<std::vector<unsigned char>> encode_png(const Frame& frame) {
    const FrameSurface source(frame);
    if (!source.surface) return std::nullopt;
    std::vector<unsigned char> bytes;
    if (cairo_surface_write_to_png_stream(source.surface, write_bytes, &bytes) !=
        CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return bytes;
}

}  // namespace qw
