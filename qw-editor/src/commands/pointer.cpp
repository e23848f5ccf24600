// The pointer on the writing screen: presses that place the cursor and select by word or
// paragraph, drags that grow the selection and scroll at the view's edges, and the wheel, which
// scrolls the writing or turns the printed page.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qw/analytics/scroll_count.hpp"
#include "qw/app.hpp"
#include "qw/commands/pointer_state.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/selection.hpp"
#include "qw/length.hpp"
#include "qw/unicode.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// One nanosecond short of half a second. The test in press uses <=, so two presses exactly 500 ms
// apart already count as separate ones.
constexpr nanoseconds kRepeatPress{499'999'999};
// Used twice at the start of an edge scroll: drag sets the step time one gap ahead, and a step
// then needs a full gap beyond that time. Reaching the edge at 0 ms gives a step time of 60, so
// the first scroll comes at 120 ms at the earliest and the next at 180.
constexpr milliseconds kDragStep{60};
constexpr milliseconds kWheelTurnGap{400};
constexpr std::int64_t kWheelTurnLines = 6;

// These two stand for the start and the end of a line when no real column applies. place_on raises
// the lowest one to column 0.
constexpr std::int64_t kLowestColumn = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighestColumn = std::numeric_limits<std::int64_t>::max();

// Needed before press and drag touch the rows. The check that visible_rows isn't empty also lets
// drag clamp a row to 0..n-1, which needs n to be at least 1.
bool pointer_works(const App& app) {
    return app.screen.is<Screen::Writing>() && !app.is_home && app.lock_state.is_open() &&
           !app.letter_app && !app.letter_doc && !app.visible_rows.empty();
}

// An unset drag_unit is what marks that no drag is running. The origin and the edge keep their old
// values, so code must test drag_unit before it trusts them.
void end_drag(App& app) {
    app.drag_unit.reset();
    app.drag_step_at.reset();
}

std::int64_t visible_count(const App& app) {
    return static_cast<std::int64_t>(app.visible_rows.size());
}

// The lines the view can start at: the writing rows and the spare rows shown above the text.
std::size_t line_count(const App& app) {
    const std::size_t n = app.visible_rows.size();
    // Under 10 visible rows there are no spare rows. From there it is an eighth of the height, at
    // most 4: 24 rows give 3, and 40 rows give 4 rather than 5.
    const std::size_t spare = n < 10 ? 0 : std::min<std::size_t>(n / 8, 4);
    return app.rows.size() + spare;
}

// The paragraph and its line that a writing row shows, when it shows a paragraph's line.
std::optional<std::pair<std::size_t, std::size_t>> line_of_row(const App& app, std::size_t row) {
    // Each index is checked before it is used, down to the paragraph, because the laid-out pages
    // and the piece are separate data. Rows of another kind, and rows with no pages behind them,
    // give nothing.
    if (row >= app.rows.size()) return std::nullopt;
    const LayoutRow& r = app.rows[row];
    if (r.kind != LayoutRow::LaidLine || !app.layout->pages) return std::nullopt;
    const PageList& pages = *app.layout->pages;
    if (r.page >= pages.size() || r.index >= pages[r.page].lines.size()) return std::nullopt;
    const PlacedLine& placed = pages[r.page].lines[r.index];
    if (placed.paragraph >= app.doc.paragraphs.size()) return std::nullopt;
    return std::pair{placed.paragraph, placed.line};
}

std::optional<std::pair<std::size_t, std::size_t>> line_of_visible(const App& app,
                                                                   std::size_t shown) {
    // A visible row may show no writing row at all, and then it has no line. The caller must keep
    // shown below the number of visible rows.
    const std::optional<std::size_t> row = app.visible_rows[shown];
    if (!row) return std::nullopt;
    return line_of_row(app, *row);
}

Position place_on(const App& app, std::pair<std::size_t, std::size_t> line, std::int64_t column) {
    // A negative column counts as 0, since the cast to an unsigned type would otherwise turn it
    // into a huge one.
    const auto at = static_cast<std::size_t>(std::max<std::int64_t>(column, 0));
    return {line.first, paragraph_offset_at(app, line.first, line.second, at)};
}

