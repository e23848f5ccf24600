#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

#include "pdf_tools.hpp"

namespace qw {
namespace {

using test::line_of;
using test::shaped_run;

// A picture at ten pixels a point, so the bar's edges fall on pixel rows and columns.
struct Picture {
    static constexpr int scale = 10;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400), &cairo_surface_destroy};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context{cairo_create(surface.get()),
                                                               &cairo_destroy};
    Picture() { cairo_scale(context.get(), scale, scale); }

    int alpha(int x, int y) {
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        return data[y * stride + x * 4 + 3];
    }
    int inked_pixels() {
        int count = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x) count += alpha(x, y) != 0;
        return count;
    }
};

// Spaces have no ink, so only the bar shows.
GlyphRun underlined_spaces(Length size, Length x) {
    return shaped_run("   ", FontKey{}, size, x, /*underline=*/true);
}

TEST(DrawGlyphRun, UnderlineBarSitsTwiceItsThicknessBelowTheBaseline) {
    Picture picture;
    GlyphRun run = underlined_spaces(12000, 2000);
    run.width = 30000;
    Line line = line_of({run});
    line.x = 1000;
    FaceCache cache;
    // Origin (5, 20) pt: the run starts at 5 + 1 + 2 = 8 pt, the bar is 0.6 pt thick at 21.2 pt.
    draw_glyph_run(picture.context.get(), 5000, 20000, line, cache);
    ASSERT_EQ(cairo_status(picture.context.get()), CAIRO_STATUS_SUCCESS);

    EXPECT_EQ(picture.alpha(200, 211), 0);
    for (int y = 212; y < 218; ++y) EXPECT_GT(picture.alpha(200, y), 250) << "row " << y;
    EXPECT_LT(picture.alpha(200, 218), 5);
    EXPECT_LT(picture.alpha(79, 215), 5);
    EXPECT_GT(picture.alpha(80, 215), 250);
    EXPECT_GT(picture.alpha(379, 215), 250);
    EXPECT_LT(picture.alpha(380, 215), 5);
    EXPECT_EQ(picture.inked_pixels(), 300 * 6);
    EXPECT_NE(cache.faces[0], nullptr);
}

TEST(DrawGlyphRun, NoBarWithoutGlyphsOrWidthAndNoFontLoaded) {
    Picture picture;
    GlyphRun empty;
    empty.size = 12000;
    empty.width = 30000;
    empty.underline = true;
    empty.family = FontFamily::CourierPrime;
    GlyphRun no_width = underlined_spaces(12000, 0);
    no_width.width = 0;
    // A run of no size would put the page into an error state that drops all later drawing.
    GlyphRun no_size = underlined_spaces(12000, 0);
    no_size.size = 0;
    no_size.italic = true;
    FaceCache cache;
    draw_glyph_run(picture.context.get(), 5000, 20000, line_of({empty, no_width, no_size}), cache);
    EXPECT_EQ(cairo_status(picture.context.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(picture.inked_pixels(), 0);
    EXPECT_EQ(cache.faces[FontKey{FontFamily::CourierPrime}.face_number()], nullptr);
    EXPECT_EQ(cache.faces[(FontKey{FontFamily::EbGaramond, false, true}.face_number())], nullptr);
}

TEST(DrawGlyphRun, GlyphsLandAtTheirOffsetsFromTheBaseline) {
    // A full stop raised by 10 pt has its ink above the baseline by about that much.
    Picture picture;
    GlyphRun run = shaped_run(".", FontKey{}, 12000);
    test::change_shape(run, [](RunShape& shape) {
        shape.glyphs[0].y_offset = 10000;
        shape.glyphs[0].x_offset = 20000;
    });
    FaceCache cache;
    draw_glyph_run(picture.context.get(), 0, 30000, line_of({run}), cache);
    int lowest_ink = -1, leftmost_ink = 600;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            if (picture.alpha(x, y) > 128) {
                lowest_ink = std::max(lowest_ink, y);
                leftmost_ink = std::min(leftmost_ink, x);
            }
    // Baseline 30 pt raised by 10 pt: the dot sits on 20 pt, starting a little right of 20 pt.
    EXPECT_NEAR(lowest_ink, 200, 3);
    EXPECT_GE(leftmost_ink, 200);
    EXPECT_LE(leftmost_ink, 215);
}

}  // namespace
}  // namespace qw
