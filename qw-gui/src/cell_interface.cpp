/*
 * Lays out and draws one frame of the terminal window into a grid of cells: the writing with its
 * panels, a rule in the last row but one, the status line in the last, and a card on top. draw_tui
 * builds the View from the App and hands it to draw_interface, which updates the slides, works out
 * the left edge and the scroll, and then draws through a Pen that clips to the area. TuiState
 * carries slides and scroll from frame to frame and receives the text area used for hit testing.
 * Text lengths are mostly counted in characters, not bytes.
 */
#include "qw/cell_interface.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cell_draw.hpp"
#include "qw/app.hpp"
#include "qw/commands/key_table.hpp"
#include "qw/tui_state.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw {
namespace cells {

std::size_t chars(std::string_view text) {
    return char_count(text);
}

// Steps from one character boundary to the next, so a multi-byte character is not split. Skipping
// past the end gives an empty view; the result points into text, which has to outlive it.
std::string_view drop_chars(std::string_view text, std::size_t skip) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < skip && at < text.size(); ++i) at = next_char_boundary(text, at);
    return text.substr(at);
}

std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at < text.size(); ++i) at = next_char_boundary(text, at);
    return text.substr(0, at);
}

std::string pad_to(std::string_view text, std::size_t n) {
    std::string out(text);
    for (std::size_t k = chars(text); k < n; ++k) out += ' ';
    return out;
}

// A start outside the area writes nothing and answers x unchanged, so text starting left of the
// area is dropped whole, not clipped. The answer counts from the area's left edge, which lets
// callers chain spans.
long Pen::put(long x, long y, std::string_view text, const CellStyle& style,
              long max_columns) const {
    if (x < 0 || y < 0 || x >= cols() || y >= height()) return x;
    const long room = std::min(max_columns, cols() - x);
    if (room <= 0) return x;
    const std::uint16_t end = buffer.set_string(static_cast<std::uint16_t>(area.x + x),
                                                static_cast<std::uint16_t>(area.y + y), text, style,
                                                static_cast<std::size_t>(room));
    return static_cast<long>(end) - area.x;
}

// Unlike put, this trims both ends: x = -2 with width 5 styles columns 0 to 2. The early return
// keeps an inverted range from wrapping in the unsigned casts.
void Pen::style_rect(long x, long y, long width, long height_, const CellStyle& style) const {
    const long x0 = std::clamp(x, 0L, cols());
    const long y0 = std::clamp(y, 0L, height());
    const long x1 = std::clamp(x + width, 0L, cols());
    const long y1 = std::clamp(y + height_, 0L, height());
    if (x1 <= x0 || y1 <= y0) return;
    buffer.set_style(
        {static_cast<std::uint16_t>(area.x + x0), static_cast<std::uint16_t>(area.y + y0),
         static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)},
        style);
}

void Pen::dim_rows(long first, long end) const {
    for (long y = std::max(first, 0L); y < std::min(end, height()); ++y)
        for (long x = 0; x < cols(); ++x)
            buffer.add_modifiers(static_cast<std::uint16_t>(area.x + x),
                                 static_cast<std::uint16_t>(area.y + y), modifier::dim);
}

std::optional<CellColour> Pen::colour(CellColour CellPalette::*role) const {
    if (!palette) return std::nullopt;
    return (*palette).*role;
}

CellStyle Pen::faded() const {
    if (!palette) return {.add = modifier::dim};
    return {.fg = palette->faded};
}

CellStyle Pen::faded_on_paper() const {
    if (!palette) return {.add = modifier::dim};
    return {.fg = palette->faded, .bg = palette->paper};
}

CellStyle Pen::ink_on_paper() const {
    if (!palette) return {};
    return {.fg = palette->ink, .bg = palette->paper};
}

CellStyle Pen::cleared() const {
    if (!palette)
        return {.fg = CellColour::reset(),
                .bg = CellColour::reset(),
                .underline_colour = CellColour::reset(),
                .remove = modifier::all};
    return {.fg = palette->ink,
            .bg = palette->paper,
            .underline_colour = CellColour::reset(),
            .remove = modifier::all};
}

CellStyle Pen::ink_on_paper_without(Modifiers removed) const {
    CellStyle style = ink_on_paper();
    style.remove = removed;
    return style;
}

