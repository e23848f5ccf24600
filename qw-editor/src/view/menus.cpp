// A menu as a full screen, and the label conventions the menu columns share.
#include "qw/view/menus.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/commands/menu.hpp"
#include "qw/edit/build_stamp.hpp"
#include "qw/edit/running_version.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/unicode.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace {

constexpr std::string_view kSubmenuMark = " \u203A";  // " ›"
constexpr std::string_view kValueOpen = "\u2039";     // "‹"
constexpr std::size_t kHelpColumns = 62;
// Equals the two blanks of indent plus kHelpColumns, so the rule is at least as long as the widest
// wrapped help line.
constexpr std::size_t kNarrowestRule = 64;

// Folds only A to Z and compares all other bytes as they are, so accented letters must match
// exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The text filled out with blanks on its right to `chars` characters; a longer one stays whole.
std::string fill_to(std::string text, std::size_t chars) {
    const std::size_t have = char_count(text);
    if (have < chars) text.append(chars - have, ' ');
    return text;
}

// The count is of pieces, not bytes: the rule's "─" takes three bytes, so a string filled with a
// single char couldn't make it.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

ViewLine block(std::string text, SpanStyle style = {}) {
    return ViewLine::of(std::move(text), RowKind::Block, style);
}

// A fresh paste takes precedence over the menu's own hint. The views point at literals and stay
// valid after the call; an empty one makes menu_view leave out the hint and the blank row above
// it.
std::string_view hint_for(const App& app, const Menu& menu) {
    if (app.just_pasted)
        return "Paste that instead (↑ ↓, then ↵)  \u00B7  Keep the one pasted (Esc)";
    if (menu.title == "Release notes")
        return "Choose (↑ ↓)  \u00B7  Open (↵ or →)  \u00B7  Fold up (←)  \u00B7  Back (Esc)";
    return {};
}

}  // namespace

// Tries three forms in order: a value in "‹" within the label, a submenu mark at its end, then a
// plain label. "Size: ‹12›" gives "Size" and "‹12›"; "Fonts ›" with the value "Serif" gives
// "Fonts" and "Serif ›". Where both are set, the entry's value is preferred to its keys.
MenuLabel split_menu_label(const MenuEntry& entry) {
    const std::string_view label = entry.label;
    MenuLabel out;
    // A "‹" at the very start is no split point, since the left part would be empty.
    if (const std::size_t at = label.find(kValueOpen); at != std::string_view::npos && at > 0) {
        std::string_view left = trim_end(label.substr(0, at));
        while (left.ends_with(':')) left.remove_suffix(1);
        out.left = std::string(left);
        out.right = std::string(trim_start(label.substr(at)));
        return out;
    }
    if (label.ends_with(kSubmenuMark)) {
        out.left = std::string(label.substr(0, label.size() - kSubmenuMark.size()));
        out.opens_submenu = true;
        if (!entry.value.empty())
            out.right = entry.value + std::string(kSubmenuMark);
        else if (!entry.keys.empty())
            out.right = entry.keys + std::string(kSubmenuMark);
        else
            out.right = "\u203A";
        return out;
    }
    out.left = entry.label;
    out.right = !entry.value.empty() ? entry.value : entry.keys;
    return out;
}

// Labels without a right text don't count, so one long plain label can't push the values of the
// others away. start is the least result.
std::size_t widest_left_label(std::span<const MenuEntry> entries, std::size_t start) {
    std::size_t widest = start;
    for (const MenuEntry& entry : entries) {
        const MenuLabel label = split_menu_label(entry);
        if (!label.right.empty()) widest = std::max(widest, char_count(label.left));
    }
    return widest;
}

std::size_t widest_row(std::span<const ViewLine> rows, std::size_t start) {
    std::size_t widest = start;
    for (const ViewLine& row : rows) widest = std::max(widest, char_count(row.text()));
    return widest;
}

// Blank means that no span holds text, so a row of spaces stays and a row without spans goes. Row
// indexes kept by the caller are out of date afterwards.
void drop_blank_rows(std::vector<ViewLine>& rows) {
    std::erase_if(rows, [](const ViewLine& row) {
        return std::all_of(row.spans.begin(), row.spans.end(),
                           [](const ViewSpan& span) { return span.text.empty(); });
    });
}

// A status set on the app hides the menu's own line. On the home screen the main menu offers no
// Esc, as it does elsewhere.
std::string status_text(const App& app, const Menu& menu) {
    if (app.status) return *app.status;
    if (menu.title == "Menu") {
        if (app.is_home) return "Menu";
        return fmt::format("Menu  \u00B7  Put away (Esc)  \u00B7  Shortcuts ({})",
                           desktop_mode() ? "Ctrl+H" : "Ctrl+?");
    }
    return fmt::format("{}  \u00B7  Back (Esc)", menu.title);
}

std::string status_right(const Menu& menu) {
    if (menu.title == "Settings") return "Quenwick is made by the Quenwick project, 2026";
    if (menu.title == "Menu") {
        if (const std::optional<std::string_view> running = running_version())
            return fmt::format("Quenwick {}", *running);
        // Keeps the stamp up to its first dot. Without a dot, find gives npos and substr returns
        // the whole stamp.
        const std::string_view stamp = BUILD_STAMP;
        return std::string(stamp.substr(0, stamp.find(" \u00B7 ")));
    }
    return {};
}

