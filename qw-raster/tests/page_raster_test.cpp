#include "qw/page_raster.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "qw/font.hpp"

namespace qw {
namespace {

// A layout of one paragraph of one line, and a page that places it at (0, y).
struct OneLine {
    PageLayout layout;
    Page page;
};

OneLine one_line(Line line, Length width, Length height, Length y) {
    OneLine out;
    auto paragraph = std::make_shared<LaidParagraph>();
    paragraph->lines.push_back(std::move(line));
    out.layout.paragraphs.push_back(paragraph);
    out.layout.width = width;
    out.layout.height = height;
    out.page.lines.push_back({0, y, 0, 0});
    return out;
}

// An underlined run with no glyphs: only its rule is drawn.
Line rule_line(Length size, Length width) {
    Line line;
    GlyphRun run;
    run.size = size;
    run.width = width;
    run.underline = true;
    line.runs.push_back(run);
    return line;
}

TEST(RasterizePage, APageOfNoSizeIsOneWhitePixel) {
    GlyphCache cache;
    PageLayout layout;
    Frame f = rasterize_page(cache, layout, Page{}, 96);
    EXPECT_EQ(f.width(), 1u);
    EXPECT_EQ(f.height(), 1u);
    EXPECT_EQ(f.pixel(0, 0), (Rgba{255, 255, 255, 255}));
    // The size rounds up.
    layout.width = 72001;
    layout.height = 36000;
    Frame g = rasterize_page(cache, layout, Page{}, 72);
    EXPECT_EQ(g.width(), 73u);
    EXPECT_EQ(g.height(), 36u);
}

TEST(RasterizePage, UnderlinesAreAtLeastOnePixelAndSitTwiceTheirThicknessBelow) {
    GlyphCache cache;
    // At 72 ppi a unit is a thousandth of a pixel; the baseline is at y 10.
    {
        const OneLine p = one_line(rule_line(19999, 20000), 40000, 30000, 10000);
        Frame f = rasterize_page(cache, p.layout, p.page, 72);
        EXPECT_EQ(f.pixel(5, 11).r, 255);
        EXPECT_EQ(f.pixel(5, 12), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(f.pixel(5, 13).r, 255);
        EXPECT_EQ(f.pixel(19, 12).r, 0);
        EXPECT_EQ(f.pixel(20, 12).r, 255);
    }
    {
        // 24 pt: 1.2 px thick from 12.4 to 13.6, so rows 12 and 13 are each 60 % covered.
        const OneLine p = one_line(rule_line(24000, 20000), 40000, 30000, 10000);
        Frame f = rasterize_page(cache, p.layout, p.page, 72);
        EXPECT_EQ(f.pixel(5, 11).r, 255);
        EXPECT_NEAR(f.pixel(5, 12).r, 102, 4);
        EXPECT_NEAR(f.pixel(5, 13).r, 102, 4);
        EXPECT_EQ(f.pixel(5, 14).r, 255);
    }
}

TEST(RasterizePage, TypeIsDrawnBlackAtItsPlace) {
    GlyphCache cache;
    const FontKey key{FontFamily::EbGaramond, false, false};
    Line line;
    GlyphRun run;
    run.size = 24000;
    run.set_shape("H", shape_text("H", key, run.size, {}));
    run.width = run.glyphs()[0].advance;
    line.runs.push_back(run);
    const OneLine p = one_line(line, 72000, 72000, 36000);
    Frame f = rasterize_page(cache, p.layout, p.page, 72);
    // An H's stems stand on the baseline at y 36 and rise about 16 px.
    int ink_rows_above = 0;
    for (std::uint32_t y = 0; y < f.height(); ++y) {
        bool ink = false;
        for (std::uint32_t x = 0; x < 30; ++x) ink = ink || f.pixel(x, y).r < 128;
        if (ink) {
            EXPECT_LT(y, 36u);
            ++ink_rows_above;
        }
    }
    EXPECT_GT(ink_rows_above, 12);
    EXPECT_LT(ink_rows_above, 20);
}

TEST(RasterizePage, CharactersAFaceLacksShowAsBoxesInEveryFamily) {
    // 72 pt at 72 ppi: a point is a pixel; the baseline is at y 100.
    for (const FontFamily family :
         {FontFamily::EbGaramond, FontFamily::LiberationSerif, FontFamily::CourierPrime}) {
        GlyphCache cache;
        const FontKey key{family, false, false};
        Line line;
        GlyphRun run;
        run.size = 72000;
        run.family = family;
        run.set_shape("\u4E2D", shape_text("\u4E2D", key, run.size, {}));
        ASSERT_EQ(run.glyphs().size(), 1u);
        ASSERT_EQ(run.glyphs()[0].glyph_id, 0) << "the face lacks the character";
        run.width = run.glyphs()[0].advance;
        line.runs.push_back(run);
        const OneLine p = one_line(line, 200000, 150000, 100000);
        Frame f = rasterize_page(cache, p.layout, p.page, 72);
        const auto width = static_cast<std::uint32_t>(run.width / 1000);
        std::uint32_t ink = 0;
        for (std::uint32_t y = 40; y < 100; ++y)
            for (std::uint32_t x = 0; x < width; ++x) ink += f.pixel(x, y).r < 128 ? 1 : 0;
        EXPECT_GT(ink, 200u) << static_cast<int>(family) << ": a box, not blank paper";
        if (family == FontFamily::LiberationSerif) {
            // Its missing glyph draws nothing, so a frame stands in: hollow, on the baseline.
            EXPECT_EQ(f.pixel(width / 2, 80).r, 255);
            EXPECT_LT(f.pixel(width / 2, 98).r, 128);
            EXPECT_EQ(f.pixel(width / 2, 102).r, 255);
        }
    }
}

TEST(TintPageImage, BlackBecomesInkWhitePaperAndNothingStaysTransparent) {
    Frame f = *Frame::make(4, 1);
    f.set_pixel(0, 0, {255, 255, 255, 255});
    f.set_pixel(1, 0, {0, 0, 0, 255});
    f.set_pixel(2, 0, {0, 0, 0, 0});
    f.set_pixel(3, 0, {64, 64, 64, 128});  // half-transparent grey 128 once unpremultiplied
    const Rgb ink{59, 47, 36};
    const Rgb paper{248, 241, 227};
    tint_page_image(f, Colour::of(ink), Colour::of(paper));
    EXPECT_EQ(f.pixel(0, 0), (Rgba{248, 241, 227, 255}));
    EXPECT_EQ(f.pixel(1, 0), (Rgba{59, 47, 36, 255}));
    EXPECT_EQ(f.pixel(2, 0), (Rgba{59, 47, 36, 255}));
    // v = 64 / (128 / 255) + 0.5 → 128: (127 × ink + 128 × paper) / 255.
    EXPECT_EQ(f.pixel(3, 0), (Rgba{(127 * 59 + 128 * 248) / 255, (127 * 47 + 128 * 241) / 255,
                                   (127 * 36 + 128 * 227) / 255, 255}));
}

}  // namespace
}  // namespace qw
