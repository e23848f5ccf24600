#include "qw/stack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "golden_picture.hpp"
#include "qw/length.hpp"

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
          Case{&previous, 216, {39, 32, 33, 255}},
          // (200 × 156 + 10 × 100) >> 8 and so on.
          Case{&previous, 100, {125, 68, 42, 255}}}) {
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
    // Twice the 4 × 4 picture, its centre moved by the picture's offset to (53, 28): texel
    // centres fall on every other pixel edge, so the soft border reaches a pixel past the
    // sheet's outline. Its corner pixels lie three quarters inside each way (cover 144 of 256),
    // the ones past them a quarter (48), then nothing.
    const auto over_ground = [&](std::uint32_t cover) {
        const auto mix = [cover](std::uint32_t g, std::uint32_t s) {
            return static_cast<std::uint8_t>((g * (256 - cover) + s * cover) >> 8);
        };
        return Rgba{mix(200, 0), mix(100, 255), mix(50, 0), 255};
    };
    EXPECT_EQ(frame.pixel(50, 25), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(frame.pixel(55, 30), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(frame.pixel(49, 24), over_ground(144));
    EXPECT_EQ(frame.pixel(56, 31), over_ground(144));
    EXPECT_EQ(frame.pixel(48, 24), over_ground(48));
    EXPECT_EQ(frame.pixel(57, 31), over_ground(48));
    EXPECT_EQ(frame.pixel(47, 24), ground);
    EXPECT_EQ(frame.pixel(53, 33), ground);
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
            grain.set_pixel(x, y,
                            {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                             static_cast<std::uint8_t>(x * y), 255});
    stack.pictures.insert_or_assign(
        SheetKey{0, 0}, SheetTexture{std::make_shared<const Frame>(grain), 0, 0, 37, 53});
    Frame previous = solid(64, 48, {});
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            previous.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(x * 3), 90, static_cast<std::uint8_t>(y * 4), 255});
    for (const auto& [angle, weight] : {std::pair{-4.8f, 0u}, std::pair{-0.8f, 77u},
                                        std::pair{6.0f, 0u}, std::pair{31.0f, 200u}}) {
        const std::array placements{SheetPlacement{{0, 0}, 31.3f, 22.7f, angle, 0.83f, 1},
                                    SheetPlacement{{2, 1}, 12.5f, 40.2f, 17.0f, 1.7f, 1}};
        Frame whole = solid(64, 48, {});
        draw_sheets(stack, whole, placements, nullptr, &previous, weight, BandPlan{0, 0});
        for (const BandPlan plan :
             {BandPlan{2, 24}, BandPlan{3, 17}, BandPlan{8, 7}, BandPlan{4, 1}}) {
            Frame banded = solid(64, 48, {});
            draw_sheets(stack, banded, placements, nullptr, &previous, weight, plan);
            EXPECT_EQ(banded, whole)
                << plan.rows_per_band << " rows a band, weight " << weight << ", turned " << angle;
        }
    }
}

// A picture whose texels all differ, some with no alpha at all (read as opaque all the same).
Frame grained(std::uint32_t w, std::uint32_t h) {
    Frame f = solid(w, h, {});
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            f.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(20 + 31 * x), static_cast<std::uint8_t>(200 - 17 * y),
                 static_cast<std::uint8_t>(7 * x * y + 3),
                 static_cast<std::uint8_t>((x + y) % 3 ? 255 : 0)});
    return f;
}

Rgba opaque(Rgba p) {
    return {p.r, p.g, p.b, 255};
}

Rgba mix(Rgba p, Rgba q, std::uint32_t f) {
    const auto m = [f](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::uint8_t>((a * (256 - f) + b * f) >> 8);
    };
    return {m(p.r, q.r), m(p.g, q.g), m(p.b, q.b), 255};
}

