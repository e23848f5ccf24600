/*
 * Draws the splash, the update screen and the farewell into frames and checks the pixels that come
 * out. The small helpers turn a frame into an answer: whether it is blank, which columns hold ink,
 * whether a full colour occurs, or how far a pixel lies from paper towards a text colour. Expected
 * places and colours are worked out by hand from the window's size. Each test has its own Painter,
 * whose glyph cache and kept frame carry over from one draw to the next within that test.
 */
#include "qw/splash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "golden_picture.hpp"
#include "qw/glyphs.hpp"

namespace qw {
namespace {

constexpr Rgba paper{248, 241, 227, 255};
constexpr Rgba ink{59, 47, 36, 255};

Rgba opaque(Rgb c) {
    return {c.r, c.g, c.b, 255};
}

// Whether the pixel lies between paper and `far` (within a step of rounding), and how far
// along, 0 to 1.
std::optional<float> along(Rgba p, Rgb far) {
    // Signed on purpose: text is darker than paper, so these differences are mostly negative.
    const int d[3] = {far.r - paper.r, far.g - paper.g, far.b - paper.b};
    const int v[3] = {p.r - paper.r, p.g - paper.g, p.b - paper.b};
    float dot = 0;
    float square = 0;
    for (int i = 0; i < 3; ++i) {
        dot += static_cast<float>(v[i] * d[i]);
        square += static_cast<float>(d[i] * d[i]);
    }
    // The nearest point on the line from paper to `far`, by projection. With `far` {116, 105, 93},
    // d is (-132, -136, -134), so the pixel {182, 173, 160} gives 0.5. `far` must differ from
    // paper, or this divides by zero. The result is not clamped: a pixel darker than `far` gives
    // more than 1, which the caller tests.
    const float k = dot / square;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(static_cast<float>(v[i]) - k * static_cast<float>(d[i])) > 1.5f)
            return std::nullopt;
    return k;
}

// The columns from the first to the last that hold anything but paper in rows [top, bottom).
std::pair<int, int> ink_columns(const Frame& f, std::uint32_t top, std::uint32_t bottom) {
    // Both stay -1 when the rows are blank, which the tests use as "nothing drawn here".
    int first = -1;
    int last = -1;
    for (std::uint32_t y = top; y < bottom; ++y)
        for (std::uint32_t x = 0; x < f.width(); ++x)
            if (f.pixel(x, y) != paper) {
                if (first < 0 || static_cast<int>(x) < first) first = static_cast<int>(x);
                last = std::max(last, static_cast<int>(x));
            }
    return {first, last};
}

bool plain_paper(const Frame& f) {
    for (std::uint32_t y = 0; y < f.height(); ++y)
        for (std::uint32_t x = 0; x < f.width(); ++x)
            if (f.pixel(x, y) != paper) return false;
    return true;
}

// The match is exact, so softened glyph edges do not count: some pixel must be fully covered by
// the colour.
bool holds(const Frame& f, Rgba colour, std::uint32_t top, std::uint32_t bottom) {
    for (std::uint32_t y = top; y < bottom; ++y)
        for (std::uint32_t x = 0; x < f.width(); ++x)
            if (f.pixel(x, y) == colour) return true;
    return false;
}

TEST(Splash, ItsLinesComeAndGoOnTheTimeline) {
    Painter painter(24.0f, false);
    for (const float t : {0.1f, 0.2f, 3.5f, 3.7f, 6.79f}) {
        const std::optional<Frame> f = draw_splash(painter, 1000, 800, t);
        ASSERT_TRUE(f) << t;
        EXPECT_EQ(f->width(), 1000u);
        EXPECT_TRUE(plain_paper(*f)) << t;
    }
    // From 6.8 on there is no frame at all, unlike the blank one still given at 6.79.
    for (const float t : {6.8f, 7.0f, 100.0f}) EXPECT_FALSE(draw_splash(painter, 1000, 800, t));
    const std::optional<Frame> tiny = draw_splash(painter, 0, 0, 2.0f);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width(), 1u);
    EXPECT_EQ(tiny->height(), 1u);
    // No frame that size can be had: none, not a fault.
    EXPECT_FALSE(draw_splash(painter, 40000, 10, 2.0f));
    EXPECT_FALSE(painter.spare_frame);
}