// A place kept inside the piece as it is now, on a character boundary.
Position within_piece(const App& app, Position at) {
    if (app.doc.paragraphs.empty()) return {};
    at.paragraph = std::min(at.paragraph, app.doc.paragraphs.size() - 1);
    const std::string text = app.doc.paragraphs[at.paragraph].text();
    // The offset is cut to the text's length first, then moved back to the start of a character.
    // In "aé", which is 3 bytes long, offset 2 falls inside the é and becomes 1.
    at.offset = std::min(at.offset, text.size());
    while (at.offset > 0 && !is_char_boundary(text, at.offset)) --at.offset;
    return at;
}

// The first line moved by the steps, held between 0 and the last line.
std::size_t moved_top(std::size_t top, std::int64_t steps, std::size_t last) {
    if (steps < 0) {
        // The lowest 64-bit value has no positive counterpart, so negating it would overflow. Its
        // size, 2 to the power 63, is written out instead.
        const std::uint64_t back = steps == std::numeric_limits<std::int64_t>::min()
                                       ? std::uint64_t{1} << 63
                                       : static_cast<std::uint64_t>(-steps);
        return back >= top ? 0 : std::min(top - static_cast<std::size_t>(back), last);
    }
    const auto on = static_cast<std::uint64_t>(steps);
    // top >= last is tested first so that last - top can't wrap below zero. Comparing the steps
    // with the room left also avoids an overflow in top + on.
    if (top >= last || on >= last - top) return last;
    return top + static_cast<std::size_t>(on);
}

// One step of the first shown line toward the edge; the new first line.
std::size_t step_top(const App& app, std::int64_t direction) {
    const std::size_t top = app.pinned_top.value_or(app.view_top);
    if (direction < 0) return top == 0 ? 0 : top - 1;
    return top < line_count(app) ? top + 1 : top;
}

// Places the cursor or selects, and sets up the state that drag, drag_scroll_step and
// grow_drag_selection work from. It returns false and changes nothing when the row is outside the
// view or no line can be found for it.
bool press(App& app, std::int64_t column, std::int64_t row, bool shift) {
    // 1.
    if (row < 0 || row >= visible_count(app)) return false;
    std::optional<Position> place = position_at_row(app, column, row);
    if (!place) return false;
    // 2.
    const SteadyTime now = monotonic_now();
    std::uint8_t count = 1;
    // A press continues the run when it comes soon enough, on the same row and at most one column
    // away. The count goes 1, 2, 3 and back to 1, so a fourth quick press places the cursor again.
    // With shift the count stays 1.
    if (app.last_click && app.last_click->at && !shift && now >= *app.last_click->at &&
        now - *app.last_click->at <= kRepeatPress && app.last_click->row == row &&
        (app.last_click->column >= column ? app.last_click->column - column <= 1
                                          : column - app.last_click->column <= 1))
        count = static_cast<std::uint8_t>(app.last_click->count % 3 + 1);
    app.last_click = LastClick{now, column, row, count};
    // 3.
    app.pinned_top = app.pinned_top.value_or(app.view_top);
    // 4.
    app.status.reset();
    app.current_match.reset();
    app.last_match.reset();
    app.last_paste.reset();
    // 5. The tidy may shorten the heading: the place is kept within the piece as it is after.
    if (app.fresh_heading && app.cursor.paragraph != *app.fresh_heading) drop_title_label(app);
    *place = within_piece(app, *place);
    // 6.
    const bool had_selection = app.anchor && *app.anchor != app.cursor;
    SelectUnit unit = SelectUnit::Caret;
    std::pair<Position, Position> origin;
    if (shift) {
        // 7.
        if (!app.anchor) app.anchor = app.cursor;
        app.set_cursor(place->paragraph, place->offset);
        origin = {*app.anchor, *app.anchor};
    } else {
        // 8.
        unit = count == 1 ? SelectUnit::Caret : count == 2 ? SelectUnit::Word : SelectUnit::Paragraph;
        origin = click_selection(app.doc.paragraphs, unit, *place);
        // The old anchor goes first, then both ends are set at the start of the unit, and the
        // cursor moves on to its end if the unit isn't empty. A single press leaves anchor and
        // cursor equal, and release clears that empty selection.
        app.anchor.reset();
        app.set_cursor(origin.first.paragraph, origin.first.offset);
        app.anchor = app.cursor;
        if (origin.first != origin.second) app.set_cursor(origin.second.paragraph, origin.second.offset);
    }
    // 9.
    app.drag_unit = unit;
    app.drag_origin = origin;
    // Taken after the heading tidy, so an edit made during the press itself doesn't end the drag
    // it begins.
    app.drag_edit_count = app.edit_count;
    if (!had_selection && app.anchor && *app.anchor != app.cursor) app.tick_tour_item("Selected");
    return true;
}

