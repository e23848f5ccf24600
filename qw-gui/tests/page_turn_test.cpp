#include "qw/page_turn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "golden_picture.hpp"

namespace qw {
namespace {

constexpr Rgba ground{100, 100, 100, 255};

// A picture whose every pixel says where it lies.
Frame pattern(std::uint32_t w, std::uint32_t h, std::uint8_t blue) {
    Frame f = *Frame::make(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            f.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 3), blue, 255});
    return f;
}

Frame background() {
    Frame f = *Frame::make(200, 120);
    f.fill(ground);
    return f;
}

// A single page 60 × 80 with its spine at x 100, its top at y 20.
struct SinglePage {
    Frame front = pattern(60, 80, 40);
    Frame back = pattern(60, 80, 220);

    TurnSetup setup(bool with_back, std::int32_t left = 0, std::int32_t right = 200) const {
        return {front, with_back ? &back : nullptr, left, right, 0, 100.0f, 0.0f, 20, 60, 80};
    }
};

// A spread of two 40 × 50 pages with a gap of 4: the right page starts at column 44.
struct Spread {
    Frame front = pattern(84, 50, 10);
    Frame back = pattern(84, 50, 200);

    TurnSetup setup() const { return {front, &back, 20, 104, 44, 62.0f, 2.0f, 30, 40, 50}; }
};

TEST(PageTurn, AtTheStartTheLeafLiesFlatOverItsShadow) {
    const SinglePage page;
    Frame frame = background();
    draw_page_turn(frame, page.setup(true), 0.0f);
    for (std::uint32_t y = 0; y < 120; ++y)
        for (std::uint32_t x = 0; x < 200; ++x) {
            const bool on_leaf = x >= 100 && x < 160 && y >= 20 && y < 100;
            const Rgba want = on_leaf ? page.front.pixel(x - 100, y - 20) : ground;
            ASSERT_EQ(frame.pixel(x, y), want) << x << "," << y;
        }
    const std::vector<TurnPiece> pieces = turn_pieces(page.setup(true), 0.0f);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].shade_start, 1.0f);
    EXPECT_EQ(pieces[0].shadow, pieces[0].screen);
}

TEST(PageTurn, AtTheEndTheLeafLiesMirroredShowingItsBack) {
    const SinglePage page;
    for (const bool with_back : {true, false}) {
        Frame frame = background();
        draw_page_turn(frame, page.setup(with_back), 1.0f);
        const Rgba paper = page.front.pixel(1, 0);
        for (std::uint32_t y = 0; y < 120; ++y)
            for (std::uint32_t x = 0; x < 200; ++x) {
                Rgba want = ground;
                if (x >= 40 && x < 100 && y >= 20 && y < 100) {
                    if (with_back) {
                        // Mirrored twice: the back reads the right way.
                        want = page.back.pixel(x - 40, y - 20);
                    } else {
                        // The print at 18 % on the paper, seen from behind.
                        const Rgba f = page.front.pixel(99 - x, y - 20);
                        auto mix = [](int p, int g) {
                            return static_cast<std::uint8_t>((46 * p + 210 * g) / 256);
                        };
                        want = {mix(f.r, paper.r), mix(f.g, paper.g), mix(f.b, paper.b), 255};
                    }
                }
                ASSERT_EQ(frame.pixel(x, y), want) << with_back << " " << x << "," << y;
            }
    }
}

TEST(PageTurn, TheRollCurlsTheCornerAndIsGoneFromThreeQuartersOn) {
    const SinglePage page;
    const TurnSetup setup = page.setup(true);
    struct Case {
        float t;
        std::size_t least, most;
    };
    for (const Case c : {Case{0.0f, 1, 1}, Case{0.3f, 3, 50}, Case{0.5f, 3, 50}, Case{0.75f, 1, 1},
                         Case{0.9f, 1, 1}, Case{1.0f, 1, 1}}) {
        const std::vector<TurnPiece> pieces = turn_pieces(setup, c.t);
        EXPECT_GE(pieces.size(), c.least) << c.t;
        EXPECT_LE(pieces.size(), c.most) << c.t;
        for (std::size_t i = 1; i < pieces.size(); ++i)
            EXPECT_LE(pieces[i - 1].depth, pieces[i].depth) << c.t;
        for (const TurnPiece& piece : pieces) {
            EXPECT_GE(piece.shade_start, 0.8f);
            EXPECT_LE(piece.shade_end, 1.0f);
        }
    }
    // The corner lift's largest moment: a reach of at most 0.5 W sin(0.11 π ÷ 0.75) and a swing
    // of π × smoothstep(0.01 ÷ 0.9).
    const TurnMotion lift = turn_motion(60, 80, 0.11f);
    EXPECT_NEAR(lift.reach, 30.0f * std::sin(0.11f * std::numbers::pi_v<float> / 0.75f), 1e-4);
    const float u = 0.01f / 0.9f;
    EXPECT_NEAR(std::acos(lift.cos_swing), std::numbers::pi * u * u * (3 - 2 * u), 1e-4);
    EXPECT_LE(turn_motion(60, 80, 0.75f).reach, 0.0f);
}

TEST(PageTurn, NothingOutsideTheColumnRangeChangesNotEvenTheShadow) {
    const SinglePage page;
    for (const float t : {0.15f, 0.3f, 0.45f}) {
        Frame whole = background();
        draw_page_turn(whole, page.setup(true), t);
        Frame clipped = background();
        draw_page_turn(clipped, page.setup(true, 110, 150), t);
        bool changed_inside = false;
        for (std::uint32_t y = 0; y < 120; ++y)
            for (std::uint32_t x = 0; x < 200; ++x) {
                if (x >= 110 && x < 150) {
                    changed_inside = changed_inside || clipped.pixel(x, y) != ground;
                    ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x, y)) << t << " " << x << "," << y;
                } else {
                    ASSERT_EQ(clipped.pixel(x, y), ground) << t << " " << x << "," << y;
                }
            }
        EXPECT_TRUE(changed_inside) << t;
    }
}

