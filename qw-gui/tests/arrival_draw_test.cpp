/*
 * Checks the drawing of a letter that arrives or is posted, at chosen moments of its animation,
 * and the flap, band, crease and chip helpers on small frames. A patterned page is built into a
 * LetterScene, and drawn() renders one moment of it into a fresh frame. Moments with a known
 * outcome, such as the start, the rest and the end, are compared pixel by pixel with what the
 * scene holds; others are compared with kept pictures. The larger scene is shared by the fixture's
 * tests, so a test that needs to alter it must work on a copy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "golden_picture.hpp"
#include "qw/arrival.hpp"

namespace qw {
namespace {

constexpr Rgb paper = parchment_theme.paper;
constexpr Rgb ink = parchment_theme.ink;
constexpr Rgb background{231, 224, 211};
constexpr PileOffset pile_of_three[] = {{14, -9, 4}, {-18, 6, -6}, {9, 14, 9}};

// A frame of the background holding a page of coloured squares, so that every fold, flap and
// blit shows where its rows come from.
Frame patterned_frame(std::uint32_t width, std::uint32_t height, PageRect rect) {
    Frame frame = *Frame::make(width, height, {background.r, background.g, background.b, 255});
    for (std::int32_t y = 0; y < rect.height; ++y)
        for (std::int32_t x = 0; x < rect.width; ++x) {
            // The squares are 23 by 17 pixels, and the sum of their column and row picks the
            // colour, wrapped to a byte. At x = 46, y = 17 the value is 3 × 37 = 111, which gives
            // red 211, green 111 and blue 144.
            const auto cell = static_cast<std::uint8_t>((x / 23 + y / 17) * 37);
            frame.set_pixel(rect.x + x, rect.y + y,
                            {static_cast<std::uint8_t>(200 + cell % 50), cell,
                             static_cast<std::uint8_t>(255 - cell), 255});
        }
    return frame;
}

// The untouched frame is kept beside the scene because the end of the animation is compared with
// it.
struct Scene {
    PageRect rect;
    Frame frame;
    LetterScene scene;
};

Scene make_scene(GlyphCache& cache, std::uint32_t width, std::uint32_t height, PageRect rect) {
    Frame frame = patterned_frame(width, height, rect);
    std::expected<LetterScene, std::string> scene =
        LetterScene::build(cache, frame, rect, paper, ink, ink, background, "Ilvane");
    if (!scene) ADD_FAILURE() << scene.error();
    return {rect, std::move(frame), std::move(*scene)};
}

// The frame starts in a colour that the scene is not expected to show, so a pixel that the drawing
// leaves out stands out in the comparisons.
Frame drawn(const LetterScene& scene, bool posting, float t,
            std::span<const PileOffset> pile = {}) {
    Frame frame = *Frame::make(scene.frame_width, scene.frame_height, {1, 2, 3, 255});
    LetterScene::draw(scene, frame, posting, pile, true, t);
    return frame;
}

// The backdrop's weight k is out of 256 and the background has the rest, with the fraction cut
// off. For 100 over 231 at k = 40 that is (4000 + 49896) >> 8 = 210. The tests ask for equality,
// so the rounding here must match the drawing's.
std::uint32_t mixed(std::uint32_t backdrop, std::uint32_t k) {
    auto mix = [k](std::uint8_t d, std::uint8_t g) {
        return static_cast<std::uint8_t>((d * k + g * (256 - k)) >> 8);
    };
    const Rgba b = Frame::unpack(backdrop);
    return Frame::pack(
        {mix(b.r, background.r), mix(b.g, background.g), mix(b.b, background.b), 255});
}

class LetterAnimation : public ::testing::Test {
  protected:
    // The scene is built once for the whole suite, as the tests read it and do not change it.
    static void SetUpTestSuite() {
        cache_ = new GlyphCache;
        scene_ = new Scene(make_scene(*cache_, 1280, 800, {440, 60, 400, 566}));
    }
    static void TearDownTestSuite() {
        delete scene_;
        delete cache_;
    }
    static GlyphCache* cache_;
    static Scene* scene_;
};
GlyphCache* LetterAnimation::cache_ = nullptr;
Scene* LetterAnimation::scene_ = nullptr;

TEST_F(LetterAnimation, TheBackdropFadesInAndTheLetterIsGoneByThird) {
    const LetterScene& scene = scene_->scene;
    const std::uint32_t plain = Frame::opaque(background);
    for (bool posting : {false, true}) {
        // At time 0 both directions show nothing but the plain background.
        const Frame start = drawn(scene, posting, 0);
        for (std::uint32_t word : start.words()) ASSERT_EQ(word, plain) << posting;
    }
    const Frame early = drawn(scene, false, 0.1f);
    // On arrival only the top right corner is checked, well away from the page, since the letter
    // itself may already be in view elsewhere.
    EXPECT_EQ(early.row(0)[1279], mixed(scene.backdrop.row(0)[1279], 40));
    // Until 0.3 s the posted letter is gone: every pixel is the backdrop's mix, channel by
    // channel, at the fade's weight.
    const std::pair<float, std::uint32_t> fades[] = {{0.1f, 40}, {0.2f, 128}, {0.3f, 216}};
    // The weights fit a smooth fade over 0.4 s, 256 × u² × (3 − 2u) with u = t / 0.4: u = 0.25
    // gives 40, 0.5 gives 128 and 0.75 gives 216. A change to the length or curve of the fade has
    // to change them too.
    for (const auto& [t, k] : fades) {
        const Frame leaving = drawn(scene, true, t);
        for (std::uint32_t y = 0; y < 800; ++y)
            for (std::uint32_t x = 0; x < 1280; ++x)
                ASSERT_EQ(leaving.row(y)[x], mixed(scene.backdrop.row(y)[x], k))
                    << t << ": " << x << "," << y;
    }
}

TEST_F(LetterAnimation, AtRestTheFoldedLetterLiesOnTheBackdrop) {
    const LetterScene& scene = scene_->scene;
    const Frame rest = drawn(scene, false, 1.0f);
    // 440 and 60 repeat the corner of the fixture's page rectangle, and fold_top is counted down
    // from the top of the page. They must change together with the fixture.
    const std::uint32_t left = 440, top = 60 + scene.fold_top;
    for (std::uint32_t y = 0; y < 800; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x) {
            const bool letter = x >= left && x < left + scene.folded_whole.width() && y >= top &&
                                y < top + scene.folded_whole.height();
            ASSERT_EQ(rest.row(y)[x],
                      letter ? scene.folded_whole.row(y - top)[x - left] : scene.backdrop.row(y)[x])
                << x << "," << y;
        }
    // A seal broken before: the seal does not break again.
    LetterScene broken = scene;
    // Set on a copy, because the scene is shared. With the seal already broken nothing moves
    // between 1.0 and 1.2 s, yet the letter at rest must look different from the one with its seal
    // whole.
    broken.seal_already_broken = true;
    EXPECT_EQ(drawn(broken, false, 1.2f), drawn(broken, false, 1.0f));
    EXPECT_NE(drawn(broken, false, 1.0f), rest);
}

TEST_F(LetterAnimation, TheEndHandsOverToThePageWithoutAJump) {
    // At 2.75 s the whole frame must equal the page as it was before the animation, so that
    // changing over to the normal view cannot be seen.
    for (bool posting : {false, true})
        EXPECT_TRUE(drawn(scene_->scene, posting, 2.75f) == scene_->frame) << posting;
}

TEST_F(LetterAnimation, AFrameDependsOnlyOnItsMoment) {
    const LetterScene& scene = scene_->scene;
    // The moments are out of order on purpose and are drawn a second time backwards. Anything that
    // one drawing left behind for the next would make the two rounds differ. Those before 1.3 s
    // are drawn as posting, the others as arriving.
    const float moments[] = {0.55f, 2.3f, 1.2f, 0.05f, 1.75f, 0.8f, 2.6f, 1.4f};
    std::vector<Frame> first;
    for (float t : moments) first.push_back(drawn(scene, t < 1.3f, t, pile_of_three));
    // The index is unsigned, so it is tested before it is lowered: the loop runs from 7 down to 0
    // and stops without wrapping.
    for (std::size_t i = std::size(moments); i-- > 0;)
        EXPECT_TRUE(drawn(scene, moments[i] < 1.3f, moments[i], pile_of_three) == first[i])
            << moments[i];
}

TEST(LetterAnimationPictures, MomentsMatchTheKeptPictures) {
    GlyphCache cache;
    // Frame and page are half the fixture's size in both directions, which keeps the stored
    // pictures small.
    const Scene small = make_scene(cache, 640, 400, {220, 30, 200, 283});
    struct Case {
        bool posting;
        float t;
        const char* name;
    };
    const Case cases[] = {{false, 0.55f, "letter-640x400-arriving-0.55.png"},
                          {false, 1.2f, "letter-640x400-arriving-1.2.png"},
                          {false, 1.75f, "letter-640x400-arriving-1.75.png"},
                          {false, 2.3f, "letter-640x400-arriving-2.3.png"},
                          {true, 0.6f, "letter-640x400-posting-0.6.png"}};
    for (const Case& c : cases)
        test::expect_golden(drawn(small.scene, c.posting, c.t,
                                  c.posting ? std::span<const PileOffset>{} : pile_of_three),
                            c.name, 2);
}

TEST(LetterFlaps, ALevelFlapIsACopyOfItsPicture) {
    Frame image = *Frame::make(30, 12);
    // The colours rise by 8 per column and 20 per row and stay below 256, so no two pixels are
    // alike and a shift of one row or column is noticed.
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 30; ++x)
            image.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 20), 99, 255});
    Frame frame = *Frame::make(64, 48, {10, 10, 10, 255});
    draw_flap(frame, image, true, {32, 24, 128}, 5, 20, 0, 1);
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // The 30 by 12 picture put at 5, 20 covers columns 5 to 34 and rows 20 to 31, and the
            // pixels around it must stay as they were.
            const bool inside = x >= 5 && x < 35 && y >= 20 && y < 32;
            const Rgba want = inside ? image.pixel(x - 5, y - 20) : Rgba{10, 10, 10, 255};
            ASSERT_EQ(frame.pixel(x, y), want) << x << "," << y;
        }
    // The bottom flap lies upward from its hinge, last row uppermost.
    Frame up = *Frame::make(64, 48, {10, 10, 10, 255});
    draw_flap(up, image, false, {32, 24, 128}, 5, 20, 0, 1);
    // Picture row r lands on frame row 19 − r: row 0 just above the hinge at 20, row 11 at 8. Row
    // 20 itself is not touched.
    EXPECT_EQ(up.pixel(7, 19), image.pixel(2, 0));
    EXPECT_EQ(up.pixel(7, 8), image.pixel(2, 11));
    EXPECT_EQ(up.pixel(7, 20), (Rgba{10, 10, 10, 255}));
}

TEST(LetterFlaps, BandsAndCreasesDarkenRowsInsideTheFrame) {
    Frame frame = *Frame::make(8, 10, {200, 100, 50, 255});
    // The band starts at column −3 and is 6 wide, so columns 0 to 2 are what remains in the frame.
    // It darkens rows 4 and 5, the second with a quarter of the strength: 200 × 0.875 = 175, and
    // 87.5 is cut to 87.
    shade_fold_band(frame, -3, 6, true, 4, 2, 0.5f);
    EXPECT_EQ(frame.pixel(0, 4), (Rgba{100, 50, 25, 255}));   // 1 − 0.5
    EXPECT_EQ(frame.pixel(2, 5), (Rgba{175, 87, 43, 255}));   // 1 − 0.5 × 0.25
    EXPECT_EQ(frame.pixel(3, 4), (Rgba{200, 100, 50, 255}));  // right of the band
    EXPECT_EQ(frame.pixel(0, 6), (Rgba{200, 100, 50, 255}));
    shade_fold_band(frame, 0, 8, false, 1, 5, 1);  // rows 0, −1, …: only row 0 is in the frame
    EXPECT_EQ(frame.pixel(5, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(frame.pixel(5, 1), (Rgba{200, 100, 50, 255}));

    Frame crease = *Frame::make(4, 4, {200, 100, 250, 255});
    draw_crease(crease, 0, 4, 2, 1);
    // The row above the crease is darkened to 0.93 and the row below it lightened to 1.04. 250 ×
    // 1.04 would be 260, so the channel must stop at 255 and not wrap round.
    EXPECT_EQ(crease.pixel(1, 1), (Rgba{186, 93, 232, 255}));
    EXPECT_EQ(crease.pixel(1, 2), (Rgba{208, 104, 255, 255}));
    // Neither a crease of strength 0 nor one at row 9 of a frame 4 rows high may change row 0.
    draw_crease(crease, 0, 4, 0, 0);
    draw_crease(crease, 0, 4, 9, 1);
    EXPECT_EQ(crease.pixel(1, 0), (Rgba{200, 100, 250, 255}));
    // A size that is no number must give no outline, rather than one with useless points.
    EXPECT_FALSE(chip_outline(NAN, 1));
    EXPECT_NEAR(chip_outline(10, 1)->points.front().x, 2.7, 1e-6);
    EXPECT_EQ(chip_outline(10, 1)->points.size(), 7u);
}

}  // namespace
}  // namespace qw
