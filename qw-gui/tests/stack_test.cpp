#include "qw/stack.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace qw {
namespace {

Frame solid(std::uint32_t w, std::uint32_t h, Rgba colour) {
    std::optional<Frame> f = Frame::make(w, h, colour);
    EXPECT_TRUE(f);
    return std::move(*f);
}

TEST(StackTest, TrimmingCutsToTheBoxOfDifferingPixels) {
    EXPECT_FALSE(trim_picture(solid(20, 10, {1, 2, 3, 255})));

    Frame one = solid(20, 10, {1, 2, 3, 255});
    one.set_pixel(5, 7, {9, 9, 9, 255});
    const std::optional<TrimmedPicture> dot = trim_picture(one);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 1u);
    EXPECT_EQ(dot->height, 1u);
    EXPECT_EQ(dot->centre_x, 5.5f);
    EXPECT_EQ(dot->centre_y, 7.5f);
    EXPECT_EQ(dot->picture.pixel(0, 0), (Rgba{9, 9, 9, 255}));

    // Only the alpha differs: still a different pixel. The box spans rows and columns of
    // different pixels, and what lies between them is copied as it is.
    Frame box = solid(20, 10, {1, 2, 3, 255});
    box.set_pixel(3, 2, {1, 2, 3, 0});
    box.set_pixel(12, 6, {50, 60, 70, 255});
    const std::optional<TrimmedPicture> cut = trim_picture(box);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width, 10u);
    EXPECT_EQ(cut->height, 5u);
    EXPECT_EQ(cut->picture.width(), 10u);
    EXPECT_EQ(cut->centre_x, 8.0f);
    EXPECT_EQ(cut->centre_y, 4.5f);
    EXPECT_EQ(cut->picture.pixel(0, 0), (Rgba{1, 2, 3, 0}));
    EXPECT_EQ(cut->picture.pixel(9, 4), (Rgba{50, 60, 70, 255}));
    EXPECT_EQ(cut->picture.pixel(5, 1), (Rgba{1, 2, 3, 255}));
}

class DrawSheetsTest : public testing::Test {
  protected:
    DrawSheetsTest() : stack(StackIdentity{64, 48, {}, {}, 0}, 0) {
        stack.background = {200, 100, 50};
        // A picture whose alpha is nothing: sheets are paper, drawn opaque all the same.
        stack.pictures.emplace(
            SheetKey{0, 0},
            SheetTexture{std::make_shared<const Frame>(solid(10, 6, {0, 0, 0, 0})), 0, 0, 10, 6});
        stack.pictures.emplace(
            SheetKey{2, 1},
            SheetTexture{std::make_shared<const Frame>(solid(4, 4, {0, 255, 0, 255})), 3, -2, 4,
                         4});
    }
    LetterStack stack;
};

TEST_F(DrawSheetsTest, TheGroundIsTheBackgroundOrItsMixWithThePreviousFrame) {
    const Frame previous = solid(64, 48, {10, 20, 30, 7});
    const Frame other_size = solid(64, 47, {10, 20, 30, 255});
    struct Case {
        const Frame* previous;
        std::uint32_t weight;
        Rgba expected;
    };
    for (const Case c :
         {Case{nullptr, 128, {200, 100, 50, 255}}, Case{&previous, 0, {200, 100, 50, 255}},
          Case{&other_size, 256, {200, 100, 50, 255}}, Case{&previous, 256, {10, 20, 30, 255}},
          // (200 × 40 + 10 × 216) >> 8 and so on, rounded down.
          Case{&previous, 216, {39, 32, 33, 255}}}) {
        Frame frame = solid(64, 48, {1, 1, 1, 1});
        draw_sheets(stack, frame, {}, nullptr, c.previous, c.weight);
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{63u, 47u}, std::pair{30u, 20u}})
            EXPECT_EQ(frame.pixel(x, y), c.expected) << c.weight << " at " << x << "," << y;
    }
}

