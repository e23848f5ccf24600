// The tour's checklist panel: a box of "[ ]" and "[✓]" items with the next step's help, sized to
// the columns left beside the text, and its one-line form when no box fits.
#include "qw/view/tour_panel.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/commands/tour.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/tools/scrapbook.hpp"
#include "qw/unicode.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace {

// Draws the tour's checklist as a bordered box, a one-line indicator or nothing, depending on the
// columns left beside the text. tour_checklist_view works out the free width, then picks the
// content by screen first and by the tour's kind and progress second. The row helpers share one
// inner width w, and each bordered row is w + 4 columns wide, so they must all be given the same
// w. Key names are swapped before wrapping, so lines are measured on the text that is shown.
constexpr std::string_view kPlaceholder = "\xEE\x80\x80";  // U+E000, a blank that must not break
constexpr std::size_t kWidestBox = 48;
constexpr std::size_t kBoxThreshold = 35;
constexpr std::size_t kBesideBookThreshold = 18;
// Used when the free columns are unknown; less the 5 taken off later it gives 48, the widest box.
constexpr std::size_t kBesideBookUnknown = 53;
constexpr std::string_view kTourTitle = "Things to try as you write";
constexpr std::string_view kPutAway = "Put it away (in the menu, under Help)";

// Counts characters, not bytes: "[✓]" is 5 bytes but 3 columns. Text already at or past w comes
// back whole.
std::string padded(std::string_view text, std::size_t w) {
    std::string out(text);
    const std::size_t n = char_count(text);
    if (n < w) out.append(w - n, ' ');
    return out;
}

// Counts over the tour's own items, so the first number in "3 of 9" cannot exceed the second.
std::size_t ticked_count(const Tour& tour) {
    return static_cast<std::size_t>(
        std::ranges::count_if(tour.items, [&](const TourStep& s) { return tour.is_ticked(s.id); }));
}

std::string progress(const Tour& tour) {
    return fmt::format("{} of {}", ticked_count(tour), tour.items.size());
}

void append(std::vector<ViewLine>& to, std::vector<ViewLine> rows) {
    for (ViewLine& row : rows) to.push_back(std::move(row));
}

// The tour's items with these ids, in the tour's order.
std::vector<const TourStep*> items_named(const Tour& tour,
                                         std::initializer_list<std::string_view> ids) {
    // The pointers lead into tour.items and hold only while that vector is unchanged. Ids the tour
    // lacks are skipped, so the result may be empty.
    std::vector<const TourStep*> out;
    for (const TourStep& s : tour.items)
        if (std::ranges::find(ids, s.id) != ids.end()) out.push_back(&s);
    return out;
}

bool on_plain_page(const App& app) {
    return app.lock_state.is_open() && app.screen.is<Screen::Page>();
}

// True only between two steps of an unfinished letter tour, with "preview" ticked and "post" not
// yet, while the writing screen is up.
bool in_letter_preview(const App& app) {
    if (!app.letter_app || app.letter_app->letter_preview_state == 1) return false;
    if (!app.screen.is<Screen::Writing>() || !app.tour) return false;
    const Tour& t = *app.tour;
    return t.kind == TourKind::Letter && !t.finished_at && t.is_ticked("preview") &&
           !t.is_ticked("post");
}

std::size_t snippets_waiting(const App& app) {
    return waiting_snippets(app.scrapbook, 0, app.scrapbook.entries.size(),
                            app.piece_name_and_path())
        .size();
}

// The columns from the window's left edge to the panel's left edge, beside the text column.
std::int64_t panel_left_edge(const App& app, std::size_t beside) {
    // Signed, because a window narrower than the text makes o - m negative.
    const auto m = static_cast<std::int64_t>(app.chars_per_line);
    const auto o = static_cast<std::int64_t>(app.window_columns);
    // The text column's left margin: none unless the window has at least 12 columns to spare,
    // otherwise half the spare width.
    std::int64_t t = o < m + 12 ? 0 : (o - m) / 2;
    // With the menu open the text may shift right to make room, but no further than o - m. For 100
    // columns and 72 of text, the margin of 14 becomes min(44, 28) = 28.
    if (app.screen.is<Screen::Menu>() && o >= 30)
        t = std::max((o - m) / 2, std::min(std::min<std::int64_t>(o - 2, 40) + 4, o - m));
    // Allows a twelfth of the text width beyond the text, or `beside` if that is larger. With 160
    // columns, 64 of text and a small `beside`, the edge is 48 + 69 + 1 = 118.
    return t + std::max(m + m / 12, static_cast<std::int64_t>(beside)) + 1;
}

}  // namespace

// Makes one swap or the other, never both: desktop mode leaves Ctrl+Enter as written, and the
// other mode leaves Ctrl+? as written.
std::string desktop_key_text(std::string_view text) {
    if (desktop_mode()) return replace_all(text, "Ctrl+?", "Ctrl+H");
    return replace_all(text, "Ctrl+Enter", "Alt+N");
}