const std::vector<ViewLine>& beside_lines(const View& view) {
    return view.menu_column.empty() ? view.beside_rows : view.menu_column;
}

}  // namespace cells

using cells::chars;
using cells::drop_chars;
using cells::first_chars;

// Being set is what counts, not the value: QW_EINK=0 also turns the palette off.
std::optional<CellPalette> color_mode_from(const char* no_color, const char* eink,
                                           const char* colorterm) {
    if (no_color != nullptr || eink != nullptr) return std::nullopt;
    // "COLORTERM" names "truecolor" or "24bit" for this palette; no other value names another
    // one, so the palette stays.
    (void)colorterm;
    return CellPalette{};
}

// The environment is read on the first call only; later changes to it have no effect.
const std::optional<CellPalette>& color_mode() {
    static const std::optional<CellPalette> mode =
        color_mode_from(std::getenv("NO_COLOR"), std::getenv("QW_EINK"), std::getenv("COLORTERM"));
    return mode;
}

// Keeps width - 1 characters, steps back to the last space and adds the ellipsis. With width 12,
// "alpha beta gamma" is first cut to "alpha beta " and becomes "alpha beta…". A width of 0 returns
// the text uncut.
std::string cut_with_ellipsis(std::string_view text, std::size_t width) {
    if (width == 0 || chars(text) <= width) return std::string(text);
    std::string_view head = first_chars(text, width - 1);
    const std::size_t space = head.rfind(' ');
    // The step back is skipped when it would leave less than half the width, so a long last word
    // is cut inside instead of vanishing.
    if (space != std::string_view::npos && space > 0 && chars(head.substr(0, space)) >= width / 2) {
        head = head.substr(0, space);
        static constexpr std::string_view trailing[] = {" ", "(", ",", ".", ":", ";", "“", "·"};
        // Repeats until nothing matches, since dropping one mark can uncover another: "Title ("
        // loses the bracket, then the space.
        for (bool dropped = true; dropped && !head.empty();) {
            dropped = false;
            for (std::string_view t : trailing)
                if (head.ends_with(t)) {
                    head.remove_suffix(t.size());
                    dropped = true;
                    break;
                }
        }
    }
    return std::string(head) + "…";
}

ViewLine plain_hint_row(RowKind kind, std::string text) {
    return ViewLine({ViewSpan(std::move(text))}, kind);
}

