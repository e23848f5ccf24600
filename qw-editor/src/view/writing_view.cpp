// The writing screen's View: the rows of the piece around the cursor, the title-page entry row,
// the Reveal codes panel and everything placed around the text.
#include "qw/view/writing_view.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/unicode.hpp"
#include "qw/view/help.hpp"
#include "qw/view/prompt_line.hpp"
#include "qw/view/screens.hpp"
#include "qw/view/status.hpp"
#include "qw/view/writing_helpers.hpp"

namespace qw {

namespace {

// The text keeps at least this many rows above the Reveal codes panel, which takes the rest.
constexpr std::size_t kRevealPanelRows = 7;
constexpr std::size_t kRevealMinText = 3;
// "No snippets waiting" shows while at most this many whole seconds have passed.
constexpr auto kNoSnippetsFor = std::chrono::seconds(2);
// A kind flash is in phase 2 for its first 350 ms, in phase 1 until 900 ms, and then gone.
constexpr auto kFlashFor = std::chrono::milliseconds(900);
constexpr auto kFlashFirstPhase = std::chrono::milliseconds(350);

using Highlight = std::optional<std::pair<Position, Position>>;

// A selection wins over the current match, and an anchor equal to the cursor counts as no
// selection. minmax puts the earlier end first, which highlighted relies on, whichever way the
// selection was made.
Highlight highlighted_range(const App& app) {
    if (app.anchor && *app.anchor != app.cursor) return std::minmax(*app.anchor, app.cursor);
    if (app.current_match) return std::minmax(app.current_match->first, app.current_match->second);
    return std::nullopt;
}

// The end is exclusive. A range from paragraph 2, offset 5 to paragraph 4, offset 3 covers
// paragraph 2 from 5 on, the whole of paragraph 3, and offsets 0 to 2 of paragraph 4.
bool highlighted(const Highlight& range, std::size_t p, std::size_t offset) {
    if (!range || p < range->first.paragraph || p > range->second.paragraph) return false;
    if (p == range->first.paragraph && offset < range->first.offset) return false;
    if (p == range->second.paragraph && offset >= range->second.offset) return false;
    return true;
}

// The spans of one Line row and, on the cursor's row, the cursor's column.
ViewLine line_row(const App& app, std::size_t p, std::size_t l, const Highlight& range,
                  std::optional<std::size_t>* cursor_column) {
    const RowLayout layout = row_layout(app, p, l);
    ViewLine row({}, RowKind::Text);
    if (layout.indent > 0) row.spans.emplace_back(std::string(layout.indent, ' '));
    // Cells are merged only into spans from here on, so the indent stays a span of its own and
    // does not take the first cells into it.
    const std::size_t first_cell_span = row.spans.size();
    for (const RowCell& cell : layout.cells) {
        // A cell without an offset stands for no place in the paragraph, so it is not lit even
        // inside the range.
        const std::uint8_t lit = cell.offset && highlighted(range, p, *cell.offset) ? 1 : 0;
        if (row.spans.size() > first_cell_span && row.spans.back().style() == cell.style &&
            row.spans.back().highlight == lit) {
            append_utf8(row.spans.back().text, cell.ch);
        } else {
            std::string one;
            append_utf8(one, cell.ch);
            row.spans.emplace_back(std::move(one), cell.style, lit);
        }
    }
    if (cursor_column) {
        // The cursor sits on the first cell whose offset is at or past its own, so an offset that
        // has no cell moves on to the next cell that has one.
        const std::size_t at = app.cursor.offset;
        std::optional<std::size_t> column;
        for (std::size_t i = 0; i < layout.cells.size(); ++i)
            if (layout.cells[i].offset && *layout.cells[i].offset >= at) {
                column = i;
                break;
            }
        // The cursor is past the last cell with an offset, so the characters between that cell and
        // the cursor are counted on. With 10 one-byte cells ending at offset 9 and the cursor at
        // 12, the column is 10 + 2, plus the indent. If no cell has an offset, counting starts at
        // the line's own start.
        if (!column) {
            const std::string text = app.doc.paragraphs[p].text();
            std::size_t from = app.layout->paragraphs[p]->lines[l].start;
            for (const RowCell& cell : layout.cells)
                if (cell.offset) from = *cell.offset + decode_utf8_at(text, *cell.offset).bytes;
            // The cursor's offset is held to the text's size, so the count stays inside the
            // paragraph.
            const std::size_t to = std::min(at, text.size());
            column = layout.cells.size() +
                     (to > from ? char_count(std::string_view(text).substr(from, to - from)) : 0);
        }
        *cursor_column = *column + layout.indent;
    }
    return row;
}

// "Page 2" between two rules of "─" across the width.
ViewLine page_break_row(std::size_t width, std::uint64_t number) {
    const std::string label = fmt::format(" {} ", number);
    const std::size_t n = char_count(label);
    // An odd cell goes to the right: at width 61 the label " 12 " has 28 rules before it and 29
    // after. A width smaller than the label gives no rules, and the label is not cut.
    const std::size_t left = saturating_sub(width, n) / 2;
    const std::size_t right = saturating_sub(width, left + n);
    std::string text;
    for (std::size_t i = 0; i < left; ++i) text += "─";
    text += label;
    for (std::size_t i = 0; i < right; ++i) text += "─";
    return ViewLine::of(std::move(text), RowKind::Break);
}

// A page's own line ("(MORE)", a continued cue) at its column.
ViewLine mark_row(const App& app, const LayoutRow& row) {
    const auto& pages = *app.layout->pages;
    // Indexes that the page list does not have give a blank row, so the screen keeps its row
    // count.
    if (row.page >= pages.size() || row.index >= pages[row.page].marks.size())
        return ViewLine::blank(RowKind::Text);
    const Line& line = pages[row.page].marks[row.index].line;
    Length x = line.x + (line.runs.empty() ? 0 : line.runs.front().x);
    // A negative x must not reach the cast to an unsigned column below.
    x = std::max<Length>(x, 0);
    std::string text = line.text;
    // A line without a text of its own is read from its glyph runs.
    if (text.empty())
        for (const GlyphRun& run : line.runs) text += run.text();
    const auto column = static_cast<std::size_t>(x / column_width(app));
    return ViewLine::of(std::string(column, ' ') + text, RowKind::Text);
}

// The cursor's column is counted from the row's left edge, with the padding and the label
// included.
struct TitleRow {
    ViewLine line;
    std::size_t cursor_column = 0;
};

// The title page edited in place: "Title page: ", the title, " — ", the author, centred.
TitleRow title_editing_row(const App& app, const Screen::Field& prompt) {
    const bool title = prompt.kind == FieldKind::MetaTitle;
    const FieldParts shown =
        prompt.field.visible_text(title_page_entry_width(app, prompt.kind));
    std::vector<ViewSpan> field = highlighted_spans(shown, SpanStyle::underlined());
    std::vector<ViewSpan> partner = title_page_partner(app, {}, prompt.kind);
    const std::string partner_text = partner.empty() ? std::string() : partner.front().text;
    // The same fixed parts as in title_page_entry_width: 12 for the label, 3 for the dash with its
    // spaces, 1 for the caret. At width 60 with 20 characters in the field and 8 in the partner,
    // 44 are used and the padding is 8.
    const std::size_t used = 12 + char_count(shown.text) + char_count(partner_text) + 3 + 1;
    const std::size_t pad = saturating_sub(app.chars_per_line, used) / 2;
    TitleRow out;
    out.line.kind = RowKind::Text;
    auto& spans = out.line.spans;
    spans.emplace_back(std::string(pad, ' ') + "Title page: ");
    // In that example a title field starts at column 20, and an author field, which comes after
    // the partner and the dash, at 20 + 8 + 3 = 31.
    std::size_t before = pad + 12;
    if (title) {
        for (auto& s : field) spans.push_back(std::move(s));
        spans.emplace_back(" \u2014 ");
        for (auto& s : partner) spans.push_back(std::move(s));
    } else {
        for (auto& s : partner) spans.push_back(std::move(s));
        spans.emplace_back(" \u2014 ");
        before += char_count(partner_text) + 3;
        for (auto& s : field) spans.push_back(std::move(s));
    }
    out.cursor_column = before + shown.caret.value_or(0);
    return out;
}

// The pointer leads into app.screen, so it must not be used after the screen changes. Null means
// that the title page is not being edited in this row.
const Screen::Field* title_page_prompt(const App& app) {
    const auto* prompt = app.screen.get<Screen::Field>();
    if (!prompt || !app.title_page_on_prompt_line) return nullptr;
    if (prompt->kind != FieldKind::MetaTitle && prompt->kind != FieldKind::MetaAuthor)
        return nullptr;
    return prompt;
}

std::optional<std::string> snippets_hint(const App& app, std::size_t waiting) {
    if (waiting == 0) {
        if (app.snippets_hint_at && monotonic_now() - *app.snippets_hint_at < kNoSnippetsFor)
            return "No snippets waiting";
        return std::nullopt;
    }
    // With slips on, writing_view hands over the snippets themselves, so the hint tells how to
    // paste one instead of how to show them.
    if (app.settings.slips) return "Paste one from here (Ctrl+Shift+V)";
    if (waiting == 1) return "1 snippet  \u00B7  Show (Ctrl+J)";
    return fmt::format("{} snippets  \u00B7  Show (Ctrl+J)", waiting);
}

}  // namespace

// Moves app.view_top so that row c suits a view of n rows, and returns m, the margin rows above
// the first text row. view_top counts those margin rows too, hence k = c + m. The margin is 0
// below 10 rows, 3 at 24 and at most 4. The order of the cases matters: a pinned top comes first,
// then a requested jump, then e-ink, then ordinary scrolling.
std::size_t scroll_to_cursor(App& app, std::size_t c, std::size_t n) {
    const std::size_t m = n < 10 ? 0 : std::min<std::size_t>(n / 8, 4);
    const std::size_t k = c + m;
    std::size_t& top = app.view_top;
    // A pinned view does not follow the cursor. With 100 rows, m = 3 and n = 24 it may go down to
    // 94, which leaves some text in sight, or stay at a top already beyond that. The limited value
    // is stored back, so scrolling past the end does not pile up.
    if (app.pinned_top) {
        const std::size_t t = std::max(saturating_sub(app.rows.size() + m, 1 + n / 3), top);
        top = std::min(t, *app.pinned_top);
        app.pinned_top = top;
        return m;
    }
    // Works once: the flag is cleared, and the cursor's row becomes the second one in view, or the
    // first if nothing is above it.
    if (app.jump_to_cursor) {
        app.jump_to_cursor = false;
        top = saturating_sub<std::size_t>(k, 1);
        return m;
    }
    // Moves seldom but far. At n = 24 the view stays until the cursor is above it or in row 20 or
    // lower, counted from 0, and then the cursor is put at row 8.
    if (app.eink) {
        const std::size_t f = n < 10 ? 0 : n / 5;
        if (k < top || k + f >= top + n) top = saturating_sub(k, n / 3);
        return m;
    }
    // The cursor moves freely between rows b and u, 6 and 16 at n = 24, and beyond them the view
    // follows by just enough. Below 10 rows the band is the whole view. A cursor out of view is
    // tested first, so a long jump lands a third of the way down and not at the band's edge.
    const std::size_t b = n < 10 ? 0 : n / 4;
    const std::size_t u = n < 10 ? saturating_sub<std::size_t>(n, 1) : 2 * n / 3;
    if (k < top || k >= top + n)
        top = saturating_sub(k, n / 3);
    else if (k < top + b)
        top = saturating_sub(k, b);
    else if (k > top + u)
        top = k - u;
    return m;
}

View writing_view(App& app, std::size_t height) {
    View view;
    view.width = app.chars_per_line;
    // With Reveal codes on, height 30 gives 23 text rows and 7 for the panel, height 8 gives 3 and
    // 5, and height 2 gives 2 and none. The cap at height keeps height - n below from wrapping
    // around.
    const std::size_t n =
        app.reveal_codes ? std::min(std::max(saturating_sub(height, kRevealPanelRows), kRevealMinText), height)
                         : height;
    const std::size_t cursor_row = app.row_of_position(app.cursor.paragraph, app.cursor.offset);
    std::size_t m = scroll_to_cursor(app, cursor_row, n);
    const Screen::Field* editing = title_page_prompt(app);
    // The entry takes the view's first row, so the view goes to the top and has at least one
    // margin row, even in a short window where m would be 0.
    if (editing) {
        app.view_top = 0;
        m = std::max<std::size_t>(m, 1);
    }
    const Highlight range = highlighted_range(app);
    // Asks for two margin rows, so that a blank one is left between the title line and the text.
    const std::optional<std::string> title_line = m >= 2 ? title_page_line(app) : std::nullopt;
    // Holds one entry for each text row of the view, an index into app.rows or nothing where no
    // laid line is shown. The Reveal codes rows get no entry.
    app.visible_rows.clear();
    app.visible_rows.reserve(n);
    for (std::size_t shown = 0; shown < n; ++shown) {
        const std::size_t r = app.view_top + shown;
        std::optional<std::size_t> maps_to;
        if (r < m) {
            if (editing && shown == 0) {
                TitleRow row = title_editing_row(app, *editing);
                view.cursor = CellPos{row.cursor_column, 0};
                view.rows.push_back(std::move(row.line));
            } else if (r == 0 && title_line) {
                view.rows.push_back(ViewLine::of(*title_line, RowKind::Break));
            } else {
                view.rows.push_back(ViewLine::blank(RowKind::Quiet));
            }
        } else if (r - m >= app.rows.size()) {
            view.rows.push_back(ViewLine::blank(RowKind::Quiet));
        } else {
            const std::size_t index = r - m;
            const LayoutRow& row = app.rows[index];
            switch (row.kind) {
                case LayoutRow::LaidLine: {
                    const PlacedLine& placed = app.layout->pages->at(row.page).lines.at(row.index);
                    // While the title page is edited the cursor belongs to the entry row, and the
                    // text must not take it back.
                    const bool on_cursor = index == cursor_row && !editing;
                    std::optional<std::size_t> column;
                    view.rows.push_back(line_row(app, placed.paragraph, placed.line, range,
                                                 on_cursor ? &column : nullptr));
                    if (on_cursor && column) view.cursor = CellPos{*column, shown};
                    maps_to = index;
                    break;
                }
                case LayoutRow::Mark:
                    view.rows.push_back(mark_row(app, row));
                    break;
                case LayoutRow::PageBreak:
                    view.rows.push_back(page_break_row(app.chars_per_line, row.page));
                    break;
                default:
                    view.rows.push_back(ViewLine::blank(RowKind::Text));
                    break;
            }
        }
        app.visible_rows.push_back(maps_to);
    }
    if (app.reveal_codes)
        for (ViewLine& line : reveal_codes_rows(app, height - n)) view.rows.push_back(std::move(line));

    const PromptLine prompt = prompt_line(app);
    view.status_text = prompt.text;
    view.status_cursor = prompt.cursor;
    view.status_selection = prompt.selection;
    view.status_right = page_word_summary(app, cursor_row);
    // When there are items, status_line_texts uses them in place of status_text and status_right.
    view.status_items = writing_status_items(app, cursor_row);
    std::vector<std::string> waiting = snippets_bar_texts(app);
    // Must come before the move below, which would take away the texts being counted.
    view.snippets_hint = snippets_hint(app, waiting.size());
    if (app.settings.slips) view.snippets = std::move(waiting);
    fill_side_panel(app, view, height);
    view.suggestion = app.suggestion_at_cursor();
    // The flash shows only while the cursor is in its paragraph. It is not cleared here, so it can
    // show again if the cursor returns in time. The size check guards the paragraph lookup below.
    if (app.kind_flash && app.kind_flash->paragraph == app.cursor.paragraph &&
        app.cursor.paragraph < app.doc.paragraphs.size()) {
        const auto age = monotonic_now() - app.kind_flash->at;
        if (age < kFlashFor) {
            view.kind_flash =
                std::string(kind_display_name(app, app.doc.paragraphs[app.cursor.paragraph].kind));
            view.kind_flash_phase = age < kFlashFirstPhase ? 2 : 1;
        }
    }
    return view;
}

}  // namespace qw
