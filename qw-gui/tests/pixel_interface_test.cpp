/*
 * Checks the window drawing from its arithmetic up to finished frames. The first tests call the
 * grid, colour, text and strip functions directly and compare them with numbers worked out by
 * hand; the later ones draw a whole window for an App. Drawing is judged by reading pixels back
 * from frames filled with one paper colour, so another colour means that something was drawn. A
 * Painter keeps glyphs and the last status strip between calls, so a test that reuses one depends
 * on the order of its draws.
 */
#include "qw/pixel_interface.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/painter.hpp"

namespace qw {
namespace {

constexpr Rgba paper{248, 241, 227, 255};

// The ranges are half-open: x1 and y1 are not read, and an empty range counts as blank.
bool blank(const Frame& f, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
           std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            if (f.pixel(x, y) != paper) return false;
    return true;
}

Frame paper_frame(std::uint32_t w, std::uint32_t h) {
    Frame f = *Frame::make(w, h);
    f.fill(paper);
    return f;
}

TEST(PixelInterface, TheGridOfAWindow) {
    // 1000 × 700 at base size 24 (labels 14.88): 60 columns want type of (1000 − 29.76) / 36.
    PixelGrid g = pixel_grid(24, 14.88f, 60, 1000, 700);
    EXPECT_FLOAT_EQ(g.strip_height, 2.2f * 14.88f);
    EXPECT_FLOAT_EQ(g.type_size, 19.2f);  // 0.8 × 24 is the smaller
    EXPECT_FLOAT_EQ(g.line_height, 1.55f * 19.2f);
    EXPECT_EQ(g.rows, 21u);  // floor((700 − 32.736 − 19.2) / 29.76)
    // At 500 pixels the width decides: (500 − 29.76) / 36 = 13.06, below the 19.2 that the base
    // size allows.
    const PixelGrid narrow = pixel_grid(24, 14.88f, 60, 500, 700);
    EXPECT_FLOAT_EQ(narrow.type_size, (500 - 2 * 14.88f) / 36);
    EXPECT_EQ(pixel_grid(24, 14.88f, 60, 500, 10).rows, 3u);  // at least three
    EXPECT_EQ(pixel_grid(24, 14.88f, 10, 1000, 700).type_size, 19.2f);  // 40 columns at least

    // A View narrower than 40 columns stands centred on a 40-column grid; a wider one on its own.
    View view;
    view.rows = {ViewLine::of("short", RowKind::Text), ViewLine::blank()};
    place_grid(g, view, 1000);
    EXPECT_EQ(g.text_columns, 40u);
    EXPECT_FLOAT_EQ(g.left, (1000 - 40 * g.advance) / 2);
    // Ninety columns of 0.6 × 19.2 = 11.52 pixels take 1036.8, so centring would put the left edge
    // at −18.4, outside the window.
    view.rows.push_back(ViewLine::of(std::string(90, 'x'), RowKind::Text));
    place_grid(g, view, 1000);
    EXPECT_EQ(g.text_columns, 90u);
    EXPECT_FLOAT_EQ(g.left, g.type_size);  // never nearer the edge than one type size
    EXPECT_FLOAT_EQ(grid_baseline(g, 0), g.line_height + 0.4f * g.type_size - 0.25f * g.line_height);
}

TEST(PixelInterface, SpanColoursByRowThenLook) {
    const Theme& t = parchment_theme;
    struct Case {
        RowKind kind;
        SpanStyle style;
        Rgb colour;
    };
    // The row kind comes first: Quiet and Break rows are faint whatever the span's look. Elsewhere
    // the second flag wins over the first and the first over the third, which is why some cases
    // set several at once.
    const Case cases[] = {
        {RowKind::Quiet, {0, 1, 0}, t.faint},  // an italic span in a quiet row is faint
        {RowKind::Break, {1, 0, 1}, t.faint},
        {RowKind::Text, {1, 1, 1}, {115, 62, 98}},
        {RowKind::Block, {1, 0, 1}, {126, 58, 18}},
        {RowKind::Text, {0, 0, 1}, {53, 98, 49}},
        {RowKind::Text, {}, t.ink},
    };
    for (const Case& c : cases) EXPECT_EQ(span_colour(t, c.kind, c.style), c.colour);
}

TEST(PixelInterface, GridTextStopsAtTheRightLimitAndSkipsBlanks) {
    Painter painter(24.0f, true);
    Frame f = paper_frame(200, 40);
    const GridGlyphs glyphs{0, 10, 35, 16, painter.glyph_cache, f};
    // Characters at 6, 16, 26 and 36: the fourth passes the limit.
    draw_grid_text(glyphs, "M MMMM", SpanStyle::plain(), {0, 0, 0}, 30);
    EXPECT_FALSE(blank(f, 6, 0, 15, 40));
    EXPECT_TRUE(blank(f, 17, 0, 25, 40));  // the blank
    EXPECT_FALSE(blank(f, 26, 0, 36, 40));
    EXPECT_TRUE(blank(f, 37, 0, 200, 40));
}

TEST(PixelInterface, TheStripShowsTheRightTextOnlyWhereItFitsAndIsCopiedWhenUnchanged) {
    Painter painter(24.0f, true);
    const float label = painter.label_size;
    const float strip = 2.2f * label;
    // 3 × 14.88 + 0.6 × 14.88 × 12 = 151.8: the right text shows at 160 pixels, not at 150.
    for (const auto& [width, shows] : {std::pair{160u, true}, {150u, false}}) {
        Frame f = paper_frame(width, 100);
        draw_status_strip(painter, f, "Left", "Righter!", static_cast<float>(width), 100, strip);
        // Eight characters that end one label size from the right edge: at 160 pixels they start
        // at 73. Below row 70 the strip's ground is plain paper, so blank() tells whether the text
        // is there.
        const auto right_from = static_cast<std::uint32_t>(width - label - 0.6f * label * 8);
        EXPECT_EQ(!blank(f, right_from, 70, width, 100), shows) << width;
        EXPECT_FALSE(blank(f, 0, 70, right_from, 100));
        ASSERT_TRUE(painter.strip_cache);
        EXPECT_EQ(painter.strip_cache->width, width);
        EXPECT_EQ(painter.strip_cache->top, 67u);  // floor(100 − 32.736)
    }

    // The same texts, width and top: the kept picture is copied, not drawn again.
    painter.strip_cache->image.fill({1, 2, 3, 255});
    Frame f = paper_frame(150, 100);
    draw_status_strip(painter, f, "Left", "Righter!", 150, 100, strip);
    EXPECT_EQ(f.pixel(75, 67), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(f.pixel(75, 99), (Rgba{1, 2, 3, 255}));
    // Row 66 is just above the strip's top at 67, so the copy must leave it alone.
    EXPECT_EQ(f.pixel(75, 66), paper);
    Frame changed = paper_frame(150, 100);
    draw_status_strip(painter, changed, "Left!", "Righter!", 150, 100, strip);
    EXPECT_NE(changed.pixel(75, 67), (Rgba{1, 2, 3, 255}));

    // A strip of no rows is not kept, and nothing fails.
    Frame tiny = paper_frame(1, 1);
    draw_status_strip(painter, tiny, "Left", "", 1, 1, 0);
    draw_status_strip(painter, tiny, "Left", "", 1, 1, 40);
}

class PixelInterfaceApp : public test::EditorTest {};

TEST_F(PixelInterfaceApp, TheViewsRowsCaretAndStatusCaretAreDrawn) {
    App app = test::make_app({test::body("Some words")});
    app.chars_per_line = 60;
    // The hook replaces what the app would show, so the text, the caret's cell and the status line
    // are known exactly.
    app.view_hook = [](View& view) {
        for (ViewLine& row : view.rows) row = ViewLine::blank(RowKind::Text);
        view.rows[0] = ViewLine({ViewSpan("plain "), ViewSpan("slanted", {0, 1, 0})}, RowKind::Text);
        view.rows[1] = ViewLine::of("quiet", RowKind::Quiet, {0, 1, 0});
        view.cursor = CellPos{3, 2};
        view.status_items.clear();
        view.status_text = "Name: Ab";
        view.status_right.clear();
        view.status_cursor = 6;
    };
    Painter painter(24.0f, true);
    Frame f = paper_frame(1000, 700);
    draw_pixel_interface(painter, app, f);
    PixelGrid g = pixel_grid(24, painter.label_size, 60, 1000, 700);
    // The widest row has 13 cells, fewer than the 40-column minimum, so the expected grid is the
    // centred 40-column one.
    g.text_columns = 40;
    g.left = (1000 - 40 * g.advance) / 2;

    // The darkest pixel of a row's cells lies between the paper and the span's colour.
    auto drawn_in = [&](Rgb c, std::uint32_t row, std::size_t first_cell, std::size_t end_cell) {
        const float base = grid_baseline(g, row);
        Rgba darkest = paper;
        // The scan is about 27.2 pixels high, less than the line height of 29.76, so a
        // neighbouring row's scan does not overlap it.
        for (auto y = static_cast<std::uint32_t>(base - 0.72f * g.line_height);
             y < static_cast<std::uint32_t>(base + 0.3f * g.type_size); ++y)
            for (auto x = static_cast<std::uint32_t>(g.left + first_cell * g.advance);
                 x < static_cast<std::uint32_t>(g.left + end_cell * g.advance); ++x)
                if (const Rgba p = f.pixel(x, y); p.r + p.g + p.b < darkest.r + darkest.g + darkest.b)
                    darkest = p;
        if (darkest == paper) return false;
        // Green gives the ink's share at the darkest pixel, and red and blue must then agree with
        // it. For ink (59, 47, 36), a green of 96 gives 145 / 194 = 0.75, so red should be near
        // 107 and blue near 84.
        const float a = (paper.g - darkest.g) / static_cast<float>(paper.g - c.g);
        auto near = [a](std::uint8_t got, std::uint8_t ground, std::uint8_t want) {
            return std::fabs(got - (ground + (want - ground) * a)) <= 4;
        };
        return a > 0.5f && near(darkest.r, paper.r, c.r) && near(darkest.b, paper.b, c.b);
    };
    EXPECT_TRUE(drawn_in(parchment_theme.ink, 0, 0, 6));
    EXPECT_TRUE(drawn_in({115, 62, 98}, 0, 6, 14));
    EXPECT_TRUE(drawn_in(parchment_theme.faint, 1, 0, 6));  // italic, but a quiet row
    // The caret in ink at the cursor's cell; the status caret in accent after "Name: ".
    const auto caret_x = static_cast<std::uint32_t>(g.left + 3 * g.advance + 1);
    EXPECT_EQ(f.pixel(caret_x, static_cast<std::uint32_t>(grid_baseline(g, 2) - 5)),
              (Rgba{59, 47, 36, 255}));
    const float label = painter.label_size;
    EXPECT_EQ(f.pixel(static_cast<std::uint32_t>(label + 0.6f * label * 6) + 1,
                      static_cast<std::uint32_t>(700 - 0.62f * 2.2f * label) + 2),
              (Rgba{154, 75, 30, 255}));
}

TEST_F(PixelInterfaceApp, TinyFramesNeverFail) {
    App app = test::make_app({test::body("Some words")});
    for (const auto& [w, h] : {std::pair{1u, 1u}, {3u, 200u}, {200u, 3u}}) {
        // A new painter for each size, so no strip kept from another frame takes part. Three
        // pixels are less than the two label margins together, 29.76.
        Painter painter(24.0f, true);
        Frame f = paper_frame(w, h);
        draw_pixel_interface(painter, app, f);
    }
}

}  // namespace
}  // namespace qw