// Fills lines greedily, counting characters. A word longer than width gets a line of its own and
// is not broken.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width,
                                    std::optional<std::size_t> limit) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view word : split_white_space(text)) {
        if (line.empty()) {
            line = word;
        } else if (chars(line) + chars(word) + 1 <= width) {
            line += ' ';
            line += word;
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // The lines from the last allowed one on are joined and cut, so the ellipsis marks the loss.
    // With width 5 and limit 1, "aa bb cc dd" wraps into two lines and ends as "aa…".
    if (limit && lines.size() > *limit) {
        if (*limit == 0) return {};
        std::string rest;
        for (std::size_t i = *limit - 1; i < lines.size(); ++i) {
            if (!rest.empty()) rest += ' ';
            rest += lines[i];
        }
        lines.resize(*limit - 1);
        lines.push_back(cut_with_ellipsis(rest, width));
    }
    return lines;
}

std::pair<std::string, std::string> fit_cell_status_line(const View& view, std::size_t columns) {
    if (view.status_items.empty()) {
        // The 5 covers a free column at both ends and a gap of three between the texts. Texts of
        // 40 and 20 characters need 65 columns; with fewer, the right one is dropped, not
        // shortened.
        if (chars(view.status_text) + chars(view.status_right) + 5 > columns)
            return {view.status_text, std::string()};
        return {view.status_text, view.status_right};
    }
    return status_line_texts(view, cells_fit(columns));
}

namespace {

// A start time is set when its content appears and kept while it stays, so a slide plays once;
// clearing it lets the next appearance slide again. This has to run before slide_progress is read
// for the frame.
void update_slides(TuiState& state, const View& view) {
    if (!view.panel) {
        state.slide_d_from = state.slide_d_to = 0;
        state.slide_d.reset();
    }
    if (view.side_entries.empty())
        state.slide_a.reset();
    else if (!state.slide_a)
        state.slide_a = slide_start_now(state);
    // Only a panel added to the stack slides in; closing one does not restart it.
    if (view.menu_trail.size() > state.stack_count) state.slide_b = slide_start_now(state);
    // Stored after a panel closes too, so that opening it again counts as growth.
    state.stack_count = view.menu_trail.size();
    if (cells::beside_lines(view).empty())
        state.slide_c.reset();
    else if (!state.slide_c)
        state.slide_c = slide_start_now(state);
    state.sliding = slides_running(state);
}

CellStyle span_style(const cells::Pen& pen, const ViewSpan& span) {
    CellStyle style;
    // A highlighted span is reversed and takes no palette colour. Otherwise italic wins over bold,
    // and bold over underline, for the colour, while the modifiers add up: a bold italic span has
    // the italic colour and both modifiers.
    if (span.highlight) {
        style.add |= modifier::reversed;
    } else if (pen.palette) {
        if (span.italic)
            style.fg = pen.palette->italic;
        else if (span.bold)
            style.fg = pen.palette->bold;
        else if (span.underline)
            style.fg = pen.palette->underline;
    }
    if (span.bold) style.add |= modifier::bold;
    if (span.italic) style.add |= modifier::italic;
    if (span.underline) style.add |= modifier::underlined;
    return style;
}

void draw_text_row(const cells::Pen& pen, long y, const ViewLine& line, long left,
                   std::size_t scroll) {
    const long cols = pen.cols();
    std::size_t n = 0;
    for (const ViewSpan& span : line.spans) n += chars(span.text);
    // With 80 columns, left 10 and no scroll, 71 characters make 81 and bring up the arrow. It
    // takes the last column, so the text ends one earlier.
    const bool right_arrow = static_cast<long>(n) + left > cols + static_cast<long>(scroll);
    const bool left_arrow = scroll > 0 && n > 0;
    const CellStyle bold{.add = modifier::bold};
    if (right_arrow) pen.put(cols - 1, y, "→", bold);
    if (left_arrow) pen.put(0, y, "←", bold);
    // The left arrow stands in column 0 and the text moves one column right; text_left in
    // draw_interface makes the same allowance.
    long x = left + (left_arrow ? 1 : 0);
    const long end = right_arrow ? cols - 1 : cols;
    std::size_t skip = scroll;
    for (const ViewSpan& span : line.spans) {
        std::string_view text = span.text;
        if (skip > 0) {
            const std::size_t k = chars(text);
            if (k <= skip) {
                skip -= k;
                continue;
            }
            text = drop_chars(text, skip);
            skip = 0;
        }
        if (x >= end) break;
        x = pen.put(x, y, text, span_style(pen, span), end - x);
    }
}

void draw_hint_row(const cells::Pen& pen, long y, const ViewLine& line, long left) {
    long x = left;
    for (const ViewSpan& span : line.spans) {
        if (x >= pen.cols()) break;
        CellStyle style;
        if (span.bold) style.add |= modifier::bold;
        if (span.underline) style.add |= modifier::underlined;
        if (span.highlight) style.add |= modifier::reversed;
        x = pen.put(x, y, span.text, style);
    }
}

// The character index where `item` stands in the joined text as a whole item, if it does.
std::optional<std::size_t> whole_item_at(std::string_view text, std::string_view item) {
    static constexpr std::string_view separator = "  ·  ";
    if (item.empty()) return std::nullopt;
    // Searches on after a hit inside a longer item. In "Block Quote  ·  Quote" the item "Quote" is
    // refused at 6 and found at 16; the answer counts characters, while the separator's dot takes
    // two bytes.
    for (std::size_t at = text.find(item); at != std::string_view::npos;
         at = text.find(item, at + 1)) {
        const bool starts = at == 0 || text.substr(0, at).ends_with(separator);
        const std::string_view after = text.substr(at + item.size());
        const bool ends = after.empty() || after.starts_with(separator);
        if (starts && ends) return chars(text.substr(0, at));
    }
    return std::nullopt;
}

// The card's rectangle holds the cell.
bool inside(const ExcludedRect& rect, long x, long y) {
    return rect.first_column <= x && x < rect.end_column && rect.first_row <= y && y < rect.end_row;
}

}  // namespace

// Draws back to front: rows, panels, rule, status line, ghost text, then the card, and places the
// cursor last. It relies on the smallest size that draw_tui checks for, since two rows go to the
// rule and the status line.
void draw_interface(TuiState& state, TerminalFrame& frame, CellRect area, const View& view,
                    const std::optional<CellPalette>& palette) {
    const cells::Pen pen{frame.buffer, area, palette};
    const long cols = area.width;
    const long h = area.height;
    const long body = h - 2;

    // Hit testing stays off until this frame records its text area.
    state.excluded.reset();
    update_slides(state, view);

    // The writing column and the panels that push it.
    const long writing = static_cast<long>(view.width);
    const auto margin_for = [&](bool panel) {
        return static_cast<long>(beside_panel_width(static_cast<std::size_t>(cols),
                                                    static_cast<std::size_t>(writing), panel));
    };
    const long m0 = margin_for(false);
    const std::vector<ViewLine>& beside = cells::beside_lines(view);
    const bool beside_shows = !beside.empty() && cols >= 2;
    const bool right_shows = !view.side_entries.empty() && cols >= 45;
    const auto beside_width =
        static_cast<long>(beside_column_width(static_cast<std::size_t>(std::max(cols, 0L))));
    const unsigned beside_offset = slide_remaining(static_cast<unsigned>(beside_width + 1),
                                                   slide_progress(state, state.slide_c));
    long left = m0;
    if (beside_shows) {
        if (cols >= 30 && cols >= writing + 12) {
            // While the panel slides in, the writing moves with it from m0 to p1: with m0 = 10, p1
            // = 30 and 8 columns remaining it stands at 22.
            const long p1 = margin_for(true);
            left = p1 - slide_remaining(static_cast<unsigned>(std::max(p1 - m0, 0L)),
                                        slide_progress(state, state.slide_c));
        }
    } else if (right_shows && cols >= writing + 12) {
        std::size_t widest = static_cast<std::size_t>(writing);
        for (const ViewLine& row : view.rows)
            widest = std::max(widest, chars(trim_end(row.text())));
        // Moves the writing left only as far as its widest row needs to end two columns before the
        // 42 kept at the right, and at most to column 0. With cols 120, m0 20 and widest 70 the
        // shift is 14.
        const long shift =
            std::min(m0, std::max(0L, m0 + static_cast<long>(widest) + 2 - (cols - 42)));
        left = m0 - shift +
               slide_remaining(static_cast<unsigned>(shift), slide_progress(state, state.slide_a));
    }

    // The horizontal scroll keeps the cursor a few columns inside a narrow window.
    if (cols < writing + 12) {
        if (view.cursor) {
            const long c = static_cast<long>(view.cursor->column);
            // Keeps up to four columns between the cursor and the edge. With 40 columns, the
            // cursor in column 50 and left at 0, the scroll goes from 0 to 15, so that column
            // lands on 35 with four after it.
            const long m = std::min(cols / 4, 4L);
            long s = state.scroll;
            if (c < s + m)
                s = std::max(c - m, 0L);
            else if (s + cols <= c + m)
                s = c + m - cols + 1;
            state.scroll = static_cast<unsigned>(s);
        }
    } else {
        state.scroll = 0;
    }
    const long scroll = state.scroll;

    // The centred block of hint rows.
    std::size_t hint_width = 60;
    for (const ViewLine& row : view.rows)
        if (row.kind == RowKind::Block)
            hint_width = std::max(hint_width, chars(trim_end(row.text())));
    const long hint_left = std::max((cols - static_cast<long>(hint_width)) / 2, 0L);

    const long shown_rows = std::min(static_cast<long>(view.rows.size()), body);
    for (long i = 0; i < shown_rows; ++i) {
        const ViewLine& row = view.rows[static_cast<std::size_t>(i)];
        switch (row.kind) {
            case RowKind::Text:
                draw_text_row(pen, i, row, left, static_cast<std::size_t>(scroll));
                break;
            case RowKind::Break:
                pen.put(left, i, drop_chars(row.text(), static_cast<std::size_t>(scroll)),
                        pen.faded(), cols - left);
                break;
            case RowKind::Quiet:
                break;
            case RowKind::Block:
                draw_hint_row(pen, i, row, hint_left);
                break;
        }
    }
    // Without a card a dimmed body is dimmed here, so that what stands beside it stays clear.
    if (view.reader_beside == 1 && !view.panel) pen.dim_rows(0, body);

    // Panels add their borders and rectangles here, so they have to be drawn before the rule,
    // which uses the borders, and before the hit testing is set up below.
    cells::Gathered gathered;
    std::optional<long> right_edge;
    if (beside_shows) {
        cells::draw_beside_panel(pen, view, beside_offset, beside_width, gathered);
        cells::draw_panel_stack(pen, view, state, beside_offset, beside_width, gathered);
    }
    if (right_shows) right_edge = cells::draw_right_panel(pen, view, state, gathered);
    cells::draw_chooser(pen, view, left, writing, gathered);

    // The rule, with a joint under every panel border.
    std::string rule;
    for (long x = 0; x < cols; ++x) rule += "─";
    pen.put(0, h - 2, rule, pen.faded());
    for (long border : gathered.borders)
        if (border >= 0 && border < cols) pen.put(border, h - 2, "┴", pen.faded());

    // The status line.
    const bool prompt = view.status_cursor.has_value();
    auto [left_text, right_text] = fit_cell_status_line(view, static_cast<std::size_t>(cols));
    const long right_chars = static_cast<long>(chars(right_text));
    // The left text starts in column 1 and the right text ends one column before the edge. With 80
    // columns and 20 characters at the right, room is 57 and the right text starts in column 59.
    const long room = std::max(cols - (right_chars + 3), 0L);
    const std::string shown =
        prompt ? left_text : cut_with_ellipsis(left_text, static_cast<std::size_t>(room));
    CellStyle status = pen.faded();
    if (state.typing && !prompt && !state.status_message) status.add |= modifier::dim;
    pen.put(1, h - 1, shown, status, room);
    if (!right_text.empty() && right_chars + 2 <= cols)
        pen.put(cols - right_chars - 1, h - 1, right_text, status);
    if (view.status_selection) {
        const auto [first, end] = *view.status_selection;
        const std::size_t count = end > first ? end - first : 0;
        const std::size_t n = std::min(count, static_cast<std::size_t>(room));
        CellStyle selected = status;
        selected.add |= modifier::reversed;
        std::string_view rest = drop_chars(left_text, first);
        for (std::size_t j = 0; j < n && !rest.empty(); ++j) {
            const std::string_view one = first_chars(rest, 1);
            pen.put(1 + static_cast<long>(first + j), h - 1, one, selected, 2);
            rest.remove_prefix(one.size());
        }
    }
    // A first entry of 2 is what draw_tui stores when it gets no cursor styles. Otherwise the
    // style names already in the line are written again in their own look, provided they survived
    // the cut as a whole item.
    if (state.active_style_names && state.cursor_styles[0] != 2) {
        const std::string& names = *state.active_style_names;
        if (const std::optional<std::size_t> at = whole_item_at(shown, names);
            at && 1 + static_cast<long>(*at + chars(names)) < cols) {
            const bool bold = state.cursor_styles[0] != 0;
            const bool emphasis = state.cursor_styles[1] != 0;
            const bool underline = state.cursor_styles[2] != 0;
            CellStyle look;
            if (palette) {
                if (emphasis)
                    look.fg = palette->italic;
                else if (bold)
                    look.fg = palette->bold;
                else if (underline)
                    look.fg = palette->underline;
            }
            if (bold) look.add |= modifier::bold;
            if (emphasis) look.add |= modifier::italic;
            if (underline) look.add |= modifier::underlined;
            pen.put(1 + static_cast<long>(*at), h - 1, names, look);
        }
    }
    if (view.kind_flash) {
        const std::string& flash = *view.kind_flash;
        const std::size_t at_bytes = flash.empty() ? std::string::npos : shown.find(flash);
        if (at_bytes != std::string::npos) {
            const long column =
                1 + static_cast<long>(chars(std::string_view(shown).substr(0, at_bytes)));
            if (column + static_cast<long>(chars(flash)) < cols) {
                CellStyle look{.remove = modifier::dim};
                if (palette) look.fg = palette->ink;
                if (view.kind_flash_phase > 1) look.add |= modifier::bold;
                pen.put(column, h - 1, flash, look);
            }
        }
    }

    // The ghost text after the cursor.
    if (view.cursor && view.suggestion) {
        const long x = std::max(static_cast<long>(view.cursor->column) + left - scroll, 0L);
        const long y = static_cast<long>(view.cursor->row);
        if (x < cols && y < body) pen.put(x, y, *view.suggestion, pen.faded(), cols - x);
    }

    // The card may place the frame's cursor itself. Returning then leaves state.excluded cleared,
    // so hit testing stays off for this frame.
    const std::optional<cells::CardDrawn> card = cells::draw_card(pen, view, state, frame.cursor);
    if (card && card->own_cursor) return;

    // Hit testing is opened only for writing with a cursor, no lines beside it and no prompt; the
    // rectangles of the panels and the card are taken out of it.
    if (view.cursor && beside.empty() && !view.printed_page && view.reader_beside != 1 && !prompt) {
        std::vector<ExcludedRect> excluded = gathered.excluded;
        if (card) excluded.push_back(card->rect);
        state.excluded = std::move(excluded);
        state.text_left = left - scroll + (scroll > 0 ? 1 : 0);
        state.text_bound = static_cast<unsigned>(cols);
        state.text_rows = static_cast<unsigned>(body);
        state.text_top = area.y;
    }

    if (prompt) {
        // The status text starts in column 1, hence the added 1; a cursor beyond the line is held
        // in the last column.
        const long column = 1 + std::min(static_cast<long>(*view.status_cursor), cols - 2);
        frame.set_cursor(static_cast<std::uint16_t>(area.x + column),
                         static_cast<std::uint16_t>(area.y + h - 1));
        return;
    }
    if (!view.cursor) return;
    const long c = static_cast<long>(view.cursor->column);
    const long r = static_cast<long>(view.cursor->row);
    long x = 0;
    if (r < shown_rows) {
        const ViewLine& row = view.rows[static_cast<std::size_t>(r)];
        const std::string text = row.text();
        const long n = static_cast<long>(chars(text));
        // The cursor column counts characters, but wide characters take two cells, so the text
        // before it is measured by display width. Past the row's end the missing columns are
        // added: column 5 in "ab" gives 2 + 3.
        const long x0 =
            static_cast<long>(display_width(first_chars(text, static_cast<std::size_t>(c)))) +
            std::max(c - n, 0L);
        x = row.kind == RowKind::Block ? x0 + hint_left : std::max(x0 + left - scroll, 0L);
    } else {
        x = std::max(c + left - scroll, 0L);
    }
    x = std::min(x, cols - 1);
    // The cursor is not placed where the right panel or the card covers it, nor in the one column
    // before the panel's edge.
    const long edge = right_edge ? std::max(*right_edge - 1, 0L) : cols;
    if (x < edge && r < h && !(card && inside(card->rect, x, r)))
        frame.set_cursor(static_cast<std::uint16_t>(area.x + x),
                         static_cast<std::uint16_t>(area.y + r));
}

void draw_tui(TuiState& state, TerminalFrame& frame, App& app) {
    const CellRect area = frame.area;
    // Three rows are the least that leave one for the body above the rule and the status line.
    if (area.width < 10 || area.height < 3) return;
    const std::optional<CellPalette>& palette = color_mode();
    if (palette) frame.buffer.set_style(area, {.fg = palette->ink, .bg = palette->paper});
    // The views that fit texts to the window read its width before the View is built.
    app.window_columns = area.width;
    // Asks for two rows fewer than the window has, matching the body height in draw_interface.
    const View view = app.view(area.height - 2u);
    state.status_message = app.status.has_value();
    if (const std::optional<TypingStyle> styles = app.cursor_styles())
        state.cursor_styles = {std::uint8_t{styles->bold}, std::uint8_t{styles->italic},
                               std::uint8_t{styles->underline}};
    else
        state.cursor_styles = {2, 0, 0};
    state.active_style_names = app.active_style_names();
    draw_interface(state, frame, area, view, palette);
}

}  // namespace qw