// Replaces spaces inside round brackets with the placeholder so wrapping does not split there.
// Depth handles nested brackets; a stray ")" is ignored, and an unclosed "(" protects the rest of
// the text. Going byte by byte works because these ASCII characters never occur inside a
// multi-byte UTF-8 character.
std::string protect_bracketed_spaces(std::string_view text) {
    std::string out;
    std::size_t depth = 0;
    for (char c : text) {
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (c == ' ' && depth > 0) {
            out += kPlaceholder;
            continue;
        }
        out += c;
    }
    return out;
}

std::vector<std::string> wrap_keeping_brackets(std::string_view text, std::size_t width) {
    std::vector<std::string> lines = wrap_to_width(protect_bracketed_spaces(text), width);
    // Turned back after wrapping, one space for each placeholder, so the text handed in must not
    // contain U+E000 itself.
    for (std::string& line : lines) line = replace_all(line, kPlaceholder, " ");
    return lines;
}

ViewLine panel_border_row(std::size_t w, std::string_view left, std::string_view right) {
    std::string text(left);
    for (std::size_t i = 0; i < w + 2; ++i) text += "─";
    text += right;
    return ViewLine::of(std::move(text), RowKind::Block);
}

ViewLine panel_row(std::size_t w, std::string_view text, SpanStyle style) {
    return ViewLine({ViewSpan("│ "), ViewSpan(padded(text, w), style), ViewSpan(" │")},
                    RowKind::Block);
}

// Puts `right` flush with the right edge of the first row and wraps the title in what remains. For
// w = 48 and "3 of 9", the title has 48 - 6 - 1 = 41 columns; "Things to try as you write" takes
// 26, so 16 blanks go between them.
std::vector<ViewLine> panel_title_rows(std::size_t w, std::string_view title,
                                       std::string_view right) {
    const std::size_t right_chars = char_count(right);
    const std::size_t room = right.empty() ? w : (w > right_chars + 1 ? w - right_chars - 1 : 0);
    std::vector<std::string> lines = wrap_to_width(title, room);
    // An empty title still needs a first row to carry `right`.
    if (lines.empty()) lines.emplace_back();
    std::vector<ViewLine> rows;
    std::string first = lines.front();
    const std::size_t used = char_count(first) + right_chars;
    if (used < w) first.append(w - used, ' ');
    first += right;
    rows.push_back(panel_row(w, first, SpanStyle::bolded()));
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows.push_back(panel_row(w, lines[i], SpanStyle::bolded()));
    return rows;
}

std::vector<ViewLine> panel_text_rows(std::size_t w, std::string_view text, std::size_t indent) {
    std::vector<ViewLine> rows;
    const std::string lead(indent, ' ');
    // The indent comes out of the wrapping width, so the lead and the line together stay within w.
    for (const std::string& line : wrap_to_width(text, w > indent ? w - indent : 0))
        rows.push_back(panel_row(w, lead + line));
    return rows;
}

