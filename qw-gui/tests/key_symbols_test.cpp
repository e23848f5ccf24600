/*
 * Checks the outlines key_symbol_path gives for a symbol's text, from a cell width, a baseline and
 * a type size. A path keeps its operations and its points in two lists, so the tests step through
 * both: Move and Line take one point, Cubic three and Close none. The expected coordinates are
 * worked out for one fixed cell, with y growing downwards. The last test settles which texts have
 * an outline at all.
 */
#include "qw/key_symbols.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qw {
namespace {

// The cell of the examples: 14 px wide, type size 23.333, baseline 25.2 (d = 13.067).
constexpr float w = 14;
constexpr float size = 23.333f;
constexpr float baseline = 25.2f;

// Expected values are written to two or three decimals, so the tolerance is half a unit of the
// second.
void expect_point(PathPoint p, double x, double y) {
    EXPECT_NEAR(p.x, x, 0.005);
    EXPECT_NEAR(p.y, y, 0.005);
}

TEST(KeySymbols, TheTickIsOneOpenStroke) {
    const std::optional<Path> tick = key_symbol_path("\u2713", w, baseline, size);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->ops, (std::vector<Path::Op>{Path::Op::Move, Path::Op::Line, Path::Op::Line}));
    expect_point(tick->points[0], 1.51, 18.93);
    expect_point(tick->points[1], 5.43, 23.63);
    // The long arm rises to d above the baseline: 25.2 − 13.067 = 12.133.
    expect_point(tick->points[2], 13.01, 12.13);
}

TEST(KeySymbols, TheEraseKeyIsAClosedShapeWithACrossOnWholePixels) {
    const std::optional<Path> left = key_symbol_path("\uE101", w, baseline, size);
    ASSERT_TRUE(left);
    using Op = Path::Op;
    EXPECT_EQ(left->ops, (std::vector<Op>{Op::Move, Op::Line, Op::Line, Op::Line, Op::Line,
                                          Op::Close, Op::Move, Op::Line, Op::Move, Op::Line}));
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    // The first five points are the closed body; Close adds none, so the cross starts at point 5.
    // The body is 20.85 wide, more than one cell of 14, so the key reaches into a second cell.
    for (std::size_t i = 0; i < 5; ++i) {
        x0 = std::min(x0, left->points[i].x);
        x1 = std::max(x1, left->points[i].x);
        y0 = std::min(y0, left->points[i].y);
        y1 = std::max(y1, left->points[i].y);
    }
    EXPECT_NEAR(x0, 4.025, 0.001);
    EXPECT_NEAR(x1, 24.875, 0.001);
    EXPECT_NEAR(y0, 12.875, 0.001);
    EXPECT_NEAR(y1, 24.875, 0.001);
    // This arm runs 5.7 both across and down, so it lies at 45 degrees, and its middle, y =
    // 18.875, is the middle of the body too.
    expect_point(left->points[5], 13.85, 16.025);
    expect_point(left->points[6], 19.55, 21.725);

    // The right-half cell draws the same key moved one cell to the left.
    const std::optional<Path> right = key_symbol_path("\uE102", w, baseline, size);
    ASSERT_TRUE(right);
    ASSERT_EQ(right->points.size(), left->points.size());
    for (std::size_t i = 0; i < left->points.size(); ++i) {
        EXPECT_FLOAT_EQ(right->points[i].x, left->points[i].x - 14);
        EXPECT_FLOAT_EQ(right->points[i].y, left->points[i].y);
    }
    EXPECT_EQ(*left, erase_key_path(w, baseline, size));
}

TEST(KeySymbols, TheCommandSignIsFourOpenLoopsAndFourStrokes) {
    const std::optional<Path> cmd = key_symbol_path("\u2318", w, baseline, size);
    ASSERT_TRUE(cmd);
    // A fifth of d. The centres lie 1.5 r from the middle of the symbol: 7 ± 3.92 across and
    // 18.667 ± 3.92 down.
    const double r = 2.613;
    const PathPoint centres[4] = {{3.08, 14.747}, {10.92, 14.747}, {3.08, 22.587}, {10.92, 22.587}};
    // Each loop: a move and three quarter circles, every end on the circle.
    std::size_t p = 0, op = 0;
    for (const PathPoint& c : centres) {
        ASSERT_EQ(cmd->ops[op], Path::Op::Move);
        std::vector<PathPoint> ends{cmd->points[p]};
        for (int q = 0; q < 3; ++q) {
            ASSERT_EQ(cmd->ops[op + 1 + q], Path::Op::Cubic);
            ends.push_back(cmd->points[p + 3 + 3 * q]);
        }
        for (const PathPoint& e : ends) EXPECT_NEAR(std::hypot(e.x - c.x, e.y - c.y), r, 0.002);
        // The open quarter faces the middle: neither end of the loop lies on its far side.
        const PathPoint start = ends.front(), end = ends.back();
        // With both ends on the circle, these sums and the start's height leave the start straight
        // above or below the centre and the end straight beside it.
        EXPECT_NEAR(std::fabs(start.x - c.x) + std::fabs(end.x - c.x), r, 0.002);
        EXPECT_NEAR(std::fabs(start.y - c.y) + std::fabs(end.y - c.y), r, 0.002);
        const bool upper = c.y < 18;
        EXPECT_NEAR(start.y, upper ? c.y + r : c.y - r, 0.002);
        // A loop has four operations but 1 + 3 × 3 = 10 points, so after four loops p = 40 is the
        // first stroke's Move.
        op += 4;
        p += 10;
    }
    // The strokes x = 5.693, 8.307 and y = 17.36, 19.973, meeting the loops where they end.
    expect_point(cmd->points[p], 5.693, 14.747);
    expect_point(cmd->points[p + 1], 5.693, 22.587);
    expect_point(cmd->points[p + 2], 8.307, 14.747);
    expect_point(cmd->points[p + 4], 3.08, 17.36);
    expect_point(cmd->points[p + 6], 3.08, 19.973);
    expect_point(cmd->points[p + 7], 10.92, 19.973);
}

TEST(KeySymbols, OnlyTheKnownThreeByteTextsHaveOutlines) {
    for (const char* text : {"\u21E7", "\u2325", "\u21A9", "\u21B5", "\u21E5"})
        EXPECT_TRUE(key_symbol_path(text, w, baseline, size)) << text;
    const std::optional<Path> shift = key_symbol_path("\u21E7", w, baseline, size);
    EXPECT_EQ(shift->ops.back(), Path::Op::Close);
    // The euro sign and "abc" have the right length of three bytes but are no known symbol; the
    // doubled tick shows that a known beginning is not enough.
    for (const char* text : {"", "ab", "\u00E9", "\u20AC", "abc", "\U0001F600", "\u2713\u2713"})
        EXPECT_FALSE(key_symbol_path(text, w, baseline, size)) << text;
}

}  // namespace
}  // namespace qw
