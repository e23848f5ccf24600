/*
 * Checks the wax seal from its crack line up to finished pictures. The line's formula and the
 * picture's size come first, then the painted wax, the crack laid over it, and the division into
 * two halves and a lifting piece. The halves are cut along the same line that the first case pins
 * down, so its numbers reappear in the later pixel checks. Exact values cover the geometry, while
 * shaded wax is compared within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "golden_picture.hpp"
#include "qw/arrival.hpp"

namespace qw {
namespace {

// Alpha is not compared, so a caller that needs an opaque pixel has to check that separately.
void expect_near(Rgba got, Rgb want, int within, const char* where) {
    EXPECT_NEAR(got.r, want.r, within) << where;
    EXPECT_NEAR(got.g, want.g, within) << where;
    EXPECT_NEAR(got.b, want.b, within) << where;
}

TEST(WaxSeal, TheCrackFollowsItsProfilePieceByPiece) {
    struct Case {
        float u, height;
    };
    // Between its corner points the profile runs straight: 0.05 is halfway from 0 to 0.1, so its
    // height of 0.06 is halfway from 0.03 to 0.09. Values below 0 or above 1 take the height of
    // the nearer end.
    const Case cases[] = {
        {0.0f, 0.03f},   {0.05f, 0.06f}, {0.1f, 0.09f},  {0.35f, 0.0425f}, {0.6f, 0.10f},
        {0.95f, 0.035f}, {1.0f, 0.05f},  {-3.0f, 0.03f}, {7.0f, 0.05f},
    };
    for (const Case& c : cases) EXPECT_NEAR(crack_height(c.u), c.height, 1e-6) << c.u;

    // Where the branches start and where the chip flies off.
    const float c = 49, r = 39;
    // The profile's height is scaled by the radius and added to the centre: 49 + 0.0475 × 39 =
    // 50.85, a little below the middle because y grows downwards.
    EXPECT_NEAR(crack_y(c - 0.35f * r, c, r), c + 0.0475f * r, 1e-4);
    EXPECT_NEAR(crack_y(c + 0.42f * r, c, r), c + 0.0363636f * r, 1e-4);
    // Beyond the crack's span the line stays level.
    EXPECT_EQ(crack_y(0, c, r), c + r * 0.03f);
    EXPECT_EQ(crack_y(1000, c, r), c + r * 0.05f);
}

TEST(WaxSeal, PicturesHaveAMarginOfAnEighthAroundTheSeal) {
    struct Case {
        float s;
        std::uint32_t side;
    };
    // The margin is a whole number of pixels on each side: 10 for a seal of 78 and 16 for one of
    // 130. Zero, negative and NaN sizes give a side of 0.
    const Case cases[] = {{78, 98}, {130, 162}, {0.13f, 3}, {10, 14}, {0, 0}, {-5, 0}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(seal_side(c.s), c.side) << c.s;

    const std::expected<Path, std::string> rim = seal_outline(49, 39, 1);
    ASSERT_TRUE(rim);
    ASSERT_EQ(rim->points.size(), 73u);
    // The rim swells past the nominal radius here, to x = 90.14, which still fits within the 98
    // pixels of a seal of 78.
    EXPECT_NEAR(rim->points.front().x, 49 + 39 * 1.0548861, 1e-4);
    EXPECT_NEAR(rim->points.front().y, 49, 1e-9);
    EXPECT_EQ(rim->ops.back(), Path::Op::Close);
    EXPECT_EQ(seal_outline(49, NAN, 1).error(), "a seal");
}

TEST(WaxSeal, TheBodyAndInnerDiscAreLitFromOppositeSides) {
    GlyphCache cache;
    const std::expected<Frame, std::string> seal = draw_seal(cache, false, 78);
    ASSERT_TRUE(seal);
    ASSERT_EQ(seal->width(), 98u);
    ASSERT_EQ(seal->height(), 98u);
    for (auto [x, y] : {std::pair{0u, 0u}, {97u, 0u}, {0u, 97u}, {97u, 97u}})
        EXPECT_EQ(seal->pixel(x, y), Rgba{}) << x << "," << y;
    // With the centre at 49, this point is 31 pixels to the right, on the outer body, and the next
    // one is 19 pixels below, on the inner disc.
    EXPECT_EQ(seal->pixel(80, 49).a, 255);
    expect_near(seal->pixel(80, 49), {124, 21, 19}, 3, "body");
    expect_near(seal->pixel(49, 68), {161, 33, 30}, 3, "inner disc");
    // The monogram is pressed in: dark wax about the centre.
    int dark = 0;
    // The box holds 22 × 12 = 264 pixels. Red under 110 is well below the disc's 161, so plain lit
    // wax is not counted.
    for (std::uint32_t y = 40; y < 52; ++y)
        for (std::uint32_t x = 38; x < 60; ++x) dark += seal->pixel(x, y).r < 110;
    EXPECT_GT(dark, 20);
}

TEST(WaxSeal, CracksLieOnlyOnNearlyOpaqueWax) {
    GlyphCache cache;
    for (float s : {78.0f, 130.0f, 12.0f}) {
        const std::expected<Frame, std::string> whole = draw_seal(cache, false, s);
        const std::expected<Frame, std::string> cracked = draw_seal(cache, true, s);
        ASSERT_TRUE(whole && cracked);
        std::size_t changed = 0;
        for (std::uint32_t y = 0; y < whole->height(); ++y)
            for (std::uint32_t x = 0; x < whole->width(); ++x)
                if (whole->pixel(x, y) != cracked->pixel(x, y)) {
                    ++changed;
                    // A crack drawn on the clear margin or the soft rim would show as a line
                    // hanging outside the wax.
                    EXPECT_GT(whole->pixel(x, y).a, 240) << s << ": " << x << "," << y;
                }
        // Requiring more changed pixels than the seal's size rules out a crack that is a mere
        // speck.
        EXPECT_GT(changed, static_cast<std::size_t>(s)) << s;
    }
    // Painting is pure.
    EXPECT_EQ(*draw_seal(cache, true, 78), *draw_seal(cache, true, 78));
}

TEST(WaxSeal, TheTwoHalvesNeverOverlapAndMakeTheWhole) {
    GlyphCache cache;
    const float s = 78;
    const Frame seal = *draw_seal(cache, true, s);
    const Frame upper = split_seal(seal, true, s);
    const Frame lower = split_seal(seal, false, s);
    const Frame top = seal_top_piece(seal, s);
    std::size_t in_upper = 0, in_lower = 0;
    for (std::uint32_t y = 0; y < seal.height(); ++y)
        for (std::uint32_t x = 0; x < seal.width(); ++x) {
            const std::uint32_t u = upper.row(y)[x], l = lower.row(y)[x];
            EXPECT_TRUE(u == 0 || l == 0) << x << "," << y;
            // Since one of the two is zero at each pixel, the OR gives back the other unchanged,
            // so no pixel of the seal is lost or altered by the split.
            EXPECT_EQ(u | l, seal.row(y)[x]) << x << "," << y;
            in_upper += Frame::alpha(u) > 0;
            in_lower += Frame::alpha(l) > 0;
            // The piece that lifts lies wholly inside the upper half.
            if (top.row(y)[x] != 0) {
                EXPECT_EQ(top.row(y)[x], u);
            }
        }
    // A disc of radius 39 covers about 4778 pixels, so each half should hold somewhat under 2400.
    EXPECT_GT(in_upper, 2000u);
    EXPECT_GT(in_lower, 2000u);
    // Column 49 crosses the line at 49 + 39 × P(0.5058) = 51.43: rows up to 50 are above it.
    ASSERT_NE(seal.row(51)[49], 0u);
    // Row 50 has its centre at 50.5, above 51.43, and row 51 at 51.5, below it.
    EXPECT_EQ(upper.row(50)[49], seal.row(50)[49]);
    EXPECT_EQ(upper.row(51)[49], 0u);
    EXPECT_EQ(lower.row(51)[49], seal.row(51)[49]);
    // Raised by 0.06 r = 2.34 pixels, the lifting piece ends two rows sooner.
    EXPECT_EQ(top.row(48)[49], seal.row(48)[49]);
    // The raised line is at 51.43 − 2.34 = 49.09, between the row centres 48.5 and 49.5.
    EXPECT_EQ(top.row(49)[49], 0u);
}

TEST(WaxSeal, SmallAndImpossibleSizes) {
    GlyphCache cache;
    const std::expected<Frame, std::string> tiny = draw_seal(cache, true, 0.13f);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width(), 3u);
    // A size too large to paint is reported with the same error as zero, negative and NaN, and not
    // by a failed allocation.
    for (float s : {0.0f, -1.0f, NAN, 1e9f})
        EXPECT_EQ(draw_seal(cache, false, s).error(), "a size");
}

TEST(WaxSeal, WholeAndCrackedAt130MatchTheKeptPictures) {
    GlyphCache cache;
    // A deliberate change to how the seal is painted needs the kept pictures renewed as well.
    test::expect_golden(*draw_seal(cache, false, 130), "seal-130-whole.png", 2);
    test::expect_golden(*draw_seal(cache, true, 130), "seal-130-cracked.png", 2);
}

}  // namespace
}  // namespace qw