TEST(Splash, TheTitleIsInkAndTheTaglineHeldAtSevenTenths) {
    // 1920 × 1080: s = 75.6, the title's baseline at 475.2, the tagline's at 561.6.
    Painter painter(24.0f, false);
    const Frame f = *draw_splash(painter, 1920, 1080, 2.0f);
    // The glyph cache outlives the draw, so a flag left on would change the text drawn after it.
    EXPECT_FALSE(painter.glyph_cache.small_caps);
    // Seven tenths of the way from paper to ink: red is 248 - 0.7 × 189 = 115.7, rounded to 116.
    const Rgb tagline{116, 105, 93};
    EXPECT_TRUE(holds(f, ink, 380, 500));
    EXPECT_TRUE(holds(f, opaque(tagline), 500, 600));
    for (std::uint32_t y = 0; y < 1080; ++y)
        for (std::uint32_t x = 0; x < 1920; ++x) {
            const Rgba p = f.pixel(x, y);
            if (p == paper) continue;
            ASSERT_TRUE(y > 380 && y < 600) << x << "," << y;
            // Row 500 parts the two lines, so each pixel is held to its own line's colour and a
            // tagline pixel darker than seven tenths fails.
            const std::optional<float> k = along(p, y < 500 ? Rgb{59, 47, 36} : tagline);
            ASSERT_TRUE(k && *k <= 1.0f) << x << "," << y;
        }

    // The dedication alone, fading in and then full.
    const Frame fading = *draw_splash(painter, 1920, 1080, 4.1f);
    // Four tenths of the way from paper to ink: red is 248 - 0.4 × 189 = 172.4.
    EXPECT_TRUE(holds(fading, {172, 163, 151, 255}, 480, 560));
    EXPECT_EQ(ink_columns(fading, 0, 480).first, -1);
    EXPECT_TRUE(holds(*draw_splash(painter, 1920, 1080, 5.0f), ink, 480, 560));
}

TEST(Splash, TheTitleIsSpacedBeyondItsLettersAdvances) {
    // 1000 × 800: s = 56, the title's baseline at 352.
    Painter painter(24.0f, false);
    const Frame spaced = *draw_splash(painter, 1000, 800, 2.0f);
    const auto [spaced_first, spaced_last] = ink_columns(spaced, 250, 385);

    // The same word set by bare advances, in the same small caps, so that both measurements begin
    // and end on the same letters and only the gaps differ.
    Frame close = *Frame::make(1000, 800, paper);
    painter.glyph_cache.small_caps = true;
    const std::vector<float> advances = char_advances("Quenwick", {}, 56);
    ASSERT_EQ(advances.size(), 8u);
    float total = 0;
    for (const float a : advances) total += a;
    float x = (1000 - total) / 2;
    for (std::size_t i = 0; i < 8; ++i) {
        draw_text(painter.glyph_cache, close, std::string(1, "Quenwick"[i]), {},
                  Colour::of({59, 47, 36}), 56, x, 352);
        x += advances[i];
    }
    painter.glyph_cache.small_caps = false;
    const auto [close_first, close_last] = ink_columns(close, 250, 385);
    const float widened =
        static_cast<float>((spaced_last - spaced_first) - (close_last - close_first));
    // Eight letters have seven gaps of 0.08 × 56 = 4.48 each, 31.36 in all. The allowance is for
    // ink measured in whole columns.
    EXPECT_NEAR(widened, 7 * 0.08f * 56, 1.0f);
    // A gap counted after the last letter too would push the word 2.24 to the left, more than is
    // allowed here.
    EXPECT_NEAR(static_cast<float>(spaced_first + spaced_last) / 2, 500, 1.5f);
}