bool drag(App& app, std::int64_t column, std::int64_t row) {
    if (!app.drag_unit) return false;
    if (app.edit_count != app.drag_edit_count) {
        end_drag(app);
        return false;
    }
    const std::int64_t n = visible_count(app);
    // 1.
    if (row > 0 && row < n) {
        // A direction of 0 records that the pointer is away from the edges. With the step time
        // cleared as well, drag_scroll_step does nothing until the pointer reaches an edge again.
        app.drag_edge = std::pair<std::int64_t, std::int64_t>{0, column};
        app.drag_step_at.reset();
        const std::optional<Position> place = position_at_row(app, column, row);
        return place && grow_drag_selection(app, *place);
    }
    // 2.
    const SteadyTime now = monotonic_now();
    const std::int64_t direction = row <= 0 ? -1 : 1;
    // The wait starts only on reaching an edge or changing to the other one. Further moves along
    // the same edge keep the running time, or a trembling hand would put off the scroll for ever.
    if (!app.drag_step_at || !app.drag_edge || app.drag_edge->first != direction) {
        // A time past the clock's range leaves the step unset: the drag goes on unscrolled.
        if (now.time_since_epoch() <= SteadyTime::duration::max() - kDragStep)
            app.drag_step_at = now + kDragStep;
        else
            app.drag_step_at.reset();
    }
    app.drag_edge = std::pair{direction, column};
    // 3.
    if (app.drag_step_at && now >= *app.drag_step_at && now - *app.drag_step_at >= kDragStep) {
        app.drag_step_at = now;
        const std::size_t top = app.pinned_top.value_or(app.view_top);
        const std::size_t moved = step_top(app, direction);
        app.pinned_top = moved;
        // The visible rows still show the view from before the step, so the place is looked up in
        // the line just beyond them. If the view couldn't move, the selection follows the nearest
        // visible row below.
        if (moved != top) {
            const std::optional<Position> place = line_beyond_view(app, direction, column);
            return place && grow_drag_selection(app, *place);
        }
    }
    const std::int64_t held = std::clamp<std::int64_t>(row, 0, n - 1);
    const std::optional<Position> place = position_at_row(app, column, held);
    return place && grow_drag_selection(app, *place);
}

// Tells whether a drag was running. An anchor equal to the cursor selects nothing and is dropped
// here, so a plain press leaves no selection behind.
bool release(App& app) {
    const bool was = app.drag_unit.has_value();
    end_drag(app);
    if (app.anchor && *app.anchor == app.cursor) app.anchor.reset();
    return was;
}

}  // namespace

// A row without text takes the end of the nearest line above it or, when there is none, the start
// of the first line below. A press on a gap between two paragraphs thus lands at the end of the
// upper one.
std::optional<Position> position_at_row(const App& app, std::int64_t column, std::int64_t row) {
    if (row < 0 || row >= visible_count(app)) return std::nullopt;
    const auto shown = static_cast<std::size_t>(row);
    if (const auto line = line_of_visible(app, shown)) return place_on(app, *line, column);
    for (std::size_t r = shown; r-- > 0;)
        if (const auto line = line_of_visible(app, r)) return place_on(app, *line, kHighestColumn);
    for (std::size_t r = shown + 1; r < app.visible_rows.size(); ++r)
        if (const auto line = line_of_visible(app, r)) return place_on(app, *line, kLowestColumn);
    return std::nullopt;
}

