// What lies over a screen's View: the accent chooser's line, the quick-paste chooser over the
// snippets bar, the tour's checklist panel placed beside the text, and the Mac key names.
#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/tools/accents.hpp"
#include "qw/tools/scrapbook.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/tour_panel.hpp"

namespace qw {

namespace {

// Bounds the rounds in place_panel, where a new width can keep changing the height.
constexpr std::size_t kPanelRebuilds = 5;
constexpr std::size_t kSnippetLines = 3;

// How deep compose_view_with_overlays is nested: a card's backdrop and a chooser's writing are
// built inside the window's own frame, and only that frame may start a tour.
thread_local std::size_t overlay_depth = 0;

// Ties the depth count to a scope, so early returns and exceptions lower it again. A copy would
// lower it twice for one rise, hence no copying.
struct DepthGuard {
    DepthGuard() { ++overlay_depth; }
    ~DepthGuard() { --overlay_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The writing screen's View, built with the screen set to Writing for the call.
View writing_behind(App& app, std::size_t height) {
    Screen kept = app.screen.clone();
    app.screen = Screen::Writing{};
    View view = app.view(height);
    app.screen = std::move(kept);
    return view;
}

View accent_chooser(App& app, std::size_t height, const Screen::Accents& accents) {
    View view = writing_behind(app, height);
    std::string line;
    std::size_t n = 0;
    for (const std::string& choice : accent_choices(accents.character)) {
        ++n;
        if (n > 1) line += ' ';
        // The index counts from 0 and the numbers shown from 1. Brackets take the place of spaces,
        // so the line keeps its width as the choice moves: index 1 of é and è gives " 1 é  [2 è]".
        line += n - 1 == accents.index ? fmt::format("[{} {}]", n, choice)
                                       : fmt::format(" {} {} ", n, choice);
    }
    std::string letter;
    append_utf8(letter, accents.character);
    view.status_text =
        fmt::format("{}    the number, or ← → and Enter.  Keep {} (Esc)", line, letter);
    // The writing view brings its own status pieces along; without clearing they would stay next
    // to the chooser's line.
    view.status_right.clear();
    view.status_items.clear();
    return view;
}

View quick_paste_chooser(App& app, std::size_t height, const Screen::QuickPaste& chooser) {
    View view = writing_behind(app, height);
    const std::size_t w = app.chars_per_line;
    view.snippets.clear();
    for (std::size_t i : waiting_snippets(app.scrapbook, 0, app.scrapbook.entries.size(),
                                          app.piece_name_and_path())) {
        std::vector<std::string> lines =
            wrap_to_width(app.scrapbook.entries[i].preview(3 * w + 3), w);
        // The ellipsis marks an entry cut to three lines; one that wraps to exactly three stays as
        // it is.
        if (lines.size() > kSnippetLines) {
            lines.resize(kSnippetLines);
            lines.back() += "…";
        }
        std::string text;
        for (const std::string& line : lines) {
            if (!text.empty()) text += '\n';
            text += line;
        }
        view.snippets.push_back(std::move(text));
    }
    // The index is passed on unchanged, so the loop above must add one string for each waiting
    // entry, even an empty one, in the order waiting_snippets gives.
    view.chosen_snippet = chooser.index;
    view.snippets_hint = "Paste (↵)  ·  Remove (Del)  ·  Cancel (Esc)";
    return view;
}

// A panel already in the view is left alone. The menu gets one only under the title "Menu", for a
// tour other than a lesson whose "back" step is still unticked; the outline and the scrapbook get
// one only during a lesson.
bool panel_belongs(const App& app, const View& view) {
    if (!app.tour || view.panel || app.is_home) return false;
    const Tour& tour = *app.tour;
    const Screen& screen = app.screen;
    if (screen.is<Screen::Writing>()) return true;
    if (screen.is<Screen::Menu>())
        return app.menu && app.menu->title == "Menu" && tour.kind != TourKind::Lesson &&
               std::ranges::any_of(tour.items, [](const TourStep& s) { return s.id == "back"; }) &&
               !tour.is_ticked("back");
    if (screen.is<Screen::Outline>() || screen.is<Screen::Scrapbook>())
        return tour.kind == TourKind::Lesson;
    if (screen.is<Screen::Page>()) return app.lock_state.is_open() && tour.turn_lesson_due();
    return false;
}

// With fewer than k rows all of them count; the test also keeps the unsigned subtraction from
// wrapping.
std::size_t widest_of_last(const std::vector<ViewLine>& rows, std::size_t k) {
    const std::size_t from = rows.size() > k ? rows.size() - k : 0;
    return widest_trimmed_row(std::span<const ViewLine>(rows).subspan(from));
}

// The panel's width depends on the rows it stands beside and its height on its width: a few
// rounds settle it, and the widest of all rows decides when they do not.
std::optional<ViewPanel> place_panel(const App& app, const View& view, bool compact) {
    const std::vector<ViewLine>& rows = view.rows;
    std::optional<ViewPanel> panel = tour_checklist_view(app, compact, widest_of_last(rows, 3));
    // The first try measured three rows, so a panel of up to three lines already stands beside
    // measured rows only.
    if (!panel || panel->lines.size() <= 3) return panel;
    for (std::size_t round = 0; round < kPanelRebuilds; ++round) {
        std::optional<ViewPanel> next =
            tour_checklist_view(app, compact, widest_of_last(rows, panel->lines.size()));
        if (!next) return next;
        // A panel no taller than the rows just measured is settled. If 8 rows were measured and
        // the new panel has 10 lines, two of them stand beside unmeasured rows, so the next round
        // measures 10.
        if (next->lines.size() < 2 || next->lines.size() <= panel->lines.size()) return next;
        panel = std::move(next);
    }
    return tour_checklist_view(app, compact, widest_trimmed_row(rows));
}

std::string mac_form(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"Ctrl+", "⌘"},
                                   {"Alt+", "⌥"},
                                   {"Shift+", "⇧"}}) {
        // The search goes on behind the inserted sign, and each name is replaced throughout before
        // the next one is tried: "Ctrl+Shift+L" becomes "⌘⇧L".
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

void mac_form(std::vector<ViewLine>& lines) {
    for (ViewLine& line : lines)
        for (ViewSpan& span : line.spans) span.text = mac_form(std::move(span.text));
}

}  // namespace

// Trailing white space doesn't count, so padded rows don't push the panel aside. No rows give 0.
std::size_t widest_trimmed_row(std::span<const ViewLine> rows) {
    std::size_t widest = 0;
    for (const ViewLine& row : rows) widest = std::max(widest, char_count(trim_end(row.text())));
    return widest;
}

// Shrinks the panel to one line while the cursor is near it. The placement flag carries the last
// decision into the next call, which makes the result depend on the call before.
void collapse_tour_panel(App& app, ViewPanel& panel, const View& view, std::size_t height) {
    if (!app.tour || panel.lines.size() < 2 || !view.cursor ||
        view.cursor->row >= view.rows.size()) {
        if (app.tour) app.tour->placement = false;
        panel.one_line.reset();
        return;
    }
    Tour& tour = *app.tour;
    const auto o = static_cast<std::int64_t>(app.window_columns);
    const auto m = static_cast<std::int64_t>(app.chars_per_line);
    // The text is centred only if the window is at least 12 columns wider than the line: 100
    // columns and a line of 64 give a margin of 18, but 70 columns give 0.
    const std::int64_t margin = o < m + 12 ? 0 : (o - m) / 2;

    const std::string row_text = view.rows[view.cursor->row].text();
    const std::size_t chars = char_count(row_text);
    // The cursor counts characters while the screen counts cells, and wide characters take two.
    // The part within the row is therefore measured by display width, and each column past its end
    // adds one cell.
    const std::size_t before = std::min(view.cursor->column, chars);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < before; ++i) bytes = next_char_boundary(row_text, bytes);
    const std::int64_t column =
        margin +
        static_cast<std::int64_t>(display_width(std::string_view(row_text).substr(0, bytes))) +
        static_cast<std::int64_t>(view.cursor->column - before);