TEST(MessageScreens, TheUpdateScreenFillsItsBarWithTheProgress) {
    Painter painter(24.0f, false);
    // 1000 × 800: the track at x 360, y 464, 280 wide.
    const Rgba shade{230, 215, 184, 255};
    const Frame half = draw_update_screen(painter, 1000, 800, "Quenwick 1.30.0", 0.5f);
    // Half of 280 is 140, so ink ends before column 360 + 140 = 500.
    for (std::uint32_t x = 360; x < 640; ++x)
        EXPECT_EQ(half.pixel(x, 464), x < 500 ? ink : shade) << x;
    EXPECT_EQ(half.pixel(359, 464), paper);
    EXPECT_EQ(half.pixel(640, 464), paper);
    // The row above is half covered by the bar, so it is the mean of paper and ink, give or take
    // the rounding.
    const Rgba edge = half.pixel(400, 463);
    EXPECT_NEAR(edge.r, (248 + 59) / 2.0, 1.0);
    EXPECT_NEAR(edge.g, (241 + 47) / 2.0, 1.0);
    EXPECT_NEAR(edge.b, (227 + 36) / 2.0, 1.0);
    EXPECT_NE(ink_columns(half, 380, 430).first, -1);  // the message under the title

    struct Case {
        float progress;
        std::uint32_t filled;
    };
    // Progress outside 0 to 1 is held to the nearer end. A value that is not a number compares
    // false with both ends, and has to come out as an empty bar.
    for (const Case c : {Case{-0.2f, 0}, Case{std::nanf(""), 0}, Case{1.7f, 280}, Case{1, 280}}) {
        const Frame f = draw_update_screen(painter, 1000, 800, "Quenwick 1.30.0", c.progress);
        for (std::uint32_t x = 360; x < 640; ++x)
            ASSERT_EQ(f.pixel(x, 464), x < 360 + c.filled ? ink : shade) << c.progress << " " << x;
        // The next case is drawn with this frame kept in the painter, and nothing of the earlier
        // bar may show in it.
        painter.keep_frame(f);
    }
}

TEST(MessageScreens, TheFarewellShowsTheQuotationWithItsSourceWhenThereIsRoom) {
    Painter painter(24.0f, false);
    auto farewell = [&](std::string_view quotation, std::string_view source) {
        return draw_farewell(painter, 1000, 800, quotation, source);
    };
    const std::string_view brief = "Brevity is the soul of wit.";
    // Two sources tell whether the source is drawn at all: the frames differ if it is, and are
    // equal if it was left out.
    EXPECT_NE(farewell(brief, "Polonius"), farewell(brief, "Hamlet"));
    const std::string wide(80, 'm');  // its line is wider than 900 pixels at 16.8
    EXPECT_EQ(farewell(wide, "Polonius"), farewell(wide, "Hamlet"));

    // "Everything is safe." above; the quotation line at 736, in faint.
    const Frame f = farewell(brief, "Polonius");
    EXPECT_NE(ink_columns(f, 390, 425).first, -1);
    EXPECT_TRUE(holds(f, {150, 134, 112, 255}, 715, 745));

    // Wider than the window, it runs off both edges alike.
    const Frame off = farewell(std::string(160, 'm'), "Polonius");
    const auto [first, last] = ink_columns(off, 715, 745);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 999);
}

TEST(MessageScreens, TheSplashAndTheUpdateScreenMatchTheirPictures) {
    Painter painter(24.0f, false);
    // At 2 seconds the title and tagline are at their full colours, so the picture does not hang
    // on a moment within a fade.
    test::expect_golden(*draw_splash(painter, 1000, 800, 2.0f), "splash-1000x800-2s.png", 2);
    test::expect_golden(draw_update_screen(painter, 1000, 800, "Quenwick 1.30.0", 0.5f),
                        "update-1000x800-half.png", 2);
}

}  // namespace
}  // namespace qw
