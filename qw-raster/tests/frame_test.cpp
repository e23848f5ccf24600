/*
 * Exercises the frame and the PNG functions without a reference decoder. Frames are made, drawn on
 * through a canvas or set pixel by pixel, then read back as premultiplied channels. The PNG half
 * reads the size from a header, decodes stored pictures that share one layout, and finally sends a
 * frame out through the encoder and back. Expected values are literal numbers, so a change in
 * rounding or channel order shows up here.
 */
#include "qw/frame.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qw/canvas.hpp"
#include "qw/png.hpp"

namespace qw {
namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> fixture(const std::string& name) {
    std::ifstream in(std::string(QW_PNG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Frame, ANewFrameIsTransparentAndRefusesImpossibleSizes) {
    EXPECT_FALSE(Frame::make(0, 5));
    EXPECT_FALSE(Frame::make(5, 0));
    EXPECT_FALSE(Frame::make(max_frame_side + 1, 1));
    // A frame left unset for writing over has the same bounds.
    EXPECT_FALSE(Frame::make_for_overwrite(0, 5));
    EXPECT_FALSE(Frame::make_for_overwrite(1, max_frame_side + 1));
    // The contents are unspecified here, so just the word count is checked: 7 × 3 = 21, one 32-bit
    // word a pixel.
    const std::optional<Frame> unset = Frame::make_for_overwrite(7, 3);
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->words().size(), 21u);
    std::optional<Frame> f = Frame::make(3, 2);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->stride_bytes(), 12u);
    for (std::uint32_t w : f->words()) EXPECT_EQ(w, 0u);
}

TEST(Frame, ChannelsReadWhatTheRasteriserDrew) {
    Frame f = *Frame::make(4, 4);
    {
        // The inner scope ends the canvas before the frame's words are read, since cairo may hold
        // drawing back until its surface is flushed or finished.
        Canvas c(f);
        ASSERT_TRUE(c.ok());
        cairo_set_source_rgba(c.cr(), 1, 0.5, 0, 1);
        cairo_rectangle(c.cr(), 1, 1, 2, 2);
        cairo_fill(c.cr());
        // Half-transparent blue: premultiplied.
        cairo_set_source_rgba(c.cr(), 0, 0, 1, 0.5);
        cairo_rectangle(c.cr(), 0, 3, 1, 1);
        cairo_fill(c.cr());
    }
    EXPECT_EQ(f.pixel(1, 1), (Rgba{255, 128, 0, 255}));
    EXPECT_EQ(f.pixel(0, 0), (Rgba{0, 0, 0, 0}));
    // Blue 1 at alpha 0.5 is stored as 0.5 × 255 = 127.5, rounded to 128, in both the blue and the
    // alpha channel.
    EXPECT_EQ(f.pixel(0, 3), (Rgba{0, 0, 128, 128}));
    f.set_pixel(3, 0, {1, 2, 3, 4});
    EXPECT_EQ(Frame::red(f.row(0)[3]), 1);
    EXPECT_EQ(Frame::alpha(f.row(0)[3]), 4);
}

TEST(Png, TheHeaderGivesTheSizeBeforeAnythingIsDecoded) {
    EXPECT_FALSE(png_size({}));
    const std::vector<unsigned char> not_png = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_FALSE(png_size(not_png));
    std::vector<unsigned char> bytes = fixture("palette.png");
    ASSERT_TRUE(png_size(bytes));
    EXPECT_EQ(png_size(bytes)->width, 40u);
    EXPECT_EQ(png_size(bytes)->height, 20u);
    // A header claiming 60000 × 60000 is refused from its size alone.
    for (std::size_t i : {16, 20}) {
        // The width starts at byte 16 and the height at byte 20, after the 8-byte signature and
        // the header chunk's length and type. Both are big-endian: 0x0000EA60 is 60000. The
        // chunk's checksum is left as it was, so png_size has to answer without checking it.
        bytes[i] = 0;
        bytes[i + 1] = 0;
        bytes[i + 2] = 0xEA;
        bytes[i + 3] = 0x60;
    }
    EXPECT_EQ(png_size(bytes)->width, 60000u);
    EXPECT_FALSE(decode_png(bytes));
}

TEST(Png, EveryColourTypeDecodesToTheSamePicture) {
    struct Case {
        const char* file;
        bool transparent_ground;
    };
    for (const Case c :
         {Case{"palette.png", false}, Case{"grey-alpha.png", true}, Case{"sixteen-bit.png", false},
          Case{"interlaced.png", false}, Case{"trns.png", true}}) {
        SCOPED_TRACE(c.file);
        std::optional<Frame> f = decode_png(fixture(c.file));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width(), 40u);
        EXPECT_EQ(f->height(), 20u);
        // One point inside the black figure and one on the ground are sampled, at the same places
        // in all five files.
        EXPECT_EQ(f->pixel(15, 10), (Rgba{0, 0, 0, 255}));
        const Rgba ground = c.transparent_ground ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
        EXPECT_EQ(f->pixel(2, 2), ground);
    }
    EXPECT_FALSE(decode_png(fixture("truncated.png")));
}

TEST(Png, AnEncodedPictureDecodesToTheSamePixels) {
    Frame f = *Frame::make(7, 3);
    // The largest values are 6 × 30 = 180 and 2 × 80 = 160, so nothing wraps in a byte.
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 7; ++x)
            f.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 80), 9, 255});
    // One clear pixel makes the picture translucent, so alpha has to survive the trip. Its colour
    // is zero because a premultiplied channel cannot exceed its alpha.
    f.set_pixel(6, 2, {0, 0, 0, 0});
    const std::optional<std::vector<unsigned char>> bytes = encode_png(f);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(png_size(*bytes)->width, 7u);
    // An empty optional compares unequal to a frame, so a failed decode fails here too.
    EXPECT_EQ(decode_png(*bytes), f);
}

}  // namespace
}  // namespace qw
