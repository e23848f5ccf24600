// The columns of the main menu's cascade, Your writing among them.
#include "qw/view/menu_columns.hpp"

#include <algorithm>
#include <chrono>

#include "qw/app.hpp"
#include "qw/commands/menu.hpp"
#include "qw/edit/clock.hpp"
#include "qw/storage/folders.hpp"
#include "qw/unicode.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/menus.hpp"

namespace qw {

namespace {

// A row is 39 cells: the marker, a blank, the label and its right text in 36, a blank.
constexpr std::size_t kLabelCells = 36;
// Detail rows are indented by four blanks and label rows by two, so 4 + 34 and 2 + 36 both end at
// cell 38.
constexpr std::size_t kDetailColumns = 34;
constexpr std::size_t kHintColumns = 36;
constexpr std::size_t kFooterKept = 5;
constexpr std::size_t kFewestEntryRows = 4;
// A throw-away waits for its second Delete while fewer than 5 whole seconds have passed.
constexpr std::chrono::seconds kThrowWaits{4};
constexpr std::string_view kSubmenuMark = " \u203A";
// The two blanks on each side of the dot let wrap_hint cut this into its two parts. Joined they
// would take 15 + 3 + 19 = 37 characters, one more than kHintColumns, so they come out on two
// lines.
constexpr std::string_view kRenameHint = "Rename (Ctrl+R)  \u00B7  Throw away (Delete)";

// Stops at 0: row counts are unsigned, and a plain a - b with the larger b would wrap round to a
// huge number.
std::size_t less(std::size_t a, std::size_t b) {
    return a > b ? a - b : 0;
}

ViewLine row_of(std::string text, RowKind kind = RowKind::Block, SpanStyle style = {}) {
    return ViewLine::of(std::move(text), kind, style);
}

// Pads by characters, not bytes, so a label with multi-byte characters gets the right number of
// blanks; a longer text comes back unchanged.
std::string fill_to(std::string text, std::size_t chars) {
    const std::size_t have = char_count(text);
    if (have < chars) text.append(chars - have, ' ');
    return text;
}

// The parts packed into lines joined by " · " while they fit; a part wider than a line is
// word-wrapped, its last piece left open for the parts after it.
std::vector<std::string> pack_parts(const std::vector<std::string_view>& parts, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view part : parts) {
        // The 3 is the width of " · ". At width 36, parts of 20 and 13 share a line, as 20 + 13 +
        // 3 = 36, while parts of 20 and 14 don't.
        if (!line.empty() && display_width(line) + display_width(part) + 3 <= width) {
            line += " \u00B7 ";
            line += part;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        // A moved-from string has no promised content, and line must be truly empty if the
        // wrapping below yields no pieces.
        line.clear();
        if (display_width(part) > width) {
            std::vector<std::string> pieces = wrap_to_width(part, width);
            if (!pieces.empty()) {
                line = std::move(pieces.back());
                pieces.pop_back();
            }
            for (std::string& piece : pieces) lines.push_back(std::move(piece));
        } else {
            line = std::string(part);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// The parts are views into text, which must outlive them. There is at least one, the whole text
// when the separator isn't found. The separator must not be empty, or the loop would never
// advance.
std::vector<std::string_view> cut_at(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

// The entry of Your writing whose piece waits for a second Delete, while it still waits.
std::optional<std::size_t> pending_entry(const App& app, const Menu& menu) {
    if (menu.title != "Your writing" || !app.pending_throw) return std::nullopt;
    // A wait below zero counts as still waiting. Otherwise the cast drops the fraction: 4.9
    // seconds become 4 and the question stays, 5.0 become 5 and it goes.
    const auto waited = monotonic_now() - app.pending_throw->at;
    if (waited >= std::chrono::steady_clock::duration::zero() &&
        std::chrono::duration_cast<std::chrono::seconds>(waited) > kThrowWaits)
        return std::nullopt;
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        // Only entries that open a file can match. The command's index is checked against
        // list_paths before it is used.
        const Command& c = menu.entries[i].command;
        if (c.tag == Command::Tag::OpenFile && c.index < app.list_paths.size() &&
            paths_equal(app.list_paths[c.index], app.pending_throw->piece))
            return i;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> wrap_dot_list(std::string_view text, std::size_t width) {
    return pack_parts(cut_at(text, " \u00B7 "), width);
}

// A dot with two blanks on each side marks a list of hints, broken between hints where it can be;
// help without one wraps by words. Packed lines carry the narrower dot, 3 wide instead of 5.
std::vector<std::string> wrap_hint(std::string_view text, std::size_t width) {
    constexpr std::string_view wide = "  \u00B7  ";
    if (text.find(wide) == std::string_view::npos) return wrap_to_width(text, width);
    return pack_parts(cut_at(text, wide), width);
}

// Builds all entry rows and the whole footer first, then picks what fits. Without a title, labels
// lose everything from a colon on and the top row is blank. chosen_first and chosen_last hold the
// chosen entry's span of rows for the scrolling at the end. The column may come out shorter than
// height, never longer.
std::vector<ViewLine> pieces_list_view(const App& app, const Menu& menu, std::size_t height,
                                       std::optional<std::string_view> title) {
    std::vector<ViewLine> entry_rows;
    std::size_t chosen_first = 0;
    std::size_t chosen_last = 0;
    const std::optional<std::size_t> pending = pending_entry(app, menu);
    const std::string lower_title = title ? to_lower(*title) : std::string();

    if (menu.entries.empty()) {
        for (std::string& line : wrap_to_width(menu.empty_text, kLabelCells))
            entry_rows.push_back(row_of("  " + line));
    }
    std::string_view section;
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        const MenuEntry& entry = menu.entries[i];
        const bool chosen = i == menu.selected;
        // A heading comes whenever the section differs from the entry before, so entries of one
        // section must stand together or its heading appears twice.
        if (entry.section != section) {
            const bool at_top = entry_rows.empty();
            if (!at_top) entry_rows.push_back(row_of(""));
            const bool repeats_title =
                title && at_top && lower_title.starts_with(to_lower(entry.section));
            if (!entry.section.empty() && !repeats_title)
                entry_rows.push_back(row_of("  " + to_upper(entry.section)));
            section = entry.section;
        }

        MenuLabel label = split_menu_label(entry);
        // split_menu_label takes off at most one mark, and none from a label with a "‹" value, so
        // marks still at the end go here.
        while (label.left.ends_with(kSubmenuMark))
            label.left.resize(label.left.size() - kSubmenuMark.size());
        if (!title) {
            if (const std::size_t colon = label.left.find(':'); colon != std::string::npos)
                label.left.resize(colon);
            label.left = std::string(trim_end(label.left));
        }
        // Replaces the right text from split_menu_label: keys stand here without the mark, while a
        // value keeps it.
        if (label.opens_submenu) {
            if (!entry.value.empty())
                label.right = entry.value + std::string(kSubmenuMark);
            else if (entry.keys.empty())
                label.right = "\u203A";
            else
                label.right = entry.keys;
        }

        // A right text that fills the 36 cells leaves the label one cell; the painter clips.
        const std::size_t right_chars = char_count(label.right);
        const std::size_t w = right_chars < kLabelCells ? kLabelCells - right_chars : 1;
        const std::vector<std::string> lines = wrap_to_width(label.left, w);
        // A disabled entry is quiet and not bold even when chosen; only the marker shows the
        // choice.
        const RowKind kind = entry.disabled ? RowKind::Quiet : RowKind::Block;
        const SpanStyle style =
            !entry.disabled && chosen ? SpanStyle::bolded() : SpanStyle::plain();

        if (chosen) chosen_first = entry_rows.size();
        std::string first = chosen ? "\u25B8 " : "  ";
        first += fill_to(lines.empty() ? std::string() : lines.front(), w);
        first += " ";
        first += label.right;
        entry_rows.push_back(row_of(std::move(first), kind, style));
        for (std::size_t l = 1; l < lines.size(); ++l)
            entry_rows.push_back(row_of("  " + lines[l], kind, style));

        // An empty pending equals no index. The question takes the place of the detail rows.
        if (pending == i) {
            ViewLine question;
            question.kind = RowKind::Block;
            question.spans.emplace_back("    ");
            question.spans.emplace_back("Throw away?", SpanStyle::bolded(), 1);
            question.spans.emplace_back(" Yes (Delete) \u00B7 No (Esc)", SpanStyle::bolded());
            entry_rows.push_back(std::move(question));
        } else if (!entry.detail.empty()) {
            for (std::string& line : wrap_dot_list(entry.detail, kDetailColumns))
                entry_rows.push_back(row_of("    " + line, RowKind::Quiet));
        }
        // Detail and question rows belong to the span too, so scrolling brings them into view with
        // their label where the room allows.
        if (chosen) chosen_last = entry_rows.size() - 1;
    }

    std::vector<ViewLine> footer;
    footer.push_back(row_of(""));
    std::string rule = "  ";
    for (std::size_t i = 0; i < kLabelCells; ++i) rule += "\u2500";
    footer.push_back(row_of(std::move(rule)));
    if (menu.selected < menu.entries.size()) {
        const MenuEntry& entry = menu.entries[menu.selected];
        for (std::string& line : wrap_hint(entry.help, kHintColumns))
            footer.push_back(row_of("  " + line));
        if (menu.title == "Your writing" && entry.section != "Posted letters" &&
            entry.section != "Deleted" && entry.help.find(kRenameHint) == std::string::npos) {
            footer.push_back(row_of(""));
            for (std::string& line : wrap_hint(kRenameHint, kHintColumns))
                footer.push_back(row_of("  " + line));
        }
    }

    // Fitting: at least five footer rows stay (or all when fewer), the entries at least four.
    const std::size_t b = height;
    const std::size_t r = entry_rows.size();
    const std::size_t f = footer.size();
    // The footer gets what the entries leave free. With height 24, 30 entry rows and 8 footer rows
    // nothing is free, so 5 are kept and room is 23 - 5 = 18. With 10 entry rows 13 are free and
    // all 8 stay.
    const std::size_t kept = std::min(std::max(less(less(b, 1), r), std::min(f, kFooterKept)), f);
    std::size_t room = less(less(b, 1), kept);
    if (room < kFewestEntryRows + 1) room = kFewestEntryRows;

    std::vector<ViewLine> column;
    column.push_back(title ? row_of("  " + to_upper(*title)) : row_of(""));
    if (r > room) {
        // The + 2 leaves a row below the entry for the lower mark, the - 1 a row above it for the
        // upper one. With room 18, 30 rows and the entry in rows 20 and 21, the three values are
        // 5, 12 and 19: rows 5 to 22 are taken, and 22 becomes the mark.
        const std::size_t first =
            std::min({less(chosen_last + 2, room), less(r, room), less(chosen_first, 1)});
        for (std::size_t i = first; i < first + room; ++i) column.push_back(entry_rows[i]);
        if (first > 0) column[1] = row_of("  ↑ more", RowKind::Quiet);
        if (first + room < r) column.back() = row_of("  ↓ more", RowKind::Quiet);
    } else {
        for (ViewLine& row : entry_rows) column.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < kept; ++i) column.push_back(std::move(footer[i]));
    // Needed on a low screen: at height 8 with five footer rows kept, room is raised from 2 to 4,
    // and 1 + 4 + 5 = 10 rows lose the last two of the footer.
    if (column.size() > b) column.resize(b);
    return column;
}

std::vector<std::vector<ViewLine>> submenu_columns(const App& app,
                                                   std::span<const Menu* const> menus,
                                                   std::size_t height) {
    std::vector<std::vector<ViewLine>> columns;
    // Each further column gets one row less: at height 24 the limits are 21, 20, 19. The pointers
    // are followed unchecked and must not be null.
    for (std::size_t i = 0; i < menus.size(); ++i)
        columns.push_back(pieces_list_view(app, *menus[i], less(height, 3 + i),
                                           std::string_view(menus[i]->title)));
    return columns;
}

}  // namespace qw