// Finds the outermost visible row that has text, then walks on in the drag's direction to the next
// row with text, passing over the gaps. At the end of the writing it settles for the visible row
// it started from.
std::optional<Position> line_beyond_view(const App& app, std::int64_t direction,
                                         std::int64_t column) {
    std::optional<std::size_t> edge;
    const std::size_t n = app.visible_rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t shown = direction < 0 ? i : n - 1 - i;
        if (app.visible_rows[shown] && line_of_row(app, *app.visible_rows[shown])) {
            edge = *app.visible_rows[shown];
            break;
        }
    }
    if (!edge) return std::nullopt;
    const std::size_t lines = std::min(line_count(app), app.rows.size());
    std::size_t r = *edge;
    for (;;) {
        if (direction < 0) {
            if (r == 0) break;
            --r;
        } else {
            if (r + 1 >= lines) break;
            ++r;
        }
        if (const auto line = line_of_row(app, r)) return place_on(app, *line, column);
    }
    // Taking the value without a test is sound here, because edge is only set to a row for which
    // line_of_row gave a line.
    return place_on(app, *line_of_row(app, *edge), column);
}

// The range has equal ends for a caret, for a paragraph that doesn't exist and where no word is
// found. Callers therefore compare the two ends before treating it as a selection.
std::pair<Position, Position> click_selection(const std::vector<Paragraph>& paragraphs,
                                              SelectUnit unit, Position at) {
    if (at.paragraph >= paragraphs.size() || unit == SelectUnit::Caret) return {at, at};
    const std::string text = paragraphs[at.paragraph].text();
    if (unit == SelectUnit::Paragraph) return {{at.paragraph, 0}, {at.paragraph, text.size()}};
    if (const auto word = word_range_at(text, at.offset, at.offset))
        return {{at.paragraph, word->first}, {at.paragraph, word->second}};
    return {at, at};
}

bool grow_drag_selection(App& app, Position to) {
    if (!app.drag_unit || !app.drag_origin) return false;
    // The places of the press name paragraphs as they were: once the piece has changed they may
    // lie past a paragraph's end, so the drag ends there.
    if (app.edit_count != app.drag_edit_count) {
        end_drag(app);
        return false;
    }
    const auto [origin_start, origin_end] = *app.drag_origin;
    const std::pair<Position, Position> span =
        click_selection(app.doc.paragraphs, *app.drag_unit, within_piece(app, to));
    const std::optional<Position> anchor_before = app.anchor;
    const Position cursor_before = app.cursor;
    // The unit first pressed stays selected whichever way the drag goes. With a word at 10 to 15,
    // dragging back to a word at 2 to 6 gives anchor 15 and cursor 2, and dragging on to 20 to 24
    // gives anchor 10 and cursor 24.
    if (span.first < origin_start) {
        app.anchor = origin_end;
        app.set_cursor(span.first.paragraph, span.first.offset);
    } else {
        app.anchor = origin_start;
        const Position end = std::max(origin_end, span.second);
        app.set_cursor(end.paragraph, end.offset);
    }
    return app.anchor != anchor_before || app.cursor != cursor_before;
}

// Keeps the scroll going while the pointer rests at an edge and sends no moves. It shares
// drag_step_at with drag, so a step made by either one restarts the wait for both. It returns true
// when the view moved, even if the selection didn't change.
bool drag_scroll_step(App& app, SteadyTime now) {
    if (!app.drag_step_at) return false;
    if (!pointer_works(app) || !app.drag_unit || !app.drag_edge || app.drag_edge->first == 0) {
        app.drag_step_at.reset();
        return false;
    }
    if (app.edit_count != app.drag_edit_count) {
        end_drag(app);
        return false;
    }
    if (now < *app.drag_step_at || now - *app.drag_step_at < kDragStep) return false;
    app.drag_step_at = now;
    const std::int64_t direction = app.drag_edge->first;
    const std::size_t top = app.pinned_top.value_or(app.view_top);
    const std::size_t moved = step_top(app, direction);
    app.pinned_top = moved;
    if (moved == top) return false;
    if (const std::optional<Position> place = line_beyond_view(app, direction, app.drag_edge->second))
        grow_drag_selection(app, *place);
    return true;
}