std::vector<ViewLine> tour_item_rows(std::size_t w, const Tour& tour, const TourStep& step,
                                     bool show_help) {
    const std::string_view mark = tour.is_ticked(step.id) ? "[✓]" : "[ ]";
    std::vector<ViewLine> rows;
    const std::vector<std::string> lines =
        wrap_keeping_brackets(desktop_key_text(step.title), w > 4 ? w - 4 : 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        rows.push_back(panel_row(
            w, i == 0 ? fmt::format("{} {}", mark, lines[i]) : fmt::format("   {}", lines[i])));
    // A step without a title still shows its mark.
    if (lines.empty()) rows.push_back(panel_row(w, mark));
    if (show_help) append(rows, panel_text_rows(w, desktop_key_text(step.help), 4));
    return rows;
}

ViewLine tour_indicator(const Tour& tour) {
    if (tour.kind == TourKind::Lesson && !tour.items.empty()) {
        std::string_view title = tour.items.front().title;
        // Drops a bracketed key from the title: "Turn it (F2)" becomes "Turn it". When there is no
        // " (", find returns npos and the whole title is kept.
        title = title.substr(0, title.find(" ("));
        return ViewLine::of(fmt::format(" Tour · {} ", title), RowKind::Block);
    }
    return ViewLine::of(fmt::format(" Tour · {} ", progress(tour)), RowKind::Block);
}

// Returns nothing when there is no tour, when help is beside the text, or when even the one-line
// form does not fit. The compact form goes into lines, while the form chosen for lack of room goes
// into one_line.
std::optional<ViewPanel> tour_checklist_view(const App& app, bool compact, std::size_t beside) {
    if (!app.tour || app.help_beside) return std::nullopt;
    const Tour& tour = *app.tour;
    ViewPanel panel;
    if (compact) {
        panel.lines.push_back(tour_indicator(tour));
        return panel;
    }
    const bool page = on_plain_page(app);
    const bool letter = in_letter_preview(app);
    const bool special = page || letter;

    std::int64_t h = 0;
    std::size_t threshold = kBoxThreshold;
    if (special) {
        h = app.page_free_columns ? static_cast<std::int64_t>(*app.page_free_columns) - 1
                                  : static_cast<std::int64_t>(kBesideBookUnknown);
        threshold = kBesideBookThreshold;
    } else {
        h = std::max<std::int64_t>(
            static_cast<std::int64_t>(app.window_columns) - panel_left_edge(app, beside), 0);
    }
    // A box is w + 4 columns wide, so taking 5 leaves one column over. With 42 free columns w is
    // 37, enough for a box; with 39 it would be 34, under the threshold of 35.
    const std::int64_t inner = std::max<std::int64_t>(h - 5, 0);
    // The clamp to zero above must come before this cast, or a negative width would become an
    // enormous one.
    const std::size_t w = std::min(static_cast<std::size_t>(inner), kWidestBox);
    if (h - 5 < static_cast<std::int64_t>(threshold)) {
        ViewLine indicator = tour_indicator(tour);
        const auto n = static_cast<std::int64_t>(char_count(indicator.text()));
        // The line must leave a column free, except on the page, where it may fill h exactly: "
        // Tour · 3 of 9 " has 15 characters and needs h of 16, or 15 on the page.
        if (n >= (page ? h + 1 : h)) return std::nullopt;
        panel.one_line = std::move(indicator);
        return panel;
    }

    std::vector<ViewLine>& rows = panel.lines;
    rows.push_back(panel_border_row(w, "┌", "┐"));
    const std::string count = progress(tour);
    // The order of these branches matters: screens are tested before the tour's kind, so an open
    // menu shows its own steps even during a lesson.
    if (letter) {
        append(rows, panel_title_rows(w, kTourTitle, count));
        for (const TourStep* s : items_named(tour, {"post", "preview"}))
            append(rows, tour_item_rows(w, tour, *s, !tour.is_ticked(s->id)));
        append(rows, panel_text_rows(w, "Back to writing (Esc)", 0));
    } else if (page) {
        // Beside the page a box may be as narrow as 18, so below 35 the title, the steps and the
        // last line all take shorter forms.
        const bool roomy = w >= 35;
        append(rows, panel_title_rows(w, roomy ? kTourTitle : "Tour", count));
        const auto steps =
            roomy ? items_named(tour, {"printed", "turn"}) : items_named(tour, {"turn"});
        for (const TourStep* s : steps)
            append(rows, tour_item_rows(w, tour, *s, !tour.is_ticked(s->id)));
        append(rows, panel_text_rows(w, roomy ? "Back to the writing (Esc)" : "Back (Esc)", 0));
    } else if (app.screen.is<Screen::Menu>()) {
        append(rows, panel_title_rows(w, kTourTitle, count));
        for (const TourStep* s : items_named(tour, {"menu", "back"})) {
            // The menu step keeps its help even once ticked, and the line about notes goes
            // straight under it.
            const bool menu_step = s->id == "menu";
            append(rows, tour_item_rows(w, tour, *s, menu_step || !tour.is_ticked(s->id)));
            if (menu_step)
                append(rows, panel_text_rows(w,
                                             desktop_key_text("A note to us: Ctrl+Shift+F from "
                                                              "your writing, so the picture shows "
                                                              "your page."),
                                             4));
        }
    } else if (tour.kind == TourKind::Lesson) {
        // A lesson shows only its first item. The "paste" lesson is titled with the number of
        // waiting snippets, others with their reason, and an empty tour gets a blank title.
        const TourStep* s = tour.items.empty() ? nullptr : &tour.items.front();
        const std::string title = s && s->id == "paste"
                                      ? snippets_waiting_text(snippets_waiting(app))
                                  : s ? std::string(s->reason)
                                      : std::string();
        append(rows, panel_title_rows(w, title, ""));
        if (s) append(rows, tour_item_rows(w, tour, *s, true));
        append(rows, panel_text_rows(w, kPutAway, 0));
    } else if (tour.finished_at && !tour.next_item()) {
        append(rows, panel_title_rows(w, "That's everything.", count));
        append(rows, panel_text_rows(
                         w, "The tour is in the menu, under Help, whenever you want it again.", 0));
    } else {
        append(rows,
               panel_title_rows(
                   w, tour.kind == TourKind::NewInVersion ? "New in this version" : kTourTitle,
                   count));
        // Matched by id, so only the next step opens its help and the list stays short; with no
        // next step, none does.
        const std::optional<TourStep> next = tour.next_item();
        for (const TourStep& s : tour.items)
            append(rows, tour_item_rows(w, tour, s, next && next->id == s.id));
        append(rows, panel_text_rows(w, kPutAway, 0));
    }
    rows.push_back(panel_border_row(w, "└", "┘"));
    return panel;
}

}  // namespace qw
