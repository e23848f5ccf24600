#pragma once
// The writing screen in character cells: every typeset line of the piece as a row of cells,
// vertical space as blank rows and each page's end as a rule with its number.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qw/length.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;
struct LaidParagraph;
struct Screen;

// One cell of a row.
struct RowCell {
    std::optional<std::size_t> offset;  // byte offset in the paragraph; none for generated text
    char32_t ch = U' ';
    SpanStyle style;

    bool operator==(const RowCell&) const = default;
};

struct RowLayout {
    std::size_t indent = 0;  // blank columns before the first cell
    std::vector<RowCell> cells;

    bool operator==(const RowLayout&) const = default;
};

// The page's text width divided by App::width, in thousandths of a point; at least 1.
Length column_width(const App& app);
// Moves App::view_top (and a held App::pinned_top) so that the cursor's row shows in a window
// of `rows` rows; gives the number of spare rows above the text.
std::size_t scroll_to_cursor(App& app, std::size_t cursor_row, std::size_t rows);
std::vector<RowCell> row_cells(const App& app, std::size_t paragraph, std::size_t line);
// The column where the line starts, and the remainder in thousandths of a point.
std::pair<std::size_t, Length> line_indent(const App& app, std::size_t paragraph,
                                           std::size_t line);
RowLayout row_layout(const App& app, std::size_t paragraph, std::size_t line);
// The widest row of the poem made of paragraphs [first, end).
std::size_t poem_block_width(const App& app, std::size_t first, std::size_t end);
// The line stands beside the paragraph's drop capital.
bool beside_drop_cap(const LaidParagraph& laid, std::size_t line);
// The widest of up to 12 following lines that do not stand beside the drop capital.
std::optional<std::size_t> widest_following_row(const App& app, std::size_t paragraph,
                                                std::size_t line);
// Widens the gaps between words so the row reaches `target` cells.
void spread_row(std::vector<RowCell>& cells, std::size_t target);
// The byte offset a pointer at `column` of that line stands for.
std::size_t paragraph_offset_at(const App& app, std::size_t paragraph, std::size_t line,
                                std::size_t column);
// The piece has a title page: a title and neither a letter nor an article.
bool has_title_page(const App& app);
// The Reveal codes panel of the cursor's paragraph: `rows` rows, its heading first.
std::vector<ViewLine> reveal_codes_rows(const App& app, std::size_t rows);

// The writing screen's View for a body `height` rows high.
View writing_view(App& app, std::size_t height);

}  // namespace qw
