// The cell layer over the page view: the columns the tour card may take right of the book, the
// page behind the Feedback field, and the letters screen leaving the card its usual place.
#include "qw/cell_screens.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "ready_sheets.hpp"
#include "qw/app.hpp"
#include "qw/commands/guided_tour.hpp"
#include "qw/commands/tour.hpp"
#include "qw/marble.hpp"
#include "qw/painter.hpp"
#include "qw/painter_helpers.hpp"
#include "qw/screen_painters.hpp"
#include "qw/tui_state.hpp"

namespace qw {
namespace {

// A spread of the novel in Demy at 1700 × 800 leaves room for the tour card beside it.
constexpr std::uint32_t W = 1700;
constexpr std::uint32_t H = 800;

TEST(CellScreens, TheColumnsRightOfTheBook) {
    struct Case {
        CellGrid grid;
        std::uint32_t width;
        BookPlacement book;
        std::size_t free;
    };
    // 1280 × 800 at base 24 and 60 characters a line: 91 columns of 14 px, a margin of 3.
    const CellGrid wide{14, 35, 91, 22};
    ASSERT_EQ(size_cell_grid(24.0f, 60, 1280, 800), wide);
    const Case cases[] = {
        // Right edge 922: the first free column is ceil((7 + 922 − 3) / 14) = 67.
        {wide, 1280, {100, 40, 401, 567, 2, 20}, 24},
        // A book wider than the grid leaves no column.
        {wide, 1280, {-20, 40, 700, 567, 2, 20}, 0},
        // A left edge beyond the window's: right edge −300 + 401 = 101, first column 8.
        {wide, 1280, {-300, 40, 401, 567, 1, 20}, 83},
        // A book wholly left of the window leaves every column.
        {wide, 1280, {-1000, 40, 401, 567, 1, 20}, 91},
        // A grid wider than the window starts at its left edge: ceil((7 + 136) / 14) = 11.
        {wide, 1000, {0, 40, 136, 567, 1, 20}, 80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(columns_right_of_book(c.grid, c.width, c.book), c.free)
            << c.book.x << " + " << c.book.page_width << " × " << c.book.page_count;
}

class CellScreenTest : public test::EditorTest {
  protected:
    // The piece's marbled sheets are ready at once, in one colour; no render runs beside the test.
    static Painter painter_for(App& app) {
        return test::painter_with_ready_sheets(app, true);
    }

    // The novel on its second page, the tour waiting for the writer to turn a page.
    static App novel() {
        App app = test::make_app(test::novel_paragraphs(150), "demy");
        app.chars_per_line = 60;
        std::vector<TourStep> steps;
        for (std::string_view id : tour_items_for_kind(TourKind::Novel))
            steps.push_back(*TourStep::by_id(id));
        app.tour = Tour::make(TourKind::Novel, std::move(steps), {});
        app.screen = Screen::Page{1};
        app.page_key_at = test::fake_now;
        return app;
    }

    static std::int64_t right_edge(const BookPlacement& b) {
        return std::int64_t{b.x} + std::int64_t{b.page_width} * b.page_count +
               std::int64_t{b.gap} * (std::int64_t{b.page_count} - 1);
    }
};

TEST_F(CellScreenTest, TheTourCardSitsRightOfTheBook) {
    App app = novel();
    ASSERT_TRUE(app.tour_waits_for_page_turn());
    Painter painter = painter_for(app);
    TuiState tui;
    const Frame frame = *draw_cell_screen(painter, app, tui, W, H);
    ASSERT_TRUE(painter.book_placement);
    const BookPlacement book = *painter.book_placement;
    ASSERT_TRUE(app.page_free_columns);
    EXPECT_EQ(*app.page_free_columns,
              columns_right_of_book(size_cell_grid(24.0f, 60, W, H), W, book));
    EXPECT_GT(*app.page_free_columns, 0u);

    // The same page without the cells: the card is all that differs, and all of it right of
    // the book.
    App plain = novel();
    Painter other = painter_for(plain);
    const Frame page = *draw_page_view(other, plain, W, H);
    const std::int64_t edge = right_edge(book);
    std::size_t card = 0;
    std::int64_t leftmost = W;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x)
            if (frame.pixel(x, y) != page.pixel(x, y)) {
                ++card;
                leftmost = std::min<std::int64_t>(leftmost, x);
            }
    EXPECT_GT(card, 1000u);
    EXPECT_GT(leftmost, edge);

    // A second frame gives the same count.
    draw_cell_screen(painter, app, tui, W, H);
    EXPECT_EQ(app.page_free_columns,
              columns_right_of_book(size_cell_grid(24.0f, 60, W, H), W, *painter.book_placement));
}

TEST_F(CellScreenTest, WithoutABookTheCardKeepsItsUsualPlace) {
    App app = novel();
    app.page_free_columns = 12;
    app.lock_state.stage = LockState::Stage::Locked;
    Painter painter = painter_for(app);
    TuiState tui;
    EXPECT_TRUE(draw_cell_screen(painter, app, tui, W, H));
    EXPECT_FALSE(painter.book_placement);
    EXPECT_FALSE(app.page_free_columns);
}

TEST_F(CellScreenTest, TheFeedbackFieldShowsThePageItWasOpenedOver) {
    App app = novel();
    app.tour.reset();
    app.open_feedback_field();
    ASSERT_TRUE(app.screen.is<Screen::Field>());
    Painter painter = painter_for(app);
    TuiState tui;
    const Frame frame = *draw_cell_screen(painter, app, tui, W, H);
    EXPECT_TRUE(app.screen.is<Screen::Field>()) << "the App keeps its field";
    ASSERT_TRUE(painter.book_placement);
    EXPECT_TRUE(app.page_free_columns);

    App plain = novel();
    plain.tour.reset();
    Painter other = painter_for(plain);
    const Frame page = *draw_page_view(other, plain, W, H);
    // The book shows as it does on the Page screen, above the field's rows at the bottom.
    const BookPlacement& book = *painter.book_placement;
    std::size_t same = 0;
    std::size_t all = 0;
    for (std::uint32_t y = static_cast<std::uint32_t>(book.y); y < 400; ++y)
        for (std::uint32_t x = static_cast<std::uint32_t>(book.x);
             x < static_cast<std::uint32_t>(right_edge(book)); ++x) {
            ++all;
            same += frame.pixel(x, y) == page.pixel(x, y);
        }
    EXPECT_EQ(same, all);
    EXPECT_NE(frame, page) << "the field is drawn over it";
}

TEST_F(CellScreenTest, TheLettersScreenLeavesTheCardNoBook) {
    App app = novel();
    app.page_free_columns = 24;
    Painter painter = painter_for(app);
    TuiState tui;
    draw_letter_with_cells(painter, app, tui, W, H);
    EXPECT_FALSE(app.page_free_columns);
}

}  // namespace
}  // namespace qw
