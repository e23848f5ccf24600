/*
 * Reads and writes PNG from and to memory. decode_png checks the size in the header, tries libpng
 * directly on the common formats and falls back to cairo when that gives no frame. Both readers
 * take their bytes through callbacks that keep a position in the input, and both end in a frame of
 * premultiplied words. Encoding lets cairo read the frame's pixels in place and append its output
 * to a vector.
 */
#include "qw/png.hpp"

#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "qw/canvas.hpp"

namespace qw {
namespace {

struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
};

cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
    Reader& r = *static_cast<Reader*>(closure);
    // The position moves only after this check, so it never passes the end and the subtraction
    // cannot wrap.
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

// The common pictures, 8-bit RGB or RGBA without interlacing or a transparency chunk (every
// marbled sheet the cache holds), are read by libpng straight into the frame's rows and turned
// into words where they lie, with the arithmetic of cairo's reader: no decoded copy, no second
// frame to paint it into. Anything else, and any fault or warning on the way, is left to cairo,
// so the pixels are the same either way.
struct PngInput {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
    // Set by on_png_warning and looked at once the whole picture is read; a single warning is
    // enough to leave the picture to cairo.
    bool warned = false;
};

void read_png_input(png_structp png, png_bytep data, png_size_t length) {
    auto& input = *static_cast<PngInput*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (input.bytes.size() - input.at < length) png_error(png, "the picture ends early");
    std::memcpy(data, input.bytes.data() + input.at, length);
    input.at += length;
}

[[noreturn]] void on_png_error(png_structp png, png_const_charp) {
    // Lands at the setjmp in read_plain_rgb, which then answers false. libpng requires that an
    // error handler never return.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp) {
    static_cast<PngInput*>(png_get_error_ptr(png))->warned = true;
}

// Premultiplied as cairo's reader does it.
inline std::uint8_t times_alpha(std::uint32_t alpha, std::uint32_t channel) {
    // Division by 255 to the nearest, without dividing: alpha 128 and channel 100 give t = 12928,
    // then (12928 + 50) >> 8 = 50, for an exact 50.2.
    const std::uint32_t t = alpha * channel + 0x80;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Nothing in this function owns anything, so a fault may jump back into it from libpng.
bool read_plain_rgb(png_structp png, png_infop info, PngInput& input, Frame& frame,
                    png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &input, read_png_input);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // The frame was sized from a separate reading of the header, so libpng's own view must agree
    // before any row is written.
    if (width != frame.width() || height != frame.height() || depth != 8 ||
        interlace != PNG_INTERLACE_NONE ||
        (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        return false;
    const bool alpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    // Widens RGB to four bytes a pixel, so that a row fills a frame row exactly. It must be asked
    // for before png_read_update_info, which works out the row size checked next.
    if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != frame.stride_bytes()) return false;
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(frame.row(y));
    png_read_image(png, rows);
    // Reads the chunks after the pixels too, so that a fault or warning there also counts.
    png_read_end(png, info);
    if (input.warned) return false;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t* row = frame.row(y);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row);
        for (std::uint32_t x = 0; x < width; ++x, bytes += 4) {
            // All four bytes are read before the word is written, because the word takes the place
            // of those same bytes.
            const std::uint32_t r = bytes[0], g = bytes[1], b = bytes[2], a = bytes[3];
            if (!alpha || a == 0xff)
                row[x] = 0xff000000u | r << 16 | g << 8 | b;
            else if (a == 0)
                row[x] = 0;
            else
                row[x] = Frame::pack({times_alpha(a, r), times_alpha(a, g), times_alpha(a, b),
                                      static_cast<std::uint8_t>(a)});
        }
    }
    return true;
}

std::optional<Frame> decode_plain_rgb(std::span<const unsigned char> bytes, PngSize size) {
    // Everything with a destructor is created here, outside the function that libpng's errors jump
    // back into, and is released normally whether the read worked or not.
    PngInput input{bytes};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, on_png_error, on_png_warning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::optional<Frame> frame = Frame::make(size.width, size.height);
    std::vector<png_bytep> rows(size.height);
    const bool read = info && frame && read_plain_rgb(png, info, input, *frame, rows.data());
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!read) return std::nullopt;
    return frame;
}

}  // namespace

std::optional<Frame> decode_png(std::span<const unsigned char> bytes) {
    const std::optional<PngSize> size = png_size(bytes);
    // Has to refuse an absent size as well, since the size is dereferenced next.
    if (!png_size_allowed(size)) return std::nullopt;
    if (std::optional<Frame> frame = decode_plain_rgb(bytes, *size)) return frame;
    return decode_png_through_cairo(bytes);
}

std::optional<Frame> decode_png_through_cairo(std::span<const unsigned char> bytes) {
    const std::optional<PngSize> size = png_size(bytes);
    if (!png_size_allowed(size)) return std::nullopt;
    Reader reader{bytes};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
    std::optional<Frame> frame;
    // Even a failed decode gives a surface object, which carries the error and is destroyed below.
    // The decoded sides must also match the ones that were checked.
    if (cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS &&
        static_cast<std::uint32_t>(cairo_image_surface_get_width(decoded)) == size->width &&
        static_cast<std::uint32_t>(cairo_image_surface_get_height(decoded)) == size->height) {
        // Painted over, whatever format the decoder chose (opaque pictures come without alpha).
        frame = Frame::make(size->width, size->height);
        bool painted = false;
        if (frame) {
            Canvas canvas(*frame);
            // Replaces the frame's pixels, alpha included, instead of blending over them.
            cairo_set_operator(canvas.cr(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(canvas.cr(), decoded, 0, 0);
            cairo_paint(canvas.cr());
            // Cairo keeps its first error, so one question after the painting covers every step
            // before it.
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
