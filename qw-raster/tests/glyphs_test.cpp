/*
 * Checks how text becomes filled outlines: shaping picks glyph ids, the cache supplies an outline
 * for each, and draw_text fills them in a frame and returns the advance in pixels. The cache
 * carries state between calls, namely the outlines, a count of those built and the small capitals
 * switch, so tests compare its counters before and after a repeated draw. Fallback is checked by
 * shaping the expected substitute separately and looking for its outline in the cache.
 */
#include "qw/glyphs.hpp"

#include <gtest/gtest.h>

#include "qw/font.hpp"

namespace qw {
namespace {

constexpr FontKey garamond{FontFamily::EbGaramond, false, false};
constexpr FontKey liberation{FontFamily::LiberationSerif, false, false};
constexpr FontKey courier{FontFamily::CourierPrime, false, false};

// Glyph 0 is what shaping gives for a character the face lacks, so one such glyph means the text
// is not covered. Empty text counts as covered.
bool face_has(FontKey key, std::string_view text) {
    for (const Glyph& g : shape_text(text, key, 1000, {}))
        if (g.glyph_id == 0) return false;
    return true;
}

// The first glyph of the shaped text; text that shapes to nothing makes at() throw.
std::uint16_t glyph_of(FontKey key, std::string_view text) {
    return shape_text(text, key, 1000, {}).at(0).glyph_id;
}

bool has_ink(const Frame& f) {
    for (std::uint32_t w : f.words())
        if (Frame::alpha(w) != 0) return true;
    return false;
}

TEST(GlyphPath, OutlinesAreReadOnceAndASpaceHasNone) {
    GlyphCache cache;
    const Path* a = glyph_path(cache, garamond, glyph_of(garamond, "a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ops.front(), Path::Op::Move);
    EXPECT_EQ(a->ops.back(), Path::Op::Close);
    // The font's quadratic curves come out as cubics.
    bool has_cubic = false;
    for (Path::Op op : a->ops) has_cubic = has_cubic || op == Path::Op::Cubic;
    EXPECT_TRUE(has_cubic);
    EXPECT_EQ(glyph_path(cache, garamond, glyph_of(garamond, " ")), nullptr);
    // The space counts as built although it has no outline. Its null result is remembered, so
    // asking again below leaves the count at 2.
    EXPECT_EQ(cache.outlines_built, 2u);
    // The same pointer comes back, not just an equal path: the outline stays where it was although
    // the space was looked up in between.
    EXPECT_EQ(glyph_path(cache, garamond, glyph_of(garamond, "a")), a);
    EXPECT_EQ(glyph_path(cache, garamond, glyph_of(garamond, " ")), nullptr);
    EXPECT_EQ(cache.outlines_built, 2u);
}

TEST(DrawText, ARepeatedPaintBuildsNoOutlineAndMovesWithItsOrigin) {
    GlyphCache cache;
    Frame first = *Frame::make(120, 40);
    Frame second = *Frame::make(120, 40);
    const float advance = draw_text(cache, first, "Hello", courier, {0, 0, 0, 1}, 20, 10, 30);
    const std::uint64_t built = cache.outlines_built;
    EXPECT_GT(built, 0u);
    // Courier Prime is monospaced at 0.6 em.
    EXPECT_NEAR(advance, 5 * 0.6 * 20, 0.1);
    // The origin moves from x 10 to x 30 on the same baseline, so the advance must not depend on
    // where the pen starts.
    EXPECT_FLOAT_EQ(draw_text(cache, second, "Hello", courier, {0, 0, 0, 1}, 20, 30, 30), advance);
    EXPECT_EQ(cache.outlines_built, built);
    // Whole pixels apart, the two pictures are the same shifted.
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x + 20 < 120; ++x)
            ASSERT_EQ(first.pixel(x, y), second.pixel(x + 20, y)) << x << "," << y;
    Frame empty = *Frame::make(10, 10);
    EXPECT_EQ(draw_text(cache, empty, "", courier, {0, 0, 0, 1}, 20, 0, 5), 0);
    EXPECT_FALSE(has_ink(empty));
}

// A lone character its face lacks: EB Garamond is tried, then a substitute in Liberation Serif,
// which draws what it lacks as its glyph 0: a box, never nothing.
TEST(DrawText, ALoneMissingCharacterFallsBackToAnotherFace) {
    // These preconditions keep the cases meaningful: if a face gained one of the characters, the
    // fallback below would no longer be reached.
    ASSERT_FALSE(face_has(courier, "\u2714"));
    ASSERT_FALSE(face_has(garamond, "\u2714"));
    ASSERT_TRUE(face_has(liberation, "\u221A"));
    ASSERT_FALSE(face_has(liberation, "\uE123"));  // private use: no face has it
    struct Case {
        const char* text;
        const char* drawn;  // in Liberation Serif
    };
    for (const Case c : {Case{"\u2714", "\u221A"}, Case{"\uE123", "\uE123"}}) {
        GlyphCache cache;
        Frame f = *Frame::make(40, 40);
        const float advance = draw_text(cache, f, c.text, courier, {0, 0, 0, 1}, 20, 5, 30);
        // Shaping works in thousandths: size 20000 here matches 20 in draw_text, and dividing the
        // advance by 1000 brings it back to pixels.
        const Glyph glyph = shape_text(c.drawn, liberation, 20000, {1, 0, 0, 0}).at(0);
        EXPECT_FLOAT_EQ(advance, static_cast<float>(glyph.advance) / 1000.0f) << c.text;
        // An outline's key is the packed face above the low 16 bits, which hold the glyph id. The
        // cache is new for each case, so finding the key proves that this draw used Liberation
        // Serif.
        EXPECT_TRUE(
            cache.outlines.contains(std::uint64_t{liberation.packed()} << 16 | glyph.glyph_id));
        EXPECT_TRUE(has_ink(f)) << c.text;
    }
}

TEST(DrawText, AStringWithAMissingCharacterAddsTheSingleAdvances) {
    ASSERT_FALSE(face_has(garamond, "\u2713"));
    GlyphCache cache;
    Frame f = *Frame::make(200, 40);
    const float whole = draw_text(cache, f, "Done \u2713 now", garamond, {0, 0, 0, 1}, 20, 0, 30);
    float parts = 0;
    Frame scratch = *Frame::make(200, 40);
    // The running sum is also the next piece's origin, read before the new advance is added, so
    // each piece starts where the last ended. The pieces must spell the string above exactly, or
    // neither the sum nor the pixels would match.
    for (std::string_view piece : {"D", "o", "n", "e", " ", "\u2713", " ", "n", "o", "w"})
        parts += draw_text(cache, scratch, piece, garamond, {0, 0, 0, 1}, 20, parts, 30);
    EXPECT_FLOAT_EQ(whole, parts);
    EXPECT_EQ(f, scratch);
}

TEST(DrawText, SmallCapitalsAreShapedWhileTheSwitchIsOn) {
    GlyphCache cache;
    Frame plain = *Frame::make(120, 40);
    Frame small = *Frame::make(120, 40);
    const float plain_advance = draw_text(cache, plain, "abc", garamond, {0, 0, 0, 1}, 20, 5, 30);
    const std::size_t plain_outlines = cache.outlines.size();
    // The switch belongs to the cache, not to the call, and affects text shaped from here on. The
    // plain outlines stay cached.
    cache.small_caps = true;
    const float small_advance = draw_text(cache, small, "abc", garamond, {0, 0, 0, 1}, 20, 5, 30);
    // EB Garamond has small capitals: other glyphs, other widths.
    EXPECT_EQ(cache.outlines.size(), plain_outlines + 3);
    EXPECT_NE(plain_advance, small_advance);
    EXPECT_NE(plain, small);
}

}  // namespace
}  // namespace qw
