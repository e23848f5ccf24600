// The tour card and the Feedback field over the pictures of the page view and the letters
// screen: the picture is painted by its own painter and the cell layer copies the card onto it.
#include "qw/cell_screens.hpp"

#include <cmath>

#include "qw/app.hpp"
#include "qw/length.hpp"
#include "qw/painter_helpers.hpp"
#include "qw/screen_painters.hpp"

namespace qw {

std::size_t columns_right_of_book(const CellGrid& grid, std::uint32_t width,
                                  const BookPlacement& book) {
    const std::int64_t columns = grid.columns;
    const std::int64_t cw = grid.cell_width;
    // The grid is centred as the cell layer paints it; a grid wider than the window starts at 0.
    const std::int64_t margin = std::max<std::int64_t>((std::int64_t{width} - columns * cw) / 2, 0);
    // The book's left may lie left of the window, so its right edge is counted signed.
    const std::int64_t pages = book.page_count;
    const std::int64_t right = std::int64_t{book.x} + std::int64_t{book.page_width} * pages +
                               std::int64_t{book.gap} * (pages - 1);
    // A column counts as free once its middle lies right of the book.
    const float first = std::ceil(
        (0.5f * static_cast<float>(cw) + static_cast<float>(right) - static_cast<float>(margin)) /
        static_cast<float>(cw));
    const std::int64_t column = std::max<std::int64_t>(saturating_cast<std::int64_t>(first), 0);
    return static_cast<std::size_t>(std::max<std::int64_t>(columns - column, 0));
}

std::optional<Frame> draw_cell_screen(Painter& painter, App& app, TuiState& tui,
                                      std::uint32_t width, std::uint32_t height) {
    // While the Feedback field is open over the Page screen, that page stays behind the cells.
    const Screen::Field* field = app.screen.get<Screen::Field>();
    const bool behind = field && field->kind == FieldKind::Feedback && app.field_screen &&
                        app.field_screen->is<Screen::Page>();
    std::optional<Frame> background = behind ? draw_page_view_behind(painter, app, width, height)
                                             : draw_page_view(painter, app, width, height);

    // The tour card reads this while the cell layer draws the interface.
    app.page_free_columns.reset();
    if (background && painter.book_placement) {
        const CellGrid grid = size_cell_grid(painter.base_size, app.chars_per_line, width, height);
        app.page_free_columns = columns_right_of_book(grid, width, *painter.book_placement);
    }
    if (!background) return std::nullopt;
    return draw_cell_layer(painter, std::move(*background), tui, app, width, height);
}

std::optional<Frame> draw_letter_with_cells(Painter& painter, App& app, TuiState& tui,
                                            std::uint32_t width, std::uint32_t height) {
    std::optional<Frame> background = draw_letter_view(painter, app, width, height);
    app.page_free_columns.reset();
    if (!background) return std::nullopt;
    // The question about the letter stands beside it, not over it, where the window has room.
    const std::optional<float> clear_of =
        app.screen.is<Screen::LetterPreview>() ? painter.letter_sheet_right : std::nullopt;
    return draw_cell_layer(painter, std::move(*background), tui, app, width, height, clear_of);
}

}  // namespace qw
