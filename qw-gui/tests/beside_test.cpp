/*
 * Checks the two steps that lay a tilted picture on a frame: turning it on a larger transparent
 * canvas, and blending it at an offset that may be partly or wholly outside. The blend adds the
 * picture's colours as they are, already multiplied by alpha, to what remains of the frame.
 */
#include "qw/beside.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qw {
namespace {

TEST(TiltPicture, APageTurnsOnACanvasJustLargeEnough) {
    Frame page = *Frame::make(100, 100);
    page.fill({200, 100, 50, 255});
    const std::optional<Frame> tilted = tilt_picture(page);
    ASSERT_TRUE(tilted);
    // The sides follow from 100 × 0.9945219 + 100 × 0.104528464 = 109.9, rounded up to 110, plus
    // 2.
    EXPECT_EQ(tilted->width(), 112u);
    EXPECT_EQ(tilted->height(), 112u);
    EXPECT_EQ(tilted->pixel(56, 56), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(tilted->pixel(0, 0).a, 0);
    EXPECT_EQ(tilted->pixel(111, 111).a, 0);
    // Anticlockwise on screen: the top edge rises towards the right.
    auto first_ink_row = [&](std::uint32_t x) {
        // Pixels at or below half alpha are passed over, so the soft edge does not count. A column
        // without ink answers the height, which sorts below any real row.
        for (std::uint32_t y = 0; y < tilted->height(); ++y)
            if (tilted->pixel(x, y).a > 128) return y;
        return tilted->height();
    };
    EXPECT_LT(first_ink_row(90), first_ink_row(20));

    Frame wide = *Frame::make(300, 10);
    wide.fill({0, 0, 0, 255});
    const std::optional<Frame> turned = tilt_picture(wide);
    ASSERT_TRUE(turned);
    // This comes to 302 by 44: 299.4 and 41.3 are rounded up before the 2 is added. Unequal sides
    // would expose a width and height that were swapped.
    EXPECT_EQ(turned->width(),
              static_cast<std::uint32_t>(std::ceil(300 * 0.9945219f + 10 * 0.104528464f)) + 2);
    EXPECT_EQ(turned->height(),
              static_cast<std::uint32_t>(std::ceil(10 * 0.9945219f + 300 * 0.104528464f)) + 2);
}

TEST(BlendPictureOver, ClipsToTheFrameAndLeavesItOpaque) {
    Frame picture = *Frame::make(20, 20);
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 20; ++x)
            picture.set_pixel(x, y,
                              {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    Frame frame = *Frame::make(15, 15);
    frame.fill({9, 9, 9, 255});
    blend_picture_over(frame, picture, -10, -10);
    // At an offset of −10 the frame's first pixel shows the picture's (10, 10), and its last
    // covered pixel, (9, 9), shows (19, 19).
    EXPECT_EQ(frame.pixel(0, 0), (Rgba{10, 10, 0, 255}));
    EXPECT_EQ(frame.pixel(9, 9), (Rgba{19, 19, 0, 255}));
    EXPECT_EQ(frame.pixel(10, 10), (Rgba{9, 9, 9, 255}));
    const Frame before = frame;
    // Both offsets only just miss: 15 is the first column past the frame, and −20 puts the
    // picture's last row at −1.
    blend_picture_over(frame, picture, 15, 0);
    blend_picture_over(frame, picture, 0, -20);
    EXPECT_EQ(frame, before);

    // Half-transparent red 100 over red 200: (200 × 127 + 127) ÷ 255 + 100 = 200.
    Frame half = *Frame::make(2, 1);
    half.set_pixel(0, 0, {100, 0, 0, 128});
    Frame under = *Frame::make(2, 1);
    under.fill({200, 10, 0, 200});
    blend_picture_over(under, half, 0, 0);
    // Green is (10 × 127 + 127) ÷ 255 = 5, rounded down. The touched pixel becomes opaque although
    // it had alpha 200.
    EXPECT_EQ(under.pixel(0, 0), (Rgba{200, 5, 0, 255}));
    EXPECT_EQ(under.pixel(1, 0), (Rgba{200, 10, 0, 200}));  // alpha 0 leaves it alone
}

}  // namespace
}  // namespace qw