TEST_F(DrawSheetsTest, AnUprightSheetIsCopiedExactlyOnWholePixelsAndMixedByHalvesBetween) {
    const Frame picture = grained(7, 5);
    stack.pictures.insert_or_assign(
        SheetKey{0, 0}, SheetTexture{std::make_shared<const Frame>(picture), 0, 0, 7, 5});
    const Rgba ground{200, 100, 50, 255};

    // Centred on (10.5, 8.5): the picture's corner on (7, 6).
    Frame frame = solid(30, 20, {});
    const std::array whole{SheetPlacement{{0, 0}, 10.5f, 8.5f, 0, 1, 1}};
    draw_sheets(stack, frame, whole, nullptr, nullptr, 0);
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 30; ++x) {
            const bool inside = x >= 7 && x < 14 && y >= 6 && y < 11;
            EXPECT_EQ(frame.pixel(x, y), inside ? opaque(picture.pixel(x - 7, y - 6)) : ground)
                << x << "," << y;
        }

    // Half a pixel to the right: the first and last columns half cover the ground, the ones
    // between are the truncated means of neighbouring texels.
    Frame half = solid(30, 20, {});
    const std::array moved{SheetPlacement{{0, 0}, 11.0f, 8.5f, 0, 1, 1}};
    draw_sheets(stack, half, moved, nullptr, nullptr, 0);
    for (std::uint32_t j = 0; j < 5; ++j) {
        const std::uint32_t y = 6 + j;
        EXPECT_EQ(half.pixel(6, y), ground);
        EXPECT_EQ(half.pixel(7, y), mix(ground, picture.pixel(0, j), 128)) << y;
        for (std::uint32_t i = 0; i + 1 < 7; ++i)
            EXPECT_EQ(half.pixel(8 + i, y), mix(picture.pixel(i, j), picture.pixel(i + 1, j), 128))
                << i << "," << y;
        EXPECT_EQ(half.pixel(14, y), mix(ground, picture.pixel(6, j), 128)) << y;
        EXPECT_EQ(half.pixel(15, y), ground);
    }
    EXPECT_EQ(half.pixel(10, 5), ground);
    EXPECT_EQ(half.pixel(10, 11), ground);
}

