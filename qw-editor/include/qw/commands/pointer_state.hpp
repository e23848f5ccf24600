#pragma once
// What the pointer keeps between its events: the unit a press selects by and the last press.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qw/document.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/position.hpp"

namespace qw {

struct App;

// What a press selects and a drag grows by: one press, two, three.
enum class SelectUnit : std::uint8_t { Caret = 0, Word = 1, Paragraph = 2 };

// The last press: when, where, and how many presses in a row it made (1 to 3).
struct LastClick {
    std::optional<std::chrono::steady_clock::time_point> at;
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::uint8_t count = 1;
};

// What the left button did: pressed, moved while held, released.
enum class PointerStep : std::uint8_t { Press = 0, Drag = 1, Release = 2 };

// A press, drag or release at a text cell (rows from the first visible row, negative above it);
// true when the window needs a new frame.
bool pointer_at_cell(App& app, std::int64_t column, std::int64_t row, PointerStep step,
                     bool shift);
// A wheel movement in lines, positive toward the end of the piece.
void wheel_moved(App& app, float lines);

// The place under a cell of the visible rows; none off them or where no paragraph's line is.
std::optional<Position> position_at_row(const App& app, std::int64_t column, std::int64_t row);
// The place on the paragraph line just beyond the top (direction −1) or bottom (1) of the
// visible rows, at the column.
std::optional<Position> line_beyond_view(const App& app, std::int64_t direction,
                                         std::int64_t column);
// The span the unit covers at the place, start then end.
std::pair<Position, Position> click_selection(const std::vector<Paragraph>& paragraphs,
                                              SelectUnit unit, Position at);
// Grows a drag's selection to the place; true when the anchor or the cursor moved. Ends the drag
// (false) when the paragraphs changed since its press.
bool grow_drag_selection(App& app, Position to);
// One scroll step of a drag held at or beyond an edge of the view, when one is due; true when a
// new frame is needed.
bool drag_scroll_step(App& app, std::chrono::steady_clock::time_point now);

}  // namespace qw
