/*
 * Pins down the rounding and limits of the integer helpers used for lengths, with small cases that
 * separate flooring from truncation and clamping from wrap-around.
 */
#include "qw/length.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "qw/font.hpp"

namespace {

// Built-in division truncates toward zero, giving -3 for -7 / 2, where the floor is -4. Exact
// quotients such as -8 / 2 must not be lowered further.
TEST(FloorDiv, RoundsTowardMinusInfinity) {
    struct Case {
        std::int64_t a, b, want;
    };
    for (const Case& c : {Case{7, 2, 3}, Case{-7, 2, -4}, Case{7, -2, -4}, Case{-7, -2, 3},
                          Case{-8, 2, -4}, Case{0, 5, 0}, Case{-1, 1000, -1}}) {
        EXPECT_EQ(qw::floor_div(c.a, c.b), c.want) << c.a << " / " << c.b;
    }
}

TEST(ScaleFontUnits, HalvesRoundUpAndNegativesRoundDown) {
    // 0.5 → 1, −0.5 → 0, −0.501 → −1: floor of (v × s + u/2) / u.
    EXPECT_EQ(qw::scale_font_units(1, 500, 1000), 1);
    EXPECT_EQ(qw::scale_font_units(-1, 500, 1000), 0);
    EXPECT_EQ(qw::scale_font_units(-1, 501, 1000), -1);
    EXPECT_EQ(qw::scale_font_units(-298, 11500, 1000), -3427);
    // 2355 × 12000 / 2048 is about 13798.83, so adding half the divisor before flooring gives
    // 13799.
    EXPECT_EQ(qw::scale_font_units(2355, 12000, 2048), 13799);
}

TEST(SaturatingCast, SaturatesAndMapsNanToZero) {
    using L = std::numeric_limits<std::int64_t>;
    EXPECT_EQ((qw::saturating_cast<std::int64_t>(std::nanf(""))), 0);
    EXPECT_EQ((qw::saturating_cast<std::int64_t>(1e30f)), L::max());
    EXPECT_EQ((qw::saturating_cast<std::int64_t>(-1e30f)), L::min());
    EXPECT_EQ((qw::saturating_cast<std::int64_t>(std::numeric_limits<float>::infinity())),
              L::max());
    // In-range values truncate toward zero, unlike floor_div: -2.9 becomes -2.
    EXPECT_EQ((qw::saturating_cast<std::int32_t>(2.9)), 2);
    EXPECT_EQ((qw::saturating_cast<std::int32_t>(-2.9)), -2);
    EXPECT_EQ((qw::saturating_cast<std::int32_t>(3e9)), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ((qw::saturating_cast<std::uint8_t>(-1.0f)), 0);
}

TEST(SaturatingSub, StopsAtZero) {
    EXPECT_EQ(qw::saturating_sub(5u, 3u), 2u);
    EXPECT_EQ(qw::saturating_sub(3u, 5u), 0u);
    // 16-bit operands are promoted to int, so a plain subtraction would give -1, or 65535 once
    // narrowed.
    EXPECT_EQ(qw::saturating_sub(std::uint16_t{0}, std::uint16_t{1}), 0);
}

}  // namespace