TEST_F(DrawSheetsTest, ASheetPastTheFramesEdgesIsCutThereAndNothingElseChanges) {
    stack.pictures.insert_or_assign(
        SheetKey{0, 0}, SheetTexture{std::make_shared<const Frame>(grained(12, 9)), 0, 0, 12, 9});
    // Past the right and bottom edges, past the left and top, and turned across a corner.
    const std::array placements{SheetPlacement{{0, 0}, 14.2f, 10.6f, 0, 1, 1},
                                SheetPlacement{{0, 0}, 1.3f, 2.0f, 0, 1.4f, 1},
                                SheetPlacement{{0, 0}, 15.0f, -1.0f, 33, 2.2f, 1},
                                SheetPlacement{{2, 1}, -2.0f, 11.5f, -12, 1.8f, 1}};
    for (std::size_t n = 1; n <= placements.size(); ++n) {
        const std::span<const SheetPlacement> some(placements.data(), n);
        Frame small = solid(16, 12, {});
        Frame large = solid(40, 30, {});
        draw_sheets(stack, small, some, nullptr, nullptr, 0);
        draw_sheets(stack, large, some, nullptr, nullptr, 0);
        for (std::uint32_t y = 0; y < 12; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(small.pixel(x, y), large.pixel(x, y)) << n << ": " << x << "," << y;
    }
}

TEST_F(DrawSheetsTest, WhatCannotBeDrawnLeavesTheOthersAsIfItWereAbsent) {
    const std::array drawn{SheetPlacement{{0, 0}, 20, 15, 4, 1.2f, 1},
                           SheetPlacement{{2, 1}, 30, 20, -7, 3, 1}};
    Frame expected = solid(64, 48, {});
    draw_sheets(stack, expected, drawn, nullptr, nullptr, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A key without a picture, and placements holding what is not a number or no size at all.
    for (const SheetPlacement odd :
         {SheetPlacement{{9, 9}, 25, 18, 0, 4, 1}, SheetPlacement{{0, 0}, nan, 18, 0, 1, 1},
          SheetPlacement{{0, 0}, 25, 18, nan, 1, 1}, SheetPlacement{{0, 0}, 25, 18, 0, 0, 1},
          SheetPlacement{{0, 0}, 25, inf, 0, 1, 1}, SheetPlacement{{0, 0}, 25, 18, 0, 1e-30f, 1}}) {
        for (std::size_t at = 0; at <= drawn.size(); ++at) {
            std::vector<SheetPlacement> with(drawn.begin(), drawn.end());
            with.insert(with.begin() + static_cast<std::ptrdiff_t>(at), odd);
            Frame frame = solid(64, 48, {});
            draw_sheets(stack, frame, with, nullptr, nullptr, 0);
            EXPECT_EQ(frame, expected)
                << odd.x << " " << odd.angle << " " << odd.scale << " at " << at;
        }
    }
}

TEST_F(DrawSheetsTest, ASheetUnderALargerOneShowsOnlyPastItsEdgeTexels) {
    stack.pictures.insert_or_assign(
        SheetKey{0, 0}, SheetTexture{std::make_shared<const Frame>(grained(30, 26)), 0, 0, 30, 26});
    stack.pictures.insert_or_assign(
        SheetKey{1, 0},
        SheetTexture{std::make_shared<const Frame>(solid(8, 6, {255, 0, 0, 255})), 0, 0, 8, 6});
    const SheetPlacement upper{{0, 0}, 31.5f, 23.2f, 2.5f, 1, 1};
    const std::optional<SheetJob> job = sheet_job(stack, upper, nullptr);
    ASSERT_TRUE(job);
    Frame alone = solid(64, 48, {});
    draw_sheets(stack, alone, std::array{upper}, nullptr, nullptr, 0);
    // Deep under the upper sheet, then under it but close to its left edge.
    for (const float x : {31.0f, 20.8f}) {
        const std::array both{SheetPlacement{{1, 0}, x, 22.0f, -6, 1, 1}, upper};
        Frame frame = solid(64, 48, {});
        draw_sheets(stack, frame, both, nullptr, nullptr, 0);
        std::size_t differ = 0;
        for (std::uint32_t y = 0; y < 48; ++y)
            for (std::uint32_t px = 0; px < 64; ++px) {
                if (frame.pixel(px, y) == alone.pixel(px, y)) continue;
                ++differ;
                const ColumnSpan hides =
                    sheet_span(*job, static_cast<std::int32_t>(y), occluding_margin);
                EXPECT_FALSE(static_cast<std::int32_t>(px) >= hides.start &&
                             static_cast<std::int32_t>(px) < hides.end)
                    << x << ": " << px << "," << y;
            }
        EXPECT_EQ(differ == 0, x == 31.0f) << x;
    }
}
// A letter sheet in small: paper with a deckled border of shade, lines of ink-grey words, and
// `mark` dots in its corner so each sheet can be told apart.
Frame letter_sheet(std::uint32_t w, std::uint32_t h, std::uint32_t mark) {
    Frame f = solid(w, h, {246, 240, 226, 255});
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t edge = std::min({x, y, w - 1 - x, h - 1 - y});
            if (edge < 2) f.set_pixel(x, y, {228, 219, 200, 255});
        }
    for (std::uint32_t line = 0; 18 + line * 9 < h - 12; ++line) {
        const std::uint32_t y = 18 + line * 9;
        const std::uint32_t end = w - 10 - (line * 37 + mark * 11) % 30;
        for (std::uint32_t x = 10; x < end; ++x) {
            if ((x * 7 + line * 3 + mark) % 23 < 4) continue;  // the gaps between words
            f.set_pixel(x, y, {70, 58, 46, 255});
            f.set_pixel(x, y + 1, {120, 106, 90, 255});
        }
    }
    for (std::uint32_t d = 0; d <= mark; ++d)
        for (std::uint32_t y = 6; y < 9; ++y)
            for (std::uint32_t x = w - 10 - 5 * d; x < w - 7 - 5 * d; ++x)
                f.set_pixel(x, y, {154, 75, 30, 255});
    return f;
}

class DeckPicture : public testing::Test {
  protected:
    DeckPicture() : stack(StackIdentity{320, 200, {}, {}, 0}, 0) {
        stack.background = {62, 54, 47};
        stack.anchor_x = 150;
        stack.anchor_y = 96;
        for (std::uint64_t i = 0; i < 5; ++i)
            stack.pictures.emplace(SheetKey{0, i},
                                   SheetTexture{std::make_shared<const Frame>(letter_sheet(
                                                    96, 128, static_cast<std::uint32_t>(i))),
                                                0, 0, 96, 128});
    }
    Frame draw(std::size_t processors) const {
        const std::array<std::uint64_t, 1> groups{5};
        const std::vector<SheetPlacement> placements = animated_deck(stack, groups, 2.3f, 96);
        Frame frame = solid(320, 200, {});
        draw_sheets(stack, frame, placements, nullptr, nullptr, 0, processors);
        return frame;
    }
    LetterStack stack;
};

TEST_F(DeckPicture, FiveSheetsMidTurnMatchTheKeptPictureOnAnyNumberOfBands) {
    const Frame one = draw(1);
    test::expect_golden(one, "deck-320x200-turning.png", 0);
    // Without threads for one processor or a count that cannot be told; in bands otherwise.
    for (const std::size_t processors : {0u, 1u})
        EXPECT_EQ(band_plan(BandWork::Stack, processors, 200).threads, 0u) << processors;
    for (const std::size_t processors : {0u, 2u, 4u, 16u})
        EXPECT_EQ(draw(processors), one) << processors << " processors";
}

// A letter of thousands of pages turns exactly as one of five: its sheets below the fourth lie
// under it and are never drawn. Sheet i of the long letter has the picture of sheet i mod 5, so
// both decks place the same pictures; with two letters after it the groups lie as before too.
TEST_F(DeckPicture, ALongLettersDeckDrawsWhatAShortOnesDoesAndNoMoreSheets) {
    const auto mod_five = [](const SheetKey& key) {
        return key.group == 0 ? SheetKey{0, key.index % 5} : key;
    };
    for (std::uint64_t g = 1; g < 3; ++g)
        stack.pictures.emplace(SheetKey{g, 0},
                               SheetTexture{std::make_shared<const Frame>(letter_sheet(
                                                96, 128, static_cast<std::uint32_t>(5 + g))),
                                            0, 0, 96, 128});
    const auto draw_deck = [&](std::span<const std::uint64_t> groups, float position,
                               std::size_t* count) {
        const std::vector<SheetPlacement> placements = animated_deck(stack, groups, position, 96);
        *count = placements.size();
        Frame frame = solid(320, 200, {});
        draw_sheets(stack, frame, placements, mod_five, nullptr, 0, 1);
        return frame;
    };
    struct Case {
        std::vector<std::uint64_t> short_groups, long_groups;
        std::vector<float> positions;
    };
    const Case cases[] = {
        {{5}, {5000}, {0.0f, 0.3f, 0.5f, 0.8f, 2.3f, 3.0f, 4.6f, -0.4f}},
        {{5, 1, 1}, {5000, 1, 1}, {0.0f, 0.3f, 0.7f}},
    };
    for (const Case& c : cases)
        for (const float position : c.positions) {
            std::size_t short_count = 0;
            std::size_t long_count = 0;
            const Frame short_deck = draw_deck(c.short_groups, position, &short_count);
            const Frame long_deck = draw_deck(c.long_groups, position, &long_count);
            EXPECT_EQ(long_deck, short_deck) << c.long_groups.size() << " at " << position;
            EXPECT_LE(long_count, 7u) << position;
        }
}

// The rasteriser written the plain way, one pixel at a time with every index clamped and the
// hidden columns marked one by one: what the drawing must give to the byte however it is made
// fast. Each run of columns is stepped from its own first pixel, as the drawing steps it.
std::int64_t plain_fixed(float v) {
    return saturating_cast<std::int32_t>(v * 65536.0f);
}

// At the border an index below 0 is 0 for both texels of a pair; inside, the pair's second
// texel is the one after the first, within the picture.
std::uint32_t plain_sample(const Frame& picture, std::int64_t tx, std::int64_t ty, bool interior) {
    const std::int64_t w = picture.width();
    const std::int64_t h = picture.height();
    const auto pair = [interior](std::int64_t t, std::int64_t side) {
        const std::int64_t i = std::clamp<std::int64_t>(t >> 16, 0, side - 1);
        const std::int64_t next = interior ? std::min(i + 1, side - 1)
                                           : std::clamp<std::int64_t>((t >> 16) + 1, 0, side - 1);
        return std::pair{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(next)};
    };
    const auto [i0, i1] = pair(tx, w);
    const auto [j0, j1] = pair(ty, h);
    const auto fx = static_cast<std::uint32_t>((tx >> 8) & 255);
    const auto fy = static_cast<std::uint32_t>((ty >> 8) & 255);
    return Frame::pack(mix(mix(picture.pixel(i0, j0), picture.pixel(i1, j0), fx),
                           mix(picture.pixel(i0, j1), picture.pixel(i1, j1), fx), fy));
}

void plain_run(const SheetJob& job, Frame& frame, std::int32_t y, std::int32_t from,
               std::int32_t to, bool interior) {
    const Frame& picture = *job.picture;
    const float w = static_cast<float>(picture.width());
    const float h = static_cast<float>(picture.height());
    for (std::int32_t x = from; x < to; ++x) {
        const float dx = static_cast<float>(from) + 0.5f - job.cx;
        const float dy = static_cast<float>(y) + 0.5f - job.cy;
        const std::int64_t tx =
            plain_fixed(w / 2 + job.a * dx + job.b * dy - 0.5f) + (x - from) * plain_fixed(job.a);
        const std::int64_t ty =
            plain_fixed(h / 2 + job.c * dx + job.d * dy - 0.5f) + (x - from) * plain_fixed(job.c);
        const auto px = static_cast<std::uint32_t>(x);
        const auto py = static_cast<std::uint32_t>(y);
        const std::uint32_t texel = plain_sample(picture, tx, ty, interior);
        if (interior) {
            frame.set_pixel(px, py, Frame::unpack(texel));
            continue;
        }
        const std::int64_t cover_x =
            std::min((std::int64_t{picture.width()} << 16) - tx, tx + 65536);
        const std::int64_t cover_y =
            std::min((std::int64_t{picture.height()} << 16) - ty, ty + 65536);
        if (cover_x <= 0 || cover_y <= 0) continue;
        const auto cover = static_cast<std::uint32_t>(
            (std::min<std::int64_t>(cover_x, 65536) * std::min<std::int64_t>(cover_y, 65536)) >>
            24);
        frame.set_pixel(px, py, mix(frame.pixel(px, py), Frame::unpack(texel), cover));
    }
}

Frame plain_draw(const LetterStack& stack, std::uint32_t width, std::uint32_t height,
                 std::span<const SheetPlacement> placements, const Frame* previous,
                 std::uint32_t weight) {
    const Rgba ground{stack.background.r, stack.background.g, stack.background.b, 255};
    Frame frame = solid(width, height, ground);
    if (previous != nullptr && weight > 0 && previous->width() == width &&
        previous->height() == height)
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                frame.set_pixel(x, y, mix(ground, previous->pixel(x, y), weight));
    const std::vector<SheetJob> jobs = collect_sheet_jobs(placements, stack, nullptr);
    const auto frame_width = static_cast<std::int32_t>(width);
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(height); ++y) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            const ColumnSpan outer = sheet_span(jobs[j], y, outer_margin);
            const std::int32_t x0 = std::max(outer.start, 0);
            const std::int32_t x1 = std::min(outer.end, frame_width);
            std::vector<bool> hidden(width, false);
            for (std::size_t k = j + 1; k < jobs.size(); ++k) {
                const ColumnSpan hides = sheet_span(jobs[k], y, occluding_margin);
                for (std::int32_t x = std::max(hides.start, 0);
                     x < std::min(hides.end, frame_width); ++x)
                    hidden[static_cast<std::size_t>(x)] = true;
            }
            const ColumnSpan inner = sheet_span(jobs[j], y, interior_margin);
            for (std::int32_t x = x0; x < x1;) {
                if (hidden[static_cast<std::size_t>(x)]) {
                    ++x;
                    continue;
                }
                std::int32_t end = x;
                while (end < x1 && !hidden[static_cast<std::size_t>(end)]) ++end;
                const std::int32_t c0 = std::clamp(inner.start, x, end);
                const std::int32_t c1 = std::max(std::clamp(inner.end, x, end), c0);
                plain_run(jobs[j], frame, y, x, c0, false);
                plain_run(jobs[j], frame, y, c0, c1, true);
                plain_run(jobs[j], frame, y, c1, end, false);
                x = end;
            }
        }
    }
    return frame;
}

