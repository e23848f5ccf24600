/*
 * Checks how a terminal-style grid of character cells becomes pixels, from fitting the grid to a
 * window up to mapping a pointer position back to a column and row. The early tests call pure
 * functions on sizes, colours and cell lists; the later ones share a Painter, which carries cell
 * images, a spare frame and a record of the cells last shown from one draw to the next. The
 * repaint tests depend on a fixed order: draw_cells, then take_frame_damage on that frame, then
 * keep_frame to hand it back for the next draw. Expected pixels are exact, so a change to rounding
 * or margins shows up here.
 */
#include "qw/cell_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "qw/app.hpp"

namespace qw {
namespace {

// draw_cells is not handed this colour, yet the tests expect it wherever no cell is painted, so it
// has to stay equal to the painter's own background.
constexpr Rgb paper{248, 241, 227};
constexpr Rgb ink{59, 47, 36};
constexpr Rgb grey{150, 134, 112};

Rgba opaque(Rgb c) {
    return {c.r, c.g, c.b, 255};
}

// The size is the smallest of three limits, and whole cells are then counted into the window: 1280
// / 14 gives 91 columns and 800 / 35 gives 22 rows. The minimum wins over the fit, so the last
// grid is 80 px wide in a 30 px window and later code must cope with a grid larger than its
// window.
TEST(CellGrid, TheTypeShrinksToKeepTheLineAndTheGridHasAMinimum) {
    EXPECT_EQ(size_cell_grid(24, 60, 1280, 800), (CellGrid{14, 35, 91, 22}));
    // a = 700 / 38.4 = 18.2, b = 13.0, 0.8 a = 14.6: size 14.6, cells 8 wide.
    EXPECT_EQ(size_cell_grid(24, 60, 700, 400), (CellGrid{8, 20, 87, 20}));
    // A tiny window still gets 20 columns and 5 rows of the smallest cell.
    EXPECT_EQ(size_cell_grid(24, 60, 30, 10), (CellGrid{4, 10, 20, 5}));
}

// Only the greys, direct RGB and indices from 16 up have colours of their own; other named hues
// and index 15 take the caller's fallback. Index 69 is 16 + 36 × 1 + 6 × 2 + 5, so its cube levels
// are 1, 2 and 5, giving 95, 135 and 255. The grey ramp climbs by 10 from 8 at index 232 to 238 at
// 255.
TEST(CellColour, TheTableOfColours) {
    struct Case {
        CellColour colour;
        Rgb rgb;
    };
    // No other row of the table expects this colour, so a fallback cannot pass for a real entry.
    const Rgb fallback{1, 2, 3};
    for (const Case c :
         {Case{CellColour::reset(), fallback},
          Case{CellColour::named(NamedColour::Black), {0, 0, 0}},
          Case{CellColour::named(NamedColour::Grey), {192, 192, 192}},
          Case{CellColour::named(NamedColour::White), {192, 192, 192}},
          Case{CellColour::named(NamedColour::DarkGrey), {96, 96, 96}},
          Case{CellColour::named(NamedColour::Red), fallback},
          Case{CellColour::named(NamedColour::LightCyan), fallback},
          Case{CellColour::rgb(10, 20, 30), {10, 20, 30}}, Case{CellColour::indexed(15), fallback},
          Case{CellColour::indexed(16), {0, 0, 0}},
          Case{CellColour::indexed(16 + 36 * 1 + 6 * 2 + 5), {95, 135, 255}},
          Case{CellColour::indexed(231), {255, 255, 255}},
          Case{CellColour::indexed(232), {8, 8, 8}},
          Case{CellColour::indexed(255), {238, 238, 238}}})
        EXPECT_EQ(cell_colour(c.colour, fallback), c.rgb)
            << int(c.colour.kind) << " " << int(c.colour.index);
}

// The order matters. Reversing first makes the foreground (100, 0, 0) on (200, 200, 200), and
// dimming then moves it halfway to the background, (150, 100, 100). Dimming first would leave that
// mixed colour in the background instead. Crossed-out text adds nothing to the drawn cell, and an
// untouched cell takes the default ink and paper.
TEST(ConvertCells, ReversedThenDimmedAndTheStyles) {
    CellBuffer buffer({0, 0, 3, 1}, nullptr);
    Cell& a = buffer.cells[0];
    a.fg = CellColour::rgb(200, 200, 200);
    a.bg = CellColour::rgb(100, 0, 0);
    a.modifiers = modifier::dim | modifier::reversed;
    buffer.cells[1].modifiers =
        modifier::bold | modifier::italic | modifier::underlined | modifier::crossed_out;
    buffer.cells[1].symbol = "x";
    const std::vector<DrawnCell> cells = convert_cells(buffer, ink, paper);
    EXPECT_EQ(cells[0].fg, (Rgb{150, 100, 100}));
    EXPECT_EQ(cells[0].bg, (Rgb{200, 200, 200}));
    EXPECT_EQ(cells[1], (DrawnCell{"x", true, true, true, ink, paper}));
    EXPECT_EQ(cells[2], (DrawnCell{" ", false, false, false, ink, paper}));
}

// With two greys and two papers the colour that comes last wins, whichever it is, and an empty
// list gives the fallback.
TEST(MarginColour, TheMostCommonFirstCellColourAndTiesToTheLast) {
    struct Case {
        std::vector<Rgb> edges;
        Rgb margin;
    };
    for (const Case& c :
         {Case{{paper, paper, grey, grey}, grey}, Case{{grey, grey, paper, paper}, paper},
          Case{{grey, paper, paper}, paper}, Case{{}, paper}, Case{{ink}, ink}})
        EXPECT_EQ(most_common_colour(c.edges, paper), c.margin);

    // Blank columns: the least run of blank margin cells over the rows.
    std::vector<DrawnCell> cells(3 * 4, DrawnCell{" ", false, false, false, ink, paper});
    // Row 0 now has three blank cells before its letter. Row 1 has two, because an underlined
    // space counts as content. Taking one row gives 3, taking two gives the smaller 2, and a
    // margin colour the cells don't have gives 0.
    cells[0 * 4 + 3].text = "a";
    cells[1 * 4 + 2].underlined = true;
    EXPECT_EQ(blank_margin_columns(cells, 4, 1, paper), 3u);
    EXPECT_EQ(blank_margin_columns(cells, 4, 2, paper), 2u);
    EXPECT_EQ(blank_margin_columns(cells, 4, 3, grey), 0u);
    EXPECT_EQ(blank_margin_columns(cells, 4, 0, paper), 0u);
    EXPECT_EQ(row_edge_colours(cells, 4, 2), (std::vector<Rgb>{paper, paper}));
}

// A missing style and a default one both leave the accent as it is; each flagged style tried here
// gives a different colour.
TEST(CursorColour, FollowsTheTypingStyle) {
    const Rgb accent{154, 75, 30};
    EXPECT_EQ(cursor_colour(std::nullopt, accent), accent);
    EXPECT_EQ(cursor_colour(TypingStyle{}, accent), accent);
    EXPECT_EQ(cursor_colour(TypingStyle{true, true, true}, accent), (Rgb{115, 62, 98}));
    EXPECT_EQ(cursor_colour(TypingStyle{true, false, true}, accent), (Rgb{126, 58, 18}));
    EXPECT_EQ(cursor_colour(TypingStyle{false, false, true}, accent), (Rgb{53, 98, 49}));
}

// Each pixel must be exactly ink or paper, so a line with softened edges would fail. The double
// line lies d above and below the centre row: 12 − 2 = 10 and 12 + 2 = 14.
TEST(CellImage, BoxLinesAreWholePixelRectangles) {
    GlyphCache cache;
    // 10 × 25: M 16.7, s 1, d 2, cy 12.
    const Frame double_line =
        draw_cell_image(cache, {"═", false, false, false, ink, paper}, 10, 25);
    for (std::uint32_t y = 0; y < 25; ++y)
        for (std::uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ(double_line.pixel(x, y), opaque(y == 10 || y == 14 ? ink : paper))
                << x << "," << y;
    const Frame corner = draw_cell_image(cache, {"┌", false, false, false, ink, paper}, 10, 25);
    // The arms start at the centre (5, 12) and run to the last column and the last row, which lets
    // them meet the lines of neighbouring cells. Nothing may stick out to the left of or above the
    // centre.
    EXPECT_EQ(corner.pixel(5, 12), opaque(ink));
    EXPECT_EQ(corner.pixel(9, 12), opaque(ink));
    EXPECT_EQ(corner.pixel(5, 24), opaque(ink));
    EXPECT_EQ(corner.pixel(4, 12), opaque(paper));
    EXPECT_EQ(corner.pixel(5, 11), opaque(paper));
}

TEST(CellImage, LettersKeySymbolsAndUnderlines) {
    GlyphCache cache;
    // Counts pixels that differ from paper at all, so the soft edges of a glyph count as well as
    // its solid ink.
    auto inked = [](const Frame& f) {
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < f.height(); ++y)
            for (std::uint32_t x = 0; x < f.width(); ++x) n += f.pixel(x, y) != opaque(paper);
        return n;
    };
    const Frame letter = draw_cell_image(cache, {"a", false, false, false, ink, paper}, 14, 35);
    EXPECT_GT(inked(letter), 10u);
    const Frame tick = draw_cell_image(cache, {"✓", false, false, false, ink, paper}, 14, 35);
    const Frame bold_tick = draw_cell_image(cache, {"✓", true, false, false, ink, paper}, 14, 35);
    EXPECT_GT(inked(tick), 10u);
    EXPECT_GT(inked(bold_tick), inked(tick));
    // The underline: from 0.72 h + 0.12 M = 27.2, max(M / 14, 1) = 1.67 high.
    const Frame under = draw_cell_image(cache, {" ", false, false, true, ink, paper}, 14, 35);
    // The underline fills the cell from its first to its last column, so underlines in adjacent
    // cells join without a gap.
    EXPECT_EQ(under.pixel(0, 28), opaque(ink));
    EXPECT_EQ(under.pixel(13, 28), opaque(ink));
    EXPECT_EQ(under.pixel(5, 26), opaque(paper));
    EXPECT_EQ(under.pixel(5, 30), opaque(paper));
}

class CellsTest : public ::testing::Test {
  protected:
    Painter painter{24.0f, true};
};

// Two rows of 25 px leave 30 of the 80 px, half of them above the grid. The line in the top row
// must also fill those 15 px, or it would stop short of the window's edge.
TEST_F(CellsTest, AVerticalLineInTheTopRowRunsToTheTopEdge) {
    // One column, two rows in a 10 × 80 window: the grid starts 15 px down.
    std::vector<DrawnCell> cells{{"│", false, false, false, ink, paper},
                                 {"│", false, false, false, ink, paper}};
    const Frame top = draw_cells(painter, cells, 1, 10, 25, std::nullopt, 10, 80);
    EXPECT_EQ(top.pixel(5, 0), opaque(ink));
    EXPECT_EQ(top.pixel(5, 14), opaque(ink));
    EXPECT_EQ(top.pixel(4, 14), opaque(paper));

    // The letter is paper on paper and so can't be seen, which leaves the column blank down to the
    // second row at 15 + 25 = 40. Only a line in the top row is extended upwards.
    std::vector<DrawnCell> lower{{"a", false, false, false, paper, paper},
                                 {"│", false, false, false, ink, paper}};
    const Frame second = draw_cells(painter, lower, 1, 10, 25, std::nullopt, 10, 80);
    EXPECT_EQ(second.pixel(5, 0), opaque(paper));
    EXPECT_EQ(second.pixel(5, 39), opaque(paper));
    EXPECT_EQ(second.pixel(5, 40), opaque(ink));
}

TEST_F(CellsTest, EachDistinctCellIsDrawnOnceAndBlankPaperIsSkipped) {
    std::vector<DrawnCell> cells(6, DrawnCell{" ", false, false, false, ink, paper});
    cells[1].text = cells[4].text = "x";
    cells[2].bg = grey;
    const Frame frame = draw_cells(painter, cells, 3, 14, 35, std::nullopt, 42, 70);
    // The two images are the letter, shared by cells 1 and 4, and the grey blank. The plain paper
    // blanks need none.
    EXPECT_EQ(painter.cell_images.size(), 2u);
    EXPECT_EQ(frame.pixel(28, 0), opaque(grey));
    EXPECT_EQ(frame, draw_cells(painter, cells, 3, 14, 35, std::nullopt, 42, 70));
    // The cursor: its colour behind the letter in paper, never underlined.
    cells[0].underlined = true;
    const Frame with_cursor =
        draw_cells(painter, cells, 3, 14, 35, CellCursor{0, 0, {154, 75, 30}}, 42, 70);
    EXPECT_EQ(with_cursor.pixel(0, 34), (Rgba{154, 75, 30, 255}));
    // Another cell size starts the images afresh.
    draw_cells(painter, cells, 3, 10, 25, std::nullopt, 42, 70);
    EXPECT_EQ(painter.cell_images_size, (std::pair<unsigned, unsigned>{10, 25}));
    // The letter, the grey blank and cell 0, which is now underlined and so no longer skipped.
    // Images made at the old size are gone, the cursor's among them.
    EXPECT_EQ(painter.cell_images.size(), 3u);
}

// Each frame of a run painted over the one presented before it equals the same cells painted
// afresh, and the rectangles said to have changed hold every pixel that did.
TEST_F(CellsTest, OverThePresentedFrameOnlyChangedCellsArePaintedAndNamed) {
    const DrawnCell blank{" ", false, false, false, ink, paper};
    // Builds the 4 × 2 grid row by row, so indices 0 to 3 are the top row and 4 to 7 the bottom
    // one.
    auto with = [&](std::vector<std::pair<std::size_t, DrawnCell>> changes) {
        std::vector<DrawnCell> cells(8, blank);
        for (auto& [i, cell] : changes) cells[i] = std::move(cell);
        return cells;
    };
    const DrawnCell line{"│", false, false, false, ink, paper};
    const DrawnCell letter{"a", false, false, false, ink, paper};
    const DrawnCell shaded{" ", false, false, false, ink, grey};
    const DrawnCell underlined_gap{"", false, false, true, ink, paper};
    struct Step {
        std::vector<DrawnCell> cells;
        std::optional<CellCursor> cursor;
    };
    // Four columns, two rows in a 60 × 90 window: the grid lies 2 px in and 10 px down.
    const std::vector<Step> run = {
        {with({{0, line}, {5, letter}}), std::nullopt},
        {with({{0, line}, {5, letter}, {6, letter}}), std::nullopt},  // typing
        {with({{0, letter}, {5, letter}, {6, letter}}), CellCursor{3, 1, ink}},  // the line goes
        {with({{1, line}, {2, shaded}, {7, underlined_gap}}), CellCursor{0, 0, grey}},
        {with({{1, line}, {2, shaded}, {7, underlined_gap}}), CellCursor{0, 0, grey}},  // the same
        {with({}), std::nullopt},
    };
    Painter fresh{24.0f, true};
    std::optional<Frame> before;
    for (std::size_t n = 0; n < run.size(); ++n) {
        const Step& step = run[n];
        Frame frame = draw_cells(painter, step.cells, 4, 14, 35, step.cursor, 60, 90);
        // An empty optional means there is no presented frame to compare with, as in step 0; an
        // empty list means that nothing changed.
        const std::optional<std::vector<PixelRect>> changed = take_frame_damage(painter, frame);
        // Without a spare frame this painter has nothing to paint over, so its result is a full
        // repaint to compare against.
        fresh.spare_frame.reset();
        const Frame whole = draw_cells(fresh, step.cells, 4, 14, 35, step.cursor, 60, 90);
        ASSERT_EQ(frame, whole) << "step " << n;
        ASSERT_EQ(changed.has_value(), before.has_value()) << "step " << n;
        if (before) {
            // Outside the rectangles nothing moved.
            Frame outside = frame;
            // Puts the old pixels back inside the rectangles. If the result equals the earlier
            // frame, no pixel outside them changed.
            for (const PixelRect& r : *changed)
                for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
                    std::copy_n(before->row(y) + r.x, r.width, outside.row(y) + r.x);
            EXPECT_EQ(outside, *before) << "step " << n;
        }
        if (n == 4) {
            EXPECT_TRUE(changed->empty());
        }
        if (n == 1) {
            // Cell 6 is column 2 of row 1, so its corner is at 2 + 2 × 14 = 30 and 10 + 35 = 45.
            EXPECT_EQ(*changed, (std::vector<PixelRect>{{30, 45, 14, 35}}));
        }
        // A changed top-row cell takes its column up to the window's edge.
        if (n == 2) {
            // The old line ran up through the 10 px margin, so clearing it takes 10 + 35 = 45 px
            // of height from y = 0.
            EXPECT_EQ(changed->front(), (PixelRect{2, 0, 14, 45}));
        }
        // The copy has to come before the move below, which hands the frame to the painter. The
        // true there marks it as presented, without which the next step would have no damage to
        // report.
        before = frame;
        painter.keep_frame(std::move(frame), true);
    }
}

TEST_F(CellsTest, AFrameNotPresentedOrDrawnOverIsPaintedAfresh) {
    const std::vector<DrawnCell> cells(4, DrawnCell{"x", false, false, false, ink, paper});
    Frame frame = draw_cells(painter, cells, 2, 14, 35, std::nullopt, 28, 70);
    painter.keep_frame(std::move(frame));  // kept, but never shown
    frame = draw_cells(painter, cells, 2, 14, 35, std::nullopt, 28, 70);
    EXPECT_FALSE(take_frame_damage(painter, frame));
    painter.keep_frame(std::move(frame), true);
    frame = draw_cells(painter, cells, 2, 14, 35, std::nullopt, 28, 70);
    // Something beyond the cells is now in the frame. That rules out damage for this frame and
    // also for the next one, even though this one is presented, because its pixels no longer match
    // the recorded cells.
    painter.frame_drawn_over();
    EXPECT_FALSE(take_frame_damage(painter, frame));
    painter.keep_frame(std::move(frame), true);
    frame = draw_cells(painter, cells, 2, 14, 35, std::nullopt, 28, 70);
    EXPECT_FALSE(take_frame_damage(painter, frame));
    // A frame given back a second time is not taken for the cells either.
    ASSERT_TRUE(painter.shown_cells);
    painter.keep_frame(std::move(frame), true);
    ASSERT_TRUE(painter.shown_cells && painter.shown_cells->presented);
    // Moving out of an optional leaves it engaged, so the exchange is what really empties the
    // spare slot. Giving the frame back with no draw in between then drops the record of shown
    // cells.
    Frame again = std::move(*std::exchange(painter.spare_frame, std::nullopt));
    painter.keep_frame(std::move(again), true);
    EXPECT_FALSE(painter.shown_cells);
}

TEST_F(CellsTest, CellsThatDoNotFitWhollyAreLeftOut) {
    std::vector<DrawnCell> cells(4, DrawnCell{" ", false, false, false, ink, grey});
    const Frame frame = draw_cells(painter, cells, 2, 14, 35, std::nullopt, 20, 50);
    // The grid (28 × 70) is larger than the window: it starts at the top left.
    EXPECT_EQ(frame.pixel(0, 0), opaque(grey));
    EXPECT_EQ(frame.pixel(13, 34), opaque(grey));
    // Column 1 would end at 28 in a 20 px window and row 1 at 70 in a 50 px one, so only the first
    // cell is painted.
    EXPECT_EQ(frame.pixel(14, 0), opaque(paper));
    EXPECT_EQ(frame.pixel(0, 35), opaque(paper));
}

// Columns round to the nearest boundary, as a text caret does, while rows round down: 3.4 columns
// give 3 and 3.6 give 4, but 34.9 px down is still row 0. A point in the top margin gives row −1,
// so callers must expect a negative row. NaN gives the first cell.
TEST_F(CellsTest, APointMapsToTheNearestColumnBoundaryAndItsRow) {
    painter.cell_width = 14;
    painter.cell_height = 35;
    painter.columns = 91;
    painter.rows = 22;
    using P = std::pair<std::int32_t, std::int32_t>;
    // Margins 3 and 15.
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, 3 + 4 * 14, 15), (P{4, 0}));
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, 3 + 3.4f * 14, 15 + 35), (P{3, 1}));
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, 3 + 3.6f * 14, 15 + 34.9f), (P{4, 0}));
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, 0, 0), (P{0, -1}));
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, NAN, NAN), (P{0, 0}));
    // The rectangle covers x from 10 up to but not including 110, and a point inside it has no
    // cell. At x = 110 the grid answers again: (110 − 3) / 14 = 7.6, which rounds to 8.
    painter.beside_rect = BesideRect{10, 20, 100, 200};
    EXPECT_FALSE(cell_at_pixel(painter, 1280, 800, 10, 20));
    EXPECT_FALSE(cell_at_pixel(painter, 1280, 800, 109.9f, 219.9f));
    EXPECT_EQ(cell_at_pixel(painter, 1280, 800, 110, 20), (P{8, 0}));
}

}  // namespace
}  // namespace qw