bool pointer_at_cell(App& app, std::int64_t column, std::int64_t row, PointerStep step,
                     bool shift) {
    // Release comes before the check of the screen, so a drag can be finished even when the lock
    // or another screen has come up since the press.
    if (step == PointerStep::Release) return release(app);
    if (!pointer_works(app)) {
        end_drag(app);
        return false;
    }
    return step == PointerStep::Press ? press(app, column, row, shift) : drag(app, column, row);
}

void wheel_moved(App& app, float lines) {
    // 1.
    if (lines == 0.0F || !std::isfinite(lines)) return;
    // 2.
    if (app.wheel_rest != 0.0F && std::signbit(app.wheel_rest) != std::signbit(lines))
        app.wheel_rest = 0.0F;
    // 3.
    const float total = lines + app.wheel_rest;
    const float whole = std::trunc(total);
    app.wheel_rest = total - whole;
    // 4.
    if (whole != 0.0F) app.wheel_page_turn(saturating_cast<std::int64_t>(whole));
}

void App::wheel_page_turn(std::int64_t steps) {
    // 1.
    count_scroll(steps);
    // 2.
    if (!(lock_state.is_open() && screen.is<Screen::Page>() && !letter_app)) {
        const std::size_t lines = line_count(*this);
        const std::size_t last = lines == 0 ? 0 : lines - 1;
        pinned_top = moved_top(pinned_top.value_or(view_top), steps, last);
        return;
    }
    // 3.
    if (wheel_sum != 0 && (wheel_sum > 0) == (steps > 0)) {
        wheel_sum = steps > 0 ? (wheel_sum > std::numeric_limits<std::int64_t>::max() - steps
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : wheel_sum + steps)
                              : (wheel_sum < std::numeric_limits<std::int64_t>::min() - steps
                                     ? std::numeric_limits<std::int64_t>::min()
                                     : wheel_sum + steps);
    } else {
        wheel_sum = steps;
    }
    // 4.
    const SteadyTime now = monotonic_now();
    const bool enough = wheel_sum >= kWheelTurnLines || wheel_sum <= -kWheelTurnLines;
    const bool rested =
        !wheel_turned_at || (now >= *wheel_turned_at && now - *wheel_turned_at >= kWheelTurnGap);
    // While the gap since the last turn runs, the sum is kept, so a wheel still rolling can turn
    // the page as soon as the gap is over.
    if (!(enough && rested)) return;
    // 5.
    const bool forward = wheel_sum > 0;
    // The whole sum is spent on one turn, so a burst of 30 lines turns one page and not five.
    wheel_sum = 0;
    wheel_turned_at = now;
    // The turn goes through the same key handling as the Left and Right arrows, with wheel_turning
    // set only during that call.
    wheel_turning = true;
    (void)handle_key(KeyEvent{Key::plain(forward ? Key::Tag::Right : Key::Tag::Left)});
    wheel_turning = false;
}

bool App::handle_pointer(const PointerEvent& event) {
    // The cast needs the event's kinds and PointerStep to give press, drag and release the same
    // numbers.
    const auto step = static_cast<PointerStep>(event.kind);
    if (event.position)
        return pointer_at_cell(*this, event.position->column, event.position->row, step,
                               event.shift);
    // Outside the text only a release matters: it ends a drag wherever it happens.
    if (step == PointerStep::Release) return pointer_at_cell(*this, 0, 0, step, event.shift);
    return false;
}

void App::on_wheel(float steps) {
    wheel_moved(*this, steps);
}

}  // namespace qw
