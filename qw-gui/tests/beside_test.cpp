#include "qw/beside.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "qw/row_bands.hpp"

namespace qw {
namespace {

TEST(TiltPicture, APageTurnsOnACanvasJustLargeEnough) {
    Frame page = *Frame::make(100, 100);
    page.fill({200, 100, 50, 255});
    const std::optional<Frame> tilted = tilt_picture(page);
    ASSERT_TRUE(tilted);
    EXPECT_EQ(tilted->width(), 112u);
    EXPECT_EQ(tilted->height(), 112u);
    EXPECT_EQ(tilted->pixel(56, 56), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(tilted->pixel(0, 0).a, 0);
    EXPECT_EQ(tilted->pixel(111, 111).a, 0);
    // Anticlockwise on screen: the top edge rises towards the right.
    auto first_ink_row = [&](std::uint32_t x) {
        for (std::uint32_t y = 0; y < tilted->height(); ++y)
            if (tilted->pixel(x, y).a > 128) return y;
        return tilted->height();
    };
    EXPECT_LT(first_ink_row(90), first_ink_row(20));

    Frame wide = *Frame::make(300, 10);
    wide.fill({0, 0, 0, 255});
    const std::optional<Frame> turned = tilt_picture(wide);
    ASSERT_TRUE(turned);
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
    EXPECT_EQ(frame.pixel(0, 0), (Rgba{10, 10, 0, 255}));
    EXPECT_EQ(frame.pixel(9, 9), (Rgba{19, 19, 0, 255}));
    EXPECT_EQ(frame.pixel(10, 10), (Rgba{9, 9, 9, 255}));
    const Frame before = frame;
    blend_picture_over(frame, picture, 15, 0);
    blend_picture_over(frame, picture, 0, -20);
    EXPECT_EQ(frame, before);

    // Half-transparent red 100 over red 200: (200 × 127 + 127) ÷ 255 + 100 = 200.
    Frame half = *Frame::make(2, 1);
    half.set_pixel(0, 0, {100, 0, 0, 128});
    Frame under = *Frame::make(2, 1);
    under.fill({200, 10, 0, 200});
    blend_picture_over(under, half, 0, 0);
    EXPECT_EQ(under.pixel(0, 0), (Rgba{200, 5, 0, 255}));
    EXPECT_EQ(under.pixel(1, 0), (Rgba{200, 10, 0, 200}));  // alpha 0 leaves it alone
}

TEST(RowBands, ThePlanFollowsTheProcessors) {
    struct Case {
        BandWork work;
        std::size_t processors, height, threads, rows;
    };
    for (const Case c :
         {Case{BandWork::PageTurn, 8, 7, 8, 1}, Case{BandWork::PageTurn, 0, 7, 1, 8},
          Case{BandWork::PageTurn, 32, 800, 8, 101}, Case{BandWork::Marbling, 4, 100, 4, 26},
          Case{BandWork::Stack, 1, 100, 0, 100}, Case{BandWork::Stack, 0, 100, 0, 100},
          Case{BandWork::Stack, 6, 101, 4, 26}}) {
        const BandPlan plan = band_plan(c.work, c.processors, c.height);
        EXPECT_EQ(plan.threads, c.threads);
        EXPECT_EQ(plan.rows_per_band, c.rows);
    }
}

TEST(RowBands, EveryRowIsOneBandsAndTheResultIsTheSameOnAnyCount) {
    // A seven-row frame on eight processors: seven bands of one row.
    std::vector<std::uint32_t> pixels(5 * 7);
    std::atomic<int> bands = 0;
    const BandPlan plan = band_plan(BandWork::PageTurn, 8, 7);
    run_row_bands(std::span(pixels), plan.rows_per_band, 5, 7,
                  [&](std::size_t band, std::size_t first_row, std::span<std::uint32_t> slice) {
                      ++bands;
                      EXPECT_EQ(first_row, band);
                      EXPECT_EQ(slice.size(), 5u);
                      for (std::uint32_t& p : slice) p = static_cast<std::uint32_t>(first_row);
                  });
    EXPECT_EQ(bands, 7);
    EXPECT_EQ(pixels[5 * 6 + 4], 6u);

    // Rows of floats, as in the marbling grid; a last band shorter than the others.
    auto paint = [](std::size_t processors) {
        std::vector<float> grid(13 * 29);
        const BandPlan p = band_plan(BandWork::Marbling, processors, 29);
        run_row_bands(std::span(grid), p.rows_per_band, 13, 29,
                      [](std::size_t, std::size_t first_row, std::span<float> slice) {
                          for (std::size_t i = 0; i < slice.size(); ++i)
                              slice[i] = static_cast<float>((first_row * 13 + i) % 97) * 0.25f;
                      });
        return grid;
    };
    EXPECT_EQ(paint(1), paint(8));
    EXPECT_EQ(paint(1), paint(3));
}

TEST(RowBands, AFaultingBandIsReportedAfterEveryBandHasFinished) {
    std::vector<std::uint8_t> pixels(4 * 8);
    std::atomic<int> finished = 0;
    try {
        run_row_bands(std::span(pixels), 2, 4, 8,
                      [&](std::size_t band, std::size_t, std::span<std::uint8_t>) {
                          if (band == 0) throw std::runtime_error("broken band");
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          ++finished;
                      });
        ADD_FAILURE() << "no fault";
    } catch (const BandFault& fault) {
        EXPECT_STREQ(fault.what(), "a scoped thread panicked");
        EXPECT_EQ(finished, 3);
    }
    try {
        run_row_bands(std::span(pixels), 0, 4, 8,
                      [](std::size_t, std::size_t, std::span<std::uint8_t>) {});
        ADD_FAILURE() << "no fault";
    } catch (const BandFault& fault) {
        EXPECT_STREQ(fault.what(), "chunk size must be non-zero");
    }
}

}  // namespace
}  // namespace qw
