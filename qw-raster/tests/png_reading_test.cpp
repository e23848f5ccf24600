/*
 * Holds the PNG reader to the same results as the one that goes through cairo. Pictures come from
 * three sources: libpng called directly, this program's own encoder, and stored fixtures; cut and
 * damaged copies are added to them. Both decoders then get the same bytes and must agree on
 * whether there is a picture and on its pixels. As agreement alone would also hold if both refused
 * everything, the last checks require particular pictures to decode and the damaged one to fail.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "qw/png.hpp"

namespace qw {
namespace {

std::vector<unsigned char> fixture(const std::string& name) {
    std::ifstream in(std::string(QW_PNG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Written {
    std::vector<unsigned char> bytes;
};

// libpng hands its output over in pieces through this callback. The io pointer is the Written
// given to png_set_write_fn, which must outlive the writing.
void append_output(png_structp png, png_bytep data, png_size_t length) {
    auto& out = *static_cast<Written*>(png_get_io_ptr(png));
    out.bytes.insert(out.bytes.end(), data, data + length);
}

// There is nothing to flush in memory, but a function is still needed: given null, libpng falls
// back to its default flush, which expects a FILE.
void no_flush(png_structp) {}

// A PNG of straight (not premultiplied) samples, channels bytes a pixel, written by libpng
// itself so that any alpha and any chunk can be had.
std::vector<unsigned char> write_png(std::uint32_t width, std::uint32_t height, int colour,
                                     const std::vector<unsigned char>& samples,
                                     double gamma = 0) {
    // Any colour type other than RGBA is taken as three channels, and samples must hold width ×
    // height × channels bytes.
    const std::size_t channels = colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. setjmp returns 0 on the first pass, so the block
    // runs after a failure and frees both structures before giving up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the picture";
        return {};
    }
    png_set_write_fn(png, &out, append_output, no_flush);
    png_set_IHDR(png, info, width, height, 8, colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A gamma of 0 leaves the gAMA chunk out altogether.
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, samples.data() + std::size_t{y} * width * channels);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// Noise from a xorshift generator with a fixed seed, so every run gets the same samples. The seed
// must not be zero, as the generator would then stay at zero. The low three bytes of the state
// become red, green and blue. Alpha is the column number, so a row has to be 256 wide to hold all
// its values.
std::vector<unsigned char> pattern(std::uint32_t width, std::uint32_t height,
                                   std::size_t channels) {
    std::vector<unsigned char> samples;
    std::uint32_t state = 2463534242u;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            samples.push_back(static_cast<unsigned char>(state));
            samples.push_back(static_cast<unsigned char>(state >> 8));
            samples.push_back(static_cast<unsigned char>(state >> 16));
            // Every alpha along a row, transparent and opaque included.
            if (channels == 4) samples.push_back(static_cast<unsigned char>(x));
        }
    return samples;
}

TEST(PngReading, EveryPictureDecodesAsCairosReaderDecodesIt) {
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {
        {"rgb", write_png(61, 17, PNG_COLOR_TYPE_RGB, pattern(61, 17, 3))},
        {"rgba, every alpha", write_png(256, 9, PNG_COLOR_TYPE_RGB_ALPHA, pattern(256, 9, 4))},
        {"rgb with a gamma", write_png(40, 6, PNG_COLOR_TYPE_RGB, pattern(40, 6, 3), 1.0)},
        {"rgba with a gamma",
         write_png(256, 3, PNG_COLOR_TYPE_RGB_ALPHA, pattern(256, 3, 4), 0.45455)},
        {"one pixel", write_png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 128})},
    };
    // What this program writes: an opaque picture comes out as RGB, a translucent one as RGBA.
    Frame opaque = *Frame::make(300, 200);
    Frame translucent = *Frame::make(300, 200);
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 300; ++x) {
            // The sum is cut to a byte: at x 100, y 0 it is 700, which wraps to 188.
            const auto c = static_cast<std::uint8_t>(x * 7 + y * 3);
            opaque.set_pixel(x, y, {c, static_cast<std::uint8_t>(y), 200, 255});
            const auto a = static_cast<std::uint8_t>(x);
            // Red is scaled by alpha so that it never exceeds it, as premultiplied pixels require:
            // 188 at alpha 100 gives 188 × 100 / 255 = 73. Alpha itself wraps, so columns 256 to
            // 299 repeat alphas 0 to 43.
            translucent.set_pixel(x, y, {static_cast<std::uint8_t>(c * a / 255), 0, 0, a});
        }
    cases.push_back({"written opaque", *encode_png(opaque)});
    cases.push_back({"written translucent", *encode_png(translucent)});
    for (const char* file :
         {"palette.png", "grey-alpha.png", "sixteen-bit.png", "interlaced.png", "trns.png"})
        cases.push_back({file, fixture(file)});
    // Cut short at its header, inside its data and just before its end; one with a data byte
    // changed under its checksum.
    const std::vector<unsigned char> whole = cases[0].bytes;
    // 33 bytes are the 8-byte signature and the 25-byte header chunk; the last 12 are the empty
    // end chunk. The bytes are cut from a copy, since adding to cases may move its elements.
    for (const std::size_t keep : {std::size_t{33}, whole.size() / 2, whole.size() - 12})
        cases.push_back({"cut to " + std::to_string(keep),
                         std::vector<unsigned char>(whole.begin(), whole.begin() + keep)});
    std::vector<unsigned char> damaged = whole;
    // Flipping bits with a nonzero mask is sure to change the byte, whatever it held.
    damaged[damaged.size() / 2] ^= 0x5a;
    cases.push_back({"damaged", damaged});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Frame> general = decode_png_through_cairo(c.bytes);
        const std::optional<Frame> decoded = decode_png(c.bytes);
        // Refusals must match too, so a cut file may decode or not, as long as both readers do the
        // same.
        ASSERT_EQ(decoded.has_value(), general.has_value());
        if (decoded) {
            EXPECT_TRUE(*decoded == *general);
        }
    }
    // The opaque pictures really decode, to exactly what was written.
    EXPECT_EQ(decode_png(*encode_png(opaque)), opaque);
    EXPECT_EQ(decode_png(cases[0].bytes)->pixel(0, 0).a, 255);
    // This relies on the damaged picture being the last case added, as the line above relies on
    // the plain RGB one being the first.
    EXPECT_FALSE(decode_png(cases.back().bytes));
}

}  // namespace
}  // namespace qw