TEST_F(DrawSheetsTest, EachPlacementDrawsItsMappedPictureOpaqueWhereItLies) {
    Frame frame = solid(64, 48, {});
    const std::array placements{SheetPlacement{{0, 0}, 20, 10, 0, 1, 1},
                                SheetPlacement{{7, 7}, 40, 30, 0, 1, 1},   // no such picture
                                SheetPlacement{{5, 5}, 50, 30, 0, 2, 1}};  // drawn as (2, 1)
    draw_sheets(
        stack, frame, placements,
        [](const SheetKey& key) {
            return key == SheetKey{5, 5} ? SheetKey{2, 1} : key;
        },
        nullptr, 0);
    const Rgba ground{200, 100, 50, 255};
    // The 10 × 6 sheet centred on (20, 10): columns 15 to 24, rows 7 to 12, black and opaque.
    for (std::uint32_t y = 5; y < 15; ++y)
        for (std::uint32_t x = 13; x < 27; ++x) {
            const bool inside = x >= 15 && x < 25 && y >= 7 && y < 13;
            EXPECT_EQ(frame.pixel(x, y), (inside ? Rgba{0, 0, 0, 255} : ground)) << x << "," << y;
        }
    EXPECT_EQ(frame.pixel(40, 30), ground);
    // Twice the 4 × 4 picture, its centre moved by the picture's offset to (53, 28).
    EXPECT_EQ(frame.pixel(49, 24), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(frame.pixel(56, 31), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(frame.pixel(48, 24), ground);
    EXPECT_EQ(frame.pixel(57, 31), ground);
    EXPECT_EQ(frame.pixel(53, 32), ground);
}

TEST_F(DrawSheetsTest, ATurnedSheetIsTurnedClockwiseForAPositiveAngle) {
    auto tall = solid(4, 30, {0, 0, 255, 255});
    stack.pictures.insert_or_assign(SheetKey{0, 0},
                                    SheetTexture{std::make_shared<const Frame>(tall), 0, 0, 4, 30});
    Frame frame = solid(64, 48, {});
    const std::array placements{SheetPlacement{{0, 0}, 32, 24, 30, 1, 1}};
    draw_sheets(stack, frame, placements, nullptr, nullptr, 0);
    // Clockwise on screen: the top end leans right, the bottom end left.
    EXPECT_EQ(frame.pixel(38, 12), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(frame.pixel(25, 36), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(frame.pixel(25, 12), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(frame.pixel(38, 36), (Rgba{200, 100, 50, 255}));
}

// The same scene with its ground cut into bands of rows, one thread a band, however many: the
// same pixels as drawn whole on one thread.
TEST_F(DrawSheetsTest, BandsOfRowsGiveThePixelsOfTheWholeScene) {
    Frame grain = solid(37, 53, {});
    for (std::uint32_t y = 0; y < grain.height(); ++y)
        for (std::uint32_t x = 0; x < grain.width(); ++x)
            grain.set_pixel(x, y, {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                   static_cast<std::uint8_t>(x * y), 255});
    stack.pictures.insert_or_assign(SheetKey{0, 0},
                                    SheetTexture{std::make_shared<const Frame>(grain), 0, 0, 37, 53});
    Frame previous = solid(64, 48, {});
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            previous.set_pixel(x, y, {static_cast<std::uint8_t>(x * 3), 90, static_cast<std::uint8_t>(y * 4), 255});
    for (const auto& [angle, weight] : {std::pair{-4.8f, 0u}, std::pair{-0.8f, 77u}, std::pair{6.0f, 0u},
                                        std::pair{31.0f, 200u}}) {
        const std::array placements{SheetPlacement{{0, 0}, 31.3f, 22.7f, angle, 0.83f, 1},
                                    SheetPlacement{{2, 1}, 12.5f, 40.2f, 17.0f, 1.7f, 1}};
        Frame whole = solid(64, 48, {});
        draw_sheets(stack, whole, placements, nullptr, &previous, weight, BandPlan{0, 0});
        for (const BandPlan plan : {BandPlan{2, 24}, BandPlan{3, 17}, BandPlan{8, 7}, BandPlan{4, 1}}) {
            Frame banded = solid(64, 48, {});
            draw_sheets(stack, banded, placements, nullptr, &previous, weight, plan);
            EXPECT_EQ(banded, whole) << plan.rows_per_band << " rows a band, weight " << weight
                                     << ", turned " << angle;
        }
    }
}

}  // namespace
}  // namespace qw
