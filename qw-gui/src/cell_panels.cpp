// The panels, the chooser and the card of the cell interface.
#include <algorithm>

#include "cell_draw.hpp"
#include "qw/tui_state.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw::cells {
namespace {

std::string repeat(std::string_view piece, long n) {
    std::string out;
    for (long i = 0; i < n; ++i) out += piece;
    return out;
}

// A heading is indented by two spaces and is unchanged by upper-casing. An indented line with no
// letters at all, such as a row of digits, therefore passes too, while a blank one does not.
bool is_heading(std::string_view text) {
    if (!text.starts_with("  ")) return false;
    const std::string_view trimmed = trim_white_space(text);
    return !trimmed.empty() && to_upper(trimmed) == trimmed;
}

// A panel line cut to `keep` characters, then shifted left by `offset` columns as the panel
// slides in from the left edge.
void draw_panel_line(const Pen& pen, long y, const ViewLine& line, long keep, long offset) {
    const std::string text = line.text();
    std::string_view shown = first_chars(text, static_cast<std::size_t>(std::max(keep, 0L)));
    // Column 0 of a panel is an empty margin, so the first column of the slide uses up that margin
    // and no text. Offset 0 writes from column 1, offset 1 writes the whole text from column 0,
    // and offset 5 drops four characters and still writes at column 0.
    shown = drop_chars(shown, static_cast<std::size_t>(std::max(offset - 1, 0L)));
    pen.put(std::max(1 - offset, 0L), y, shown, panel_line_style(pen, line));
}

}  // namespace

// Bold wins: a line with one bold span returns early in full ink, even if it would also count as a
// heading, a rule or a quiet row. The faded lines borrow only the foreground and the added
// modifiers, so the background stays that of ink on paper.
CellStyle panel_line_style(const Pen& pen, const ViewLine& line) {
    CellStyle style = pen.ink_on_paper();
    const bool bold = std::any_of(line.spans.begin(), line.spans.end(),
                                  [](const ViewSpan& s) { return s.bold != 0; });
    if (bold) {
        style.add |= modifier::bold;
        return style;
    }
    const std::string text = line.text();
    if (is_heading(text) || trim_start(text).starts_with("─") || line.kind == RowKind::Quiet) {
        const CellStyle faded = pen.faded_on_paper();
        style.fg = faded.fg;
        style.add |= faded.add;
    }
    return style;
}

// Paints the panel over the rows above the bottom two: blank ground first, then the border, then
// the text, since each later step writes over the one before. The offset is copied into a signed
// number so that a panel slid out past its own width gives a negative `shown` instead of wrapping
// round.
void draw_beside_panel(const Pen& pen, const View& view, unsigned offset_, long width,
                       Gathered& gathered) {
    const long body = pen.height() - 2;
    const long offset = offset_;
    const long shown = width - offset;
    for (long y = 0; y < body; ++y) {
        if (shown > 0) pen.put(0, y, repeat(" ", shown), pen.cleared());
        if (width < pen.cols() && shown >= 0) pen.put(shown, y, "│", pen.faded_on_paper());
    }
    gathered.borders.push_back(shown);
    const std::vector<ViewLine>& lines = beside_lines(view);
    // Text starts at column 1 and is cut to width - 2, which leaves one blank column before the
    // border. With a width of 40 it can fill columns 1 to 38, and the border stands at 40.
    for (long i = 0; i < std::min(static_cast<long>(lines.size()), body); ++i)
        draw_panel_line(pen, i, lines[static_cast<std::size_t>(i)], width - 2, offset);
}

// Draws the menu trail from the oldest panel to the newest, each over the last. Every panel is one
// column narrower and starts one row lower than the one beneath, so the borders and top rules of
// the earlier ones stay visible as a staircase. With a width of 40 and no shift, the first edge is
// at column 39 from row 0 and the second at 38 from row 1.
void draw_panel_stack(const Pen& pen, const View& view, TuiState& state, unsigned offset,
                      long width, Gathered& gathered) {
    const long body = pen.height() - 2;
    const std::size_t count = view.menu_trail.size();
    for (std::size_t k = 0; k < count; ++k) {
        const long kk = static_cast<long>(k);
        const long sheet = std::max(width - (kk + 1), 0L);
        // All panels share the slide of the whole stack, and only the newest adds its own. Its
        // distance is sheet + 1 because the border takes a column too: with all of it still to go,
        // the edge is at -1 or further left and nothing is painted.
        long shift = offset;
        if (k + 1 == count)
            shift += slide_remaining(static_cast<unsigned>(sheet + 1),
                                     slide_progress(state, state.slide_b));
        const long edge = sheet - shift;
        for (long y = kk; y < body; ++y) {
            if (edge > 0) pen.put(0, y, repeat(" ", edge), pen.cleared());
            if (edge >= 0) pen.put(edge, y, "│", pen.faded_on_paper());
        }
        if (edge > 0) pen.put(0, kk, repeat("─", edge), pen.faded_on_paper());
        if (edge >= 0) pen.put(edge, kk, "┐", pen.faded_on_paper());
        gathered.borders.push_back(edge);
        const std::vector<ViewLine>& lines = view.menu_trail[k];
        for (std::size_t i = 0; i < lines.size() && kk + 1 + static_cast<long>(i) < body; ++i)
            draw_panel_line(pen, kk + 1 + static_cast<long>(i), lines[i], width - 3 - kk, shift);
    }
}

