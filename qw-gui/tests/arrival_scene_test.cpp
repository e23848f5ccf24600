/*
 * Paints small synthetic frames, builds a LetterScene from a page rectangle in each, and compares
 * the result's sizes, positions and pixels with exact numbers. The helpers supply the colours, the
 * frame and a row check, so each case states a rectangle and, where it matters, a name. The page
 * is cut at two folds, and the folded letter, flaps, seal, shadow and final picture all take their
 * sizes from those cuts. Several expected values are therefore linked, and moving a fold changes
 * many of them together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qw/arrival.hpp"

namespace qw {
namespace {

constexpr Rgb paper = parchment_theme.paper;
constexpr Rgb ink = parchment_theme.ink;
constexpr Rgb background{231, 224, 211};

std::expected<LetterScene, std::string> build(GlyphCache& cache, const Frame& frame, PageRect rect,
                                              const std::optional<std::string>& name = {}) {
    // One ink serves for two of the colour arguments, and the name defaults to nothing, so that
    // only the case about the name has to pass one.
    return LetterScene::build(cache, frame, rect, paper, ink, ink, background, name);
}

// A frame of the background holding a plain page of paper.
Frame frame_with_page(std::uint32_t width, std::uint32_t height, PageRect rect) {
    Frame frame = *Frame::make(width, height, {background.r, background.g, background.b, 255});
    // Both bounds are clamped to the frame, so a rectangle that hangs over an edge paints its
    // inner part, and one wholly outside paints nothing.
    for (std::int32_t y = std::max(rect.y, 0);
         y < std::min<std::int32_t>(rect.y + rect.height, height); ++y)
        for (std::int32_t x = std::max(rect.x, 0);
             x < std::min<std::int32_t>(rect.x + rect.width, width); ++x)
            frame.set_pixel(x, y, {paper.r, paper.g, paper.b, 255});
    return frame;
}

// Whether every pixel of the rows [from, to) is `colour`, opaque.
bool rows_are(const Frame& picture, std::uint32_t from, std::uint32_t to, Rgb colour) {
    // The comparison is of packed pixels, so a right colour with less than full alpha fails too.
    // An empty range answers true, and `to` must not pass the picture's height.
    for (std::uint32_t y = from; y < to; ++y)
        for (std::uint32_t x = 0; x < picture.width(); ++x)
            if (picture.row(y)[x] != Frame::opaque(colour)) return false;
    return true;
}

TEST(LetterScene, TheFoldsAndTheSealFollowThePage) {
    GlyphCache cache;
    const PageRect rect{100, 20, 1000, 1414};
    const Frame frame = frame_with_page(1200, 1500, rect);
    const std::expected<LetterScene, std::string> scene = build(cache, frame, rect);
    ASSERT_TRUE(scene) << scene.error();
    // The folds give the three sections 438, 516 and 460 rows, which add up to the page's 1414.
    // The folded letter is as high as the middle one: 954 − 438 = 516.
    EXPECT_EQ(scene->fold_top, 438u);
    EXPECT_EQ(scene->fold_bottom, 954u);
    EXPECT_EQ(scene->folded_whole.width(), 1000u);
    EXPECT_EQ(scene->folded_whole.height(), 516u);
    EXPECT_EQ(scene->seal_size, 130.0f);
    EXPECT_EQ(scene->seal_whole.width(), 162u);
    // The seal's picture is centred across the page, (1000 − 162) ÷ 2 = 419, and down on the top
    // flap's edge: 357 + 81 = 438.
    EXPECT_EQ(scene->seal_x, 419.0f);
    EXPECT_EQ(scene->seal_y, 357.0f);
    // The shadow reaches 50 pixels past the folded letter on each side: 1000 + 100 and 516 + 100.
    EXPECT_EQ(scene->shadow.width(), 1100u);
    EXPECT_EQ(scene->shadow.height(), 616u);
    // The flap's picture has 81 further rows, half the seal's 162, for the part of the seal that
    // hangs below the edge.
    EXPECT_EQ(scene->flap_plain.height(), 438u + 81);
    EXPECT_EQ(scene->top_front.height(), 438u);
    EXPECT_EQ(scene->bottom_front.height(), 1414u - 954);
    EXPECT_EQ(scene->page_margin.width(), 1003u);
    EXPECT_EQ(scene->page_margin.height(), 1417u);
    EXPECT_EQ(scene->backdrop.width(), 1200u);
    EXPECT_EQ(scene->frame_width, 1200u);
    EXPECT_EQ(scene->page_x, 100);
    EXPECT_FALSE(scene->seal_already_broken);

    // The plain folded letter: the top flap's back, shaded just under its edge.
    const Rgb back{241, 234, 220};
    const Frame& plain = scene->folded_plain;
    // Folded down, the top flap covers as many rows as it is high, so its edge falls at row 438
    // and the shading takes the two rows under it.
    EXPECT_TRUE(rows_are(plain, 0, 438, back));
    EXPECT_TRUE(rows_are(plain, 438, 439, {207, 201, 189}));
    EXPECT_TRUE(rows_are(plain, 439, 440, {228, 222, 209}));
    EXPECT_TRUE(rows_are(plain, 440, 516, back));
    // Half open: the middle section shows above the bottom flap's back.
    EXPECT_TRUE(rows_are(scene->half_open_plain, 0, 57, paper));
    // The bottom flap is 460 rows high in a letter of 516, so folded up it leaves a strip of
    // roughly 56 rows of the middle section uncovered.
    EXPECT_TRUE(rows_are(scene->half_open_plain, 57, 516, back));

    // The three folded letters differ only inside the seal's square.
    const std::uint32_t sx = 419, sy = 357, side = 162;
    for (std::uint32_t y = 0; y < 516; ++y)
        for (std::uint32_t x = 0; x < 1000; ++x) {
            // The square starts at row 357 and would end at 519, past the letter's 516 rows, so
            // the loop's own bound cuts it off.
            if (x >= sx && x < sx + side && y >= sy && y < sy + side) continue;
            ASSERT_EQ(scene->folded_whole.row(y)[x], plain.row(y)[x]) << x << "," << y;
            ASSERT_EQ(scene->folded_broken.row(y)[x], plain.row(y)[x]) << x << "," << y;
        }
    // The seal's centre is 419 + 81 = 500 across and 357 + 81 = 438 down, so wax must show here.
    EXPECT_NE(scene->folded_whole.pixel(500, 438), plain.pixel(500, 438));
    // Four rows below the centre the crack crosses the middle column, so this pixel tells a broken
    // seal from a whole one.
    EXPECT_NE(scene->folded_whole.pixel(500, 442), scene->folded_broken.pixel(500, 442));

    // This is the centre of the page within the frame: 100 + 500 and 20 + 707.
    EXPECT_EQ(scene->backdrop.pixel(600, 727), (Rgba{80, 68, 57, 255}));
    EXPECT_EQ(scene->backdrop.pixel(0, 1499).a, 255);
    EXPECT_EQ(scene->shadow.pixel(550, 308), (Rgba{0, 0, 0, 127}));
    // The shadow must have faded to nothing by its corners, or its picture would show a hard edge.
    for (auto [x, y] : {std::pair{0u, 0u}, {1099u, 0u}, {0u, 615u}, {1099u, 615u}})
        EXPECT_EQ(scene->shadow.pixel(x, y), Rgba{});

    const Frame still = LetterScene::sealed_picture(*scene);
    EXPECT_EQ(still.width(), 1200u);
    EXPECT_EQ(still.pixel(0, 0), (Rgba{231, 224, 211, 255}));
    // The folded letter lies where the middle section was, at the page's top of 20 plus the fold
    // at 438. Steps of 7 and 5 sample it without visiting every pixel.
    for (std::uint32_t y = 0; y < 516; y += 7)
        for (std::uint32_t x = 0; x < 1000; x += 5)
            ASSERT_EQ(still.row(20 + 438 + y)[100 + x], scene->folded_whole.row(y)[x]);
    // A scene with no frame size still yields a picture, of one pixel, instead of failing.
    LetterScene none = *scene;
    none.frame_width = none.frame_height = 0;
    const Frame dot = LetterScene::sealed_picture(none);
    EXPECT_EQ(dot.width(), 1u);
    EXPECT_EQ(dot.height(), 1u);
}

TEST(LetterScene, SmallAndOddPages) {
    GlyphCache cache;
    const Frame frame = frame_with_page(200, 100, {10, 10, 50, 60});
    // Three rows are the smallest height that builds: each section gets exactly one.
    const std::expected<LetterScene, std::string> three = build(cache, frame, {10, 10, 50, 3});
    ASSERT_TRUE(three) << three.error();
    EXPECT_EQ(three->fold_top, 1u);
    EXPECT_EQ(three->fold_bottom, 2u);
    EXPECT_EQ(three->folded_whole.height(), 1u);

    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // Two rows cannot give three sections a row each, so a height of 2 is refused like an empty or
    // negative size. The last two rectangles start within a few pixels of the largest coordinate.
    const PageRect refused[] = {{10, 10, 50, 2},  {10, 10, 50, 0},       {10, 10, 0, 50},
                                {10, 10, -5, 50}, {most - 10, 0, 9, 50}, {0, most - 2, 50, 1}};
    for (const PageRect& rect : refused)
        EXPECT_EQ(build(cache, frame, rect).error(), "a page has a size") << rect.height;
    // A page hanging over the frame's edge keeps the part inside it.
    const std::expected<LetterScene, std::string> clipped = build(cache, frame, {150, 40, 80, 90});
    ASSERT_TRUE(clipped) << clipped.error();
    EXPECT_EQ(clipped->page.width(), 50u);
    EXPECT_EQ(clipped->page.height(), 60u);
    EXPECT_EQ(clipped->folded_plain.width(), 50u);
    // The folds come from the 60 rows that remain after clipping, not from the 90 asked for.
    EXPECT_EQ(clipped->fold_top, 19u);
    EXPECT_EQ(clipped->page_margin.width(), 51u);
    // Outside the frame altogether, the page is transparent and the margin copies it.
    const std::expected<LetterScene, std::string> outside = build(cache, frame, {500, 0, 40, 30});
    ASSERT_TRUE(outside) << outside.error();
    EXPECT_EQ(outside->page.width(), 40u);
    EXPECT_EQ(outside->page.pixel(3, 3), Rgba{});
    // With nothing of the page inside the frame, the margin picture gains no extra column or row,
    // unlike the clipped page above.
    EXPECT_EQ(outside->page_margin, outside->page);
}

TEST(LetterScene, TheNameIsWrittenOnTheTopFlap) {
    GlyphCache cache;
    const PageRect rect{0, 0, 400, 566};
    const Frame frame = frame_with_page(400, 566, rect);
    const Rgb back{241, 234, 220};
    for (const std::optional<std::string>& nothing :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"   \t "}}) {
        const std::expected<LetterScene, std::string> scene = build(cache, frame, rect, nothing);
        ASSERT_TRUE(scene);
        // A name that is empty or only white space must leave the flap as blank as no name at all.
        // Rows from `fold_top` down are left out, since they lie below the flap itself.
        EXPECT_TRUE(rows_are(scene->flap_plain, 0, scene->fold_top, back));
    }
    const std::expected<LetterScene, std::string> named = build(cache, frame, rect, "Ilvane");
    ASSERT_TRUE(named);
    std::size_t inked = 0;
    // The limits start crossed over, so the first inked pixel sets both of them.
    std::uint32_t left = 400, right = 0;
    for (std::uint32_t y = 0; y < named->fold_top; ++y)
        for (std::uint32_t x = 0; x < 400; ++x)
            if (named->flap_plain.row(y)[x] != Frame::opaque(back)) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(inked, 50u);
    // Centred across the flap, within a few pixels of the name's side bearings.
    EXPECT_NEAR((left + right) / 2.0, 200, 6);
}

}  // namespace
}  // namespace qw