// Decks and single sheets of every kind against the plain drawing, on one, two and four bands:
// turned or upright, at whole and fractional places, scaled, cut by the frame's edges, and deep
// decks whose lower sheets show only at their edges.
TEST_F(DrawSheetsTest, EveryPlacementGivesThePlainDrawingsPixels) {
    stack.pictures.insert_or_assign(
        SheetKey{0, 0}, SheetTexture{std::make_shared<const Frame>(grained(37, 29)), 0, 0, 37, 29});
    stack.pictures.insert_or_assign(
        SheetKey{0, 1}, SheetTexture{std::make_shared<const Frame>(letter_sheet(96, 128, 3)), 0.5f,
                                     -0.25f, 96, 128});
    stack.pictures.insert_or_assign(
        SheetKey{0, 2}, SheetTexture{std::make_shared<const Frame>(grained(1, 1)), 0, 0, 1, 1});
    stack.pictures.insert_or_assign(
        SheetKey{0, 3}, SheetTexture{std::make_shared<const Frame>(grained(2, 7)), 0, 0, 2, 7});
    Frame previous = solid(160, 120, {});
    for (std::uint32_t y = 0; y < 120; ++y)
        for (std::uint32_t x = 0; x < 160; ++x)
            previous.set_pixel(x, y,
                               {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 2),
                                static_cast<std::uint8_t>(x ^ y), 0});
    using P = SheetPlacement;
    const std::vector<std::vector<P>> scenes{
        // Upright at scale 1: on whole pixels, then a quarter and a half pixel off.
        {P{{0, 0}, 40.5f, 30.5f, 0, 1, 1}},
        {P{{0, 0}, 40.25f, 30.75f, 0, 1, 1}},
        {P{{0, 1}, 80, 60, 0, 1, 1}},
        {P{{0, 1}, 80.5f, 59.5f, -0.0f, 1, 1}},
        // Small turns as a deck's sheets lie, and large ones.
        {P{{0, 1}, 81.3f, 58.7f, 0.45f, 1, 1}},
        {P{{0, 1}, 79.9f, 61.2f, -1.3f, 1, 1}},
        {P{{0, 0}, 60.1f, 50.6f, 33, 1.37f, 1}},
        {P{{0, 0}, 60.1f, 50.6f, 90, 1, 1}},
        {P{{0, 0}, 60.1f, 50.6f, -179.5f, 0.5f, 1}},
        {P{{0, 1}, 80, 60, 180, 1, 1}},
        // Scaled up and down, and past every edge of the frame.
        {P{{0, 0}, 20.3f, 15.2f, 7, 2.2f, 1}},
        {P{{0, 1}, 150.2f, 110.7f, -3, 1.1f, 1}},
        {P{{0, 1}, 3.7f, -20.1f, 12, 0.8f, 1}},
        {P{{0, 1}, 80, 60, 0.2f, 3, 1}},
        // Pictures of one texel and of two columns.
        {P{{0, 2}, 30.5f, 30.5f, 0, 1, 1}, P{{0, 2}, 50.2f, 40.7f, 20, 9, 1}},
        {P{{0, 3}, 70.6f, 40.1f, 11, 4.5f, 1}},
        // Decks: sheets lying one on another, some wholly under the others.
        {P{{0, 1}, 95, 59, 0.25f, 1, 1}, P{{0, 1}, 95, 59, 0.25f, 1, 1},
         P{{0, 1}, 91, 60, -0.3f, 1, 1}, P{{0, 1}, 86, 59, 0.45f, 1, 1},
         P{{0, 1}, 80, 60, 0, 1, 1}},
        {P{{0, 1}, 86.6f, 59.2f, 0.3f, 1, 1}, P{{0, 1}, 80.4f, 60.1f, -0.2f, 1, 1},
         P{{0, 1}, 30.2f, 45.8f, -6.7f, 1.03f, 1}},
        {P{{0, 0}, 60, 50, 0, 1, 1}, P{{0, 1}, 80, 60, 0, 1, 1}, P{{0, 0}, 70.5f, 55.5f, 0, 1, 1},
         P{{0, 0}, 100.3f, 40.2f, 45, 1, 1}}};
    for (std::size_t s = 0; s < scenes.size(); ++s)
        for (const std::uint32_t weight : {0u, 130u}) {
            const Frame expected = plain_draw(stack, 160, 120, scenes[s], &previous, weight);
            for (const BandPlan plan : {BandPlan{0, 0}, BandPlan{2, 60}, BandPlan{4, 30}}) {
                Frame frame = solid(160, 120, {});
                draw_sheets(stack, frame, scenes[s], nullptr, &previous, weight, plan);
                EXPECT_EQ(frame, expected)
                    << "scene " << s << ", weight " << weight << ", " << plan.threads << " bands";
            }
        }
}
}  // namespace
}  // namespace qw