// Lays out the list and the footer in full, then scrolls the list into the rows the footer leaves.
// The view has exactly height rows. selected may lie past the entries: then no row is marked and
// no help is shown.
View menu_view(const App& app, const Menu& menu, std::size_t height) {
    const std::span<const MenuEntry> entries = menu.entries;
    const bool chosen_exists = menu.selected < entries.size();

    // The list part.
    std::vector<ViewLine> list;
    std::size_t chosen_row = 0;
    if (entries.empty()) {
        list.push_back(block(menu.empty_text));
    } else {
        // Measured over all entries, so every right text starts in the same place: with "Font" and
        // "Page width" w is 10, and the values follow 2 + 10 + 3 = 15 characters.
        const std::size_t w = widest_left_label(entries, 0);
        std::string_view section;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const MenuEntry& entry = entries[i];
            if (entry.section != section) {
                if (!list.empty()) list.push_back(block(""));
                if (!entry.section.empty() && !equal_ignoring_ascii_case(entry.section, menu.title))
                    list.push_back(block("  " + to_upper(entry.section)));
                section = entry.section;
            }
            const bool chosen = i == menu.selected;
            const MenuLabel label = split_menu_label(entry);
            std::string row = chosen ? "\u25B8 " : "  ";
            if (!label.right.empty())
                row += fill_to(label.left, w) + "   " + label.right;
            else
                row += label.left;
            if (chosen) chosen_row = list.size();
            list.push_back(
                block(std::move(row), chosen ? SpanStyle::bolded() : SpanStyle::plain()));
            if (!entry.detail.empty())
                list.push_back(ViewLine::of("    " + entry.detail, RowKind::Quiet));
        }
    }

    // The footer: the rule, the chosen entry's help and the hint.
    std::vector<ViewLine> footer;
    // widest_row returns at least 64 here, so the - 2 for the rule's indent can't wrap below zero.
    const std::size_t rule = entries.empty() ? kHelpColumns : widest_row(list, kNarrowestRule) - 2;
    footer.push_back(block("  " + repeat("\u2500", rule)));
    if (chosen_exists && !entries[menu.selected].help.empty()) {
        const std::string_view help = entries[menu.selected].help;
        std::size_t from = 0;
        while (true) {
            const std::size_t end = help.find('\n', from);
            const std::string_view piece = help.substr(
                from, end == std::string_view::npos ? std::string_view::npos : end - from);
            // wrap_to_width gives no line for an empty piece, so a blank line in the help needs
            // its own row.
            if (piece.empty())
                footer.push_back(block(""));
            else
                for (std::string& line : wrap_to_width(piece, kHelpColumns))
                    footer.push_back(block("  " + line));
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
    }
    if (const std::string_view hint = hint_for(app, menu); !hint.empty()) {
        footer.push_back(block(""));
        footer.push_back(block("  " + std::string(hint)));
    }

    // Fitting the list: blank separators go first, then it scrolls so the chosen row stays above
    // the last list row.
    const std::size_t f = footer.size();
    // The 2 is the title and the blank row under it: height 24 with a footer of 5 leaves 17 rows.
    // Below 4 the room is set to 3, even if the rows then overrun the height.
    std::size_t room = height > f + 2 ? height - f - 2 : 0;
    if (room < 4) room = 3;
    if (list.size() > room) {
        std::size_t blanks_before = 0;
        for (std::size_t r = 0; r < chosen_row && r < list.size(); ++r)
            if (std::all_of(list[r].spans.begin(), list[r].spans.end(),
                            [](const ViewSpan& span) { return span.text.empty(); }))
                ++blanks_before;
        // The blanks above the chosen row had to be counted before this call, because chosen_row
        // must move up with the rows: row 12 with two blanks above it becomes row 10.
        drop_blank_rows(list);
        chosen_row -= blanks_before;
    }
    const std::size_t rows = list.size();
    const auto less = [](std::size_t a, std::size_t b) { return a > b ? a - b : 0; };
    // With 30 rows, room 17 and the chosen row 20, this is the smaller of 13 and 5. Rows 5 to 20
    // show, and the seventeenth place goes to the "more" row.
    const std::size_t first = std::min(less(rows, room), less(chosen_row + 2, room));

    View view;
    view.width = app.chars_per_line;
    view.rows.push_back(block("  " + menu.title, SpanStyle::bolded()));
    view.rows.push_back(block(""));
    if (first + room < rows) {
        for (std::size_t r = first; r + 1 < first + room; ++r) view.rows.push_back(list[r]);
        // The + 1 counts the list row whose place this one takes: 30 - 5 - 17 + 1 = 9, which are
        // rows 21 to 29.
        view.rows.push_back(
            ViewLine::of(fmt::format("  ↓ {} more", rows - first - room + 1), RowKind::Quiet));
    } else {
        for (std::size_t r = first; r < rows; ++r) view.rows.push_back(list[r]);
    }
    while (view.rows.size() + f < height) view.rows.push_back(ViewLine::of("", RowKind::Quiet));
    for (ViewLine& row : footer) view.rows.push_back(std::move(row));
    // The padding above has already filled a short view, so this only cuts. At height 6 with a
    // footer of 4 and a longer list, 2 + 3 + 4 = 9 rows lose the last three of the footer.
    view.rows.resize(height);
    view.status_text = status_text(app, menu);
    view.status_right = status_right(menu);
    return view;
}

}  // namespace qw