// Returns the panel's left column, which moves right while the slide still has columns to go. At
// rest in 120 columns it is 78, with the border at 77. In a window too narrow for the panel it
// stops at 0 and the border is left out.
long draw_right_panel(const Pen& pen, const View& view, const TuiState& state, Gathered& gathered) {
    const long cols = pen.cols();
    const long h = pen.height();
    const long offset = slide_remaining(41, slide_progress(state, state.slide_a));
    const long x = std::max(cols + offset - 42, 0L);
    const std::string blank(40, ' ');
    for (long y = 0; y < h - 2; ++y) {
        if (x > 0) pen.put(x - 1, y, "│", pen.faded_on_paper());
        pen.put(x, y, blank, pen.cleared());
    }
    if (x > 0) gathered.borders.push_back(x - 1);
    gathered.excluded.push_back({x, cols, 0, h - 2});

    const bool footer = view.side_scroll.has_value();
    // The footer takes row h - 4, so entries must end above it; without a footer they may use that
    // row themselves. Row h - 3 stays blank either way. Entries that don't fit are dropped.
    const long last = footer ? h - 4 : h - 3;
    long y = 1;
    for (std::size_t i = 0; i < view.side_entries.size(); ++i) {
        const SideEntry& entry = view.side_entries[i];
        const bool heading = entry.key.empty();
        if (heading && i > 0) ++y;  // a blank row above every heading after the first entry
        if (y >= last) break;
        std::string text;
        // An empty key marks a heading, a single space marks text without a key, and anything else
        // is a key padded to 16 characters so that the texts line up in a second column.
        if (heading)
            text = " " + to_upper(entry.text);
        else if (entry.key == " ")
            text = "   " + entry.text;
        else
            text = " " + pad_to(entry.key, 16) + entry.text;
        const std::string line = pad_to(first_chars(text, 40), 40);
        pen.put(x, y, line, heading ? pen.faded_on_paper() : pen.ink_on_paper(), 40);
        ++y;
    }
    if (footer) {
        const std::string line = pad_to(first_chars(" " + *view.side_scroll, 40), 40);
        pen.put(x, h - 4, line, pen.faded_on_paper(), 40);
    }
    return x;
}