    std::int64_t widest = 0;
    for (const ViewLine& line : panel.lines)
        widest = std::max(widest, static_cast<std::int64_t>(char_count(line.text())));
    // One column stays free at the right edge: in 100 columns a panel 30 wide starts at 69 and
    // ends at 98.
    const std::int64_t left = widest + 2 >= o ? 0 : o - widest - 1;
    const std::int64_t c = tour.placement ? 1 : 0;
    // A collapsed panel keeps a wider zone, so it doesn't flicker when the cursor moves at the
    // border. With left at 69 it collapses from column 67, but to the left it opens again only at
    // 63.
    const std::int64_t keep_clear = 3 * c + 2;

    bool collapsed = false;
    if (column >= left - keep_clear && column < left + widest + keep_clear) {
        const auto n = static_cast<std::int64_t>(panel.lines.size());
        const std::int64_t top = std::max(static_cast<std::int64_t>(height) - n, std::int64_t{0});
        const auto row = static_cast<std::int64_t>(view.cursor->row);
        // The panel sits at the bottom: height 30 and 8 lines put its top at row 22. Rows 21 to 30
        // collapse it, and rows 20 to 31 keep it collapsed.
        collapsed = row >= std::max(top - c - 1, std::int64_t{0}) && row < top + n + c + 1;
    }
    tour.placement = collapsed;
    if (collapsed) {
        // The full lines stay in the panel; one_line being set is what marks it as collapsed.
        panel.one_line = tour_indicator(tour);
    } else {
        panel.one_line.reset();
    }
}

void apply_mac_key_names(View& view) {
    mac_form(view.rows);
    mac_form(view.beside_rows);
    mac_form(view.menu_column);
    if (view.panel) {
        mac_form(view.panel->lines);
        if (view.panel->one_line)
            for (ViewSpan& span : view.panel->one_line->spans)
                span.text = mac_form(std::move(span.text));
    }
    view.status_text = mac_form(std::move(view.status_text));
    view.status_right = mac_form(std::move(view.status_right));
    for (StatusItem& item : view.status_items)
        for (auto& variant : item.variants) variant.second = mac_form(std::move(variant.second));
    for (SideEntry& entry : view.side_entries) {
        entry.key = mac_form(std::move(entry.key));
        entry.text = mac_form(std::move(entry.text));
    }
    if (view.snippets_hint) view.snippets_hint = mac_form(std::move(*view.snippets_hint));
}

View compose_view_with_overlays(App& app, std::size_t height) {
    const DepthGuard guard;
    if (const Screen::Accents* accents = app.screen.get<Screen::Accents>())
        return accent_chooser(app, height, *accents);
    if (const Screen::QuickPaste* chooser = app.screen.get<Screen::QuickPaste>())
        return quick_paste_chooser(app, height, *chooser);

    // This comes before the view is built and panel_belongs is asked, so a tour started here can
    // show its panel in the same frame.
    if (overlay_depth == 1) app.start_tour_by_itself();
    View view = compose_view(app, height);
    if (panel_belongs(app, view)) {
        const bool compact = !view.side_entries.empty();
        std::optional<ViewPanel> panel = place_panel(app, view, compact);
        // A compact panel, used when the view has side entries, is never collapsed, nor is one
        // outside the writing screen.
        if (panel && app.screen.is<Screen::Writing>() && !compact)
            collapse_tour_panel(app, *panel, view, height);
        view.panel = std::move(panel);
    }
    // Comes last so that the panel's lines and its one-line form are renamed too.
    if (app.mac_keys) apply_mac_key_names(view);
    return view;
}

}  // namespace qw