TEST(PageTurn, TheFrameIsTheSameOnAnyNumberOfThreads) {
    const Spread spread;
    for (const float t : {0.05f, 0.3f, 0.6f, 0.95f}) {
        Frame one = background();
        draw_page_turn(one, spread.setup(), t, 1);
        for (const std::size_t threads : {2u, 16u}) {
            Frame many = background();
            draw_page_turn(many, spread.setup(), t, threads);
            EXPECT_EQ(many, one) << t << " on " << threads;
        }
        // Something turned, and nothing left the range [20, 104).
        EXPECT_NE(one, background()) << t;
        for (std::uint32_t y = 0; y < 120; ++y) {
            for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(one.pixel(x, y), ground);
            for (std::uint32_t x = 104; x < 200; ++x) ASSERT_EQ(one.pixel(x, y), ground);
        }
    }
}

TEST(PageTurn, APolygonIsMarkedByPixelCentresWithinItsBand) {
    struct Case {
        std::vector<TurnPoint> polygon;
        std::size_t first, end;
        std::vector<std::string> rows;  // the band's mask, '#' marked
    };
    const std::vector<Case> cases{
        // Past both edges of the band and of the columns: every pixel of the band, no more.
        {{{-5, -5}, {15, -5}, {15, 25}, {-5, 25}}, 3, 7, {"######", "######", "######", "######"}},
        // Rounded rows 4 … 5 and columns 2 … 5.
        {{{2.4f, 3.6f}, {5.6f, 3.6f}, {5.6f, 6.4f}, {2.4f, 6.4f}},
         3,
         7,
         {"......", "..####", "..####", "......"}},
        // A triangle: spans from the smallest to the largest crossing at each centre.
        {{{0, 0}, {6, 0}, {0, 6}},
         0,
         6,
         {"######", "#####.", "####..", "###...", "##....", "#....."}},
    };
    for (const Case& c : cases) {
        const std::size_t width = 6;
        std::vector<std::uint8_t> mask((c.end - c.first) * width, 0);
        mark_polygon(c.polygon, c.polygon.size(), c.first, c.end, mask, 0, width, 0.0f, 6.0f);
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            std::string got;
            for (std::size_t x = 0; x < width; ++x) got += mask[row * width + x] ? '#' : '.';
            EXPECT_EQ(got, c.rows[row]) << "row " << c.first + row;
        }
    }
}

TEST(PageTurn, OverlappingShadowsDarkenOnceAndEdgeOnStripsAreNotPainted) {
    const SinglePage page;
    const TurnSetup setup = page.setup(true);
    PageTurnScene scene{setup};
    scene.x0 = 0;
    scene.x1 = 8;
    // Two strips seen edge-on (their first three screen points on one line), whose shadows
    // overlap on columns 2 … 5.
    for (const float left : {0.0f, 2.0f}) {
        TurnPiece piece;
        piece.source = {{0, 0}, {1, 0}, {1, 1}};
        piece.screen = {{0, 0}, {4, 0}, {8, 0}};
        piece.shadow = {{left, 0}, {left + 6, 0}, {left + 6, 4}, {left, 4}};
        piece.end = 1;
        scene.pieces.push_back(piece);
    }
    Frame frame = *Frame::make(8, 4);
    frame.fill({200, 200, 200, 255});
    page_turn_band(scene, TurnBand{frame.words(), 0, 4, 8});
    // (200 × 222) >> 8, where one shadow lies and where both do.
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(frame.pixel(x, 1), (Rgba{173, 173, 173, 255}));
}

// Moments of two turns, each drawn over the same ground and set side by side: a spread turning
// onto a second picture at four moments, and a single page whose back shows its own print. The
// kept picture holds them to the pixel, so a faster drawing of the leaf draws what this one did.
TEST(PageTurn, MomentsOfATurnAreTheKeptPicture) {
    const Frame front = pattern(196, 130, 10);
    const Frame back = pattern(196, 130, 200);
    const TurnSetup spread{front, &back, 6, 206, 100, 104.0f, 2.0f, 10, 96, 130};
    const TurnSetup single{front, nullptr, 4, 206, 0, 60.0f, 0.0f, 10, 96, 130};
    struct Moment {
        const TurnSetup& setup;
        float t;
    };
    const Moment moments[] = {{spread, 0.08f}, {spread, 0.3f},  {spread, 0.55f},
                              {spread, 0.8f},  {single, 0.35f}, {single, 0.7f}};
    constexpr std::uint32_t w = 212;
    constexpr std::uint32_t h = 150;
    Frame sheet = *Frame::make(3 * w, 2 * h);
    for (std::size_t i = 0; i < std::size(moments); ++i) {
        Frame frame = *Frame::make(w, h);
        frame.fill(ground);
        draw_page_turn(frame, moments[i].setup, moments[i].t, 3);
        const auto x0 = static_cast<std::uint32_t>(i % 3) * w;
        const auto y0 = static_cast<std::uint32_t>(i / 3) * h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                sheet.set_pixel(x0 + x, y0 + y, frame.pixel(x, y));
    }
    test::expect_golden(sheet, "turn-636x300-moments.png", 0);
}

}  // namespace
}  // namespace qw