// Places the choices beside the writing where there is room, else over the right half of the
// window. The right half is used only once a snippet has been chosen; before that a narrow window
// shows nothing. Entries in the side panel also keep the chooser away.
void draw_chooser(const Pen& pen, const View& view, long left, long writing_width,
                  Gathered& gathered) {
    const long cols = pen.cols();
    const long h = pen.height();
    if (!view.snippets_hint || !view.side_entries.empty()) return;
    // The 16 columns are the gap of 4 before the choices and at least 13 for the choices
    // themselves, as the comparison is strict.
    const bool room_beside = left > 0 && left + writing_width + 16 < cols;
    const bool chosen_any = view.chosen_snippet.has_value();
    if (!chosen_any && !room_beside) return;
    const bool right_half = chosen_any && !room_beside;
    // The right half is never planned narrower than 24 columns: 80 columns give x0 = 40, but 40
    // columns give 16 instead of 20. Below 24 columns it starts at 0 and has no border.
    const long x0 =
        right_half ? std::max(cols - std::max(cols / 2, 24L), 0L) : left + writing_width + 4;
    const long cw = cols - x0;
    gathered.excluded.push_back({std::max(x0 - 1, 0L), cols, 0, h - 2});

    // Lay the choices out first: the right half's ground covers every row they use.
    struct Block {
        long row = 0;
        std::vector<std::string> lines;
        bool chosen = false;
    };
    std::vector<Block> blocks;
    const std::size_t chosen = view.chosen_snippet.value_or(0);
    // The list starts one before the chosen snippet, so that its neighbour above stays in sight:
    // with number 5 chosen, drawing begins at number 4.
    const std::size_t first = chosen > 0 ? chosen - 1 : 0;
    long row = 1;
    for (std::size_t i = first; i < view.snippets.size(); ++i) {
        const std::string& choice = view.snippets[i];
        const bool is_chosen = chosen_any && i == chosen;
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (true) {
            const std::size_t nl = choice.find('\n', from);
            lines.push_back(choice.substr(from, nl == std::string::npos ? nl : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        // Beside the writing, a choice of several lines is joined and wrapped again to the narrow
        // column, within as many lines as it had; the chosen one may take at least five. An
        // unchosen single line is left alone and cut with an ellipsis when drawn. The right half
        // keeps the snippet's own line breaks.
        if (!right_half && (is_chosen || lines.size() > 1)) {
            std::string flowed = choice;
            std::replace(flowed.begin(), flowed.end(), '\n', ' ');
            const std::size_t limit =
                is_chosen ? std::max<std::size_t>(lines.size(), 5) : lines.size();
            lines = wrap_words(flowed, static_cast<std::size_t>(std::max(cw - 2, 0L)), limit);
        }
        // A block is shown whole or not at all, and the first that doesn't fit ends the list.
        // After the loop `row` is one blank row below the last block, which is where the hint
        // begins.
        if (row + static_cast<long>(lines.size()) + 1 >= h - 3) break;
        blocks.push_back({row, std::move(lines), is_chosen});
        row = blocks.back().row + static_cast<long>(blocks.back().lines.size()) + 1;
    }

    if (right_half) {
        CellStyle ground = pen.faded_on_paper();
        ground.remove = bdiu;
        for (long y = 0; y <= row && y < h - 2; ++y) {
            if (x0 > 0) pen.put(x0 - 1, y, "│", ground);
            pen.put(x0, y, std::string(static_cast<std::size_t>(std::max(cw, 0L)), ' '), ground);
        }
    }

    for (const Block& block : blocks) {
        long bx = x0;
        long bw = cw;
        std::size_t widest = 0;
        for (const std::string& line : block.lines) widest = std::max(widest, chars(line));
        // A chosen block that needs more than its column grows leftward over the writing. With 100
        // columns, x0 = 60 and a widest line of 38, 41 exceeds the 40 available, so it starts at
        // 59 and is 41 wide. The lower limit of 1 keeps column 0 for the border drawn at bx - 1.
        if (!right_half && block.chosen && static_cast<long>(widest) + 3 > cw) {
            bx = std::max(std::min(cols - static_cast<long>(widest) - 3, x0), 1L);
            bw = cols - bx;
        }
        CellStyle look;
        if (pen.palette) {
            look.fg = block.chosen ? pen.palette->ink : pen.palette->faded;
            look.bg =
                block.chosen ? CellColour::rgb(222, 205, 170) : CellColour::rgb(236, 224, 198);
            look.remove = modifier::dim | modifier::italic | modifier::underlined |
                          (block.chosen ? Modifiers{0} : modifier::bold);
        } else {
            look.add = block.chosen ? modifier::reversed | modifier::bold : modifier::reversed;
        }
        for (std::size_t j = 0; j < block.lines.size(); ++j) {
            const long y = block.row + static_cast<long>(j);
            if (bx != x0 || bw != cw) pen.put(bx - 1, y, "│", pen.faded_on_paper());
            const std::string line =
                " " +
                cut_with_ellipsis(block.lines[j], static_cast<std::size_t>(std::max(bw - 2, 0L)));
            pen.put(bx, y, pad_to(line, static_cast<std::size_t>(std::max(bw, 0L))), look, bw);
        }
    }

    // The hint under the choices.
    std::vector<std::string> hint_lines;
    const std::string& hint = *view.snippets_hint;
    const std::size_t hint_room = static_cast<std::size_t>(std::max(cw - 1, 0L));
    // A hint too wide for its column is broken at its separators first, so each item starts on a
    // line of its own, and only then wrapped by words.
    if (chars(hint) > hint_room) {
        std::size_t from = 0;
        while (true) {
            const std::size_t at = hint.find("  ·  ", from);
            const std::string piece = hint.substr(from, at == std::string::npos ? at : at - from);
            for (std::string& line : wrap_words(piece, hint_room, std::nullopt))
                hint_lines.push_back(std::move(line));
            if (at == std::string::npos) break;
            from = at + std::string_view("  ·  ").size();
        }
    } else {
        hint_lines.push_back(hint);
    }
    long y = row;
    for (const std::string& line : hint_lines) {
        if (y > h - 3) break;
        pen.put(x0, y, " " + line, pen.faded_on_paper(), cw);
        ++y;
    }
}

// Draws the card and returns the rectangle it covers, or nothing when the view has no panel.
// `cursor` is written only when the panel has a cursor that falls inside the window, so the
// caller's earlier value can survive the call.
std::optional<CardDrawn> draw_card(const Pen& pen, const View& view, TuiState& state,
                                   std::optional<CellPosition>& cursor) {
    if (!view.panel) return std::nullopt;
    const ViewPanel& panel = *view.panel;
    const long cols = pen.cols();
    const long h = pen.height();
    const long body = h - 2;
    if (view.reader_beside == 1) pen.dim_rows(0, body);

    const bool titled = panel.one_line.has_value();
    std::vector<const ViewLine*> lines;
    if (titled && state.no_animation)
        lines.push_back(&*panel.one_line);
    else
        for (const ViewLine& line : panel.lines) lines.push_back(&line);
    std::size_t widest = 0;
    for (const ViewLine* line : lines) widest = std::max(widest, chars(line->text()));
    const long w = static_cast<long>(widest);
    const long n = static_cast<long>(lines.size());

    long column = 0;
    long row = 0;
    bool tab = false;
    if (panel.centred) {
        column = (cols - w) / 2;
        row = (body - n) / 2;
    } else if (panel.top_left) {
        column = 1;
        row = 1;
    } else {
        row = std::max(body - n, 0L);
        // A titled card can slide out to the right until only its tab shows. The full distance is
        // w + 1: with 100 columns and w = 30 the base is 69, and 31 more puts the card at column
        // 100, just outside.
        const unsigned target = titled && !state.no_animation ? static_cast<unsigned>(w + 1) : 0;
        const long base = cols <= w + 2 ? 0 : cols - w - 1;
        column = std::min(base + static_cast<long>(card_offset(state, target)), cols);
        tab = titled && !state.no_animation;
    }
    column = std::max(column, 0L);
    row = std::max(row, 0L);

    ExcludedRect rect{column, column + w, row, row + n};
    const CellStyle plain = pen.ink_on_paper_without(bdiu);
    if (tab) {
        const std::string title = panel.one_line->text();
        const long t = static_cast<long>(chars(title));
        // The tab is three rows high, level with the foot of the card, and ends just left of it.
        // The rectangle then widens to take in both, up to the window's right edge.
        const long ty = std::max(row + n - 3, 0L);
        const long tx = std::max(column - (t + 1), 0L);
        pen.put(tx, ty, "┌" + repeat("─", t), plain);
        pen.put(tx, ty + 1, "│" + title, plain);
        pen.put(tx, ty + 2, "└" + repeat("─", t), plain);
        rect = {tx, cols, std::min(ty, row), row + n};
    }
    for (long l = 0; l < n; ++l) {
        const long y = row + l;
        pen.put(column, y, std::string(static_cast<std::size_t>(w), ' '), plain);
        long x = column;
        for (const ViewSpan& span : lines[static_cast<std::size_t>(l)]->spans) {
            CellStyle look = pen.ink_on_paper();
            if (span.bold) look.add |= modifier::bold;
            if (span.underline) look.add |= modifier::underlined;
            if (span.italic) look.add |= modifier::italic;
            if (span.highlight) look.add |= modifier::reversed;
            x = pen.put(x, y, span.text, look);
        }
    }

    CardDrawn drawn{rect, false};
    if (panel.cursor) {
        const long c = static_cast<long>(panel.cursor->column);
        const long l = static_cast<long>(panel.cursor->row);
        std::string text;
        if (l < n) text = lines[static_cast<std::size_t>(l)]->text();
        const long k = static_cast<long>(chars(text));
        // The cursor's column counts characters, so the text before it is measured in display
        // columns, and each place past the end of the line adds one. For "abc" and column 5 that
        // is 3 + 2. The result is held to the last column.
        const long x = std::min(
            column +
                static_cast<long>(display_width(first_chars(text, static_cast<std::size_t>(c)))) +
                std::max(c - k, 0L),
            cols - 1);
        const long y = row + l;
        if (x >= 0 && y < h)
            cursor = CellPosition{static_cast<std::uint16_t>(pen.area.x + x),
                                  static_cast<std::uint16_t>(pen.area.y + y)};
        // Set even when the position lay outside the window and `cursor` was left as it was.
        drawn.own_cursor = true;
    }
    return drawn;
}

}  // namespace qw::cells
