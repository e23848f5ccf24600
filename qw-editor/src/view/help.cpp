// The keys help page, the guide beside the writing, the Shortcuts panel and their paging.
#include "qw/view/help.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/edit/prompts.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letters.hpp"
#include "qw/unicode.hpp"
#include "qw/view/measure.hpp"
#include "qw/view/reader.hpp"
#include "qw/view/screens.hpp"

namespace qw {

namespace {

// The guide's column.
constexpr std::size_t kGuideWidth = 35;
// The key column of the help page, and the two blanks before it.
constexpr std::size_t kKeyField = 20;
// push_help_key writes these two blanks as a literal in its format strings and uses the constant
// to work out the room left, so the two have to change together.
constexpr std::size_t kKeyIndent = 2;
// A page narrower than this sets each key on a row of its own with its description under it,
// two blanks further in, as the guide beside the writing does.
constexpr std::size_t kKeysBesideWidth = 50;
// Takes the place of kKeyField on a narrow page: at 40 columns it leaves 40 - 2 - 2 = 36 for a
// description, where the key column would leave 18.
constexpr std::size_t kUnderKeyIndent = 2;
// The narrowest help page: a dozen columns for a description.
constexpr std::size_t kLeastHelpWidth = kKeyIndent + kUnderKeyIndent + 12;

using KeyPair = std::pair<std::string_view, std::string_view>;

// Applied before a text is wrapped or padded, so that widths are measured on the text as it is
// shown.
std::string erase_glyphs(const App& app, std::string_view text) {
    return replace_erase_symbol(app.erase_symbol_glyphs, text);
}

ViewLine block_row(std::string text, SpanStyle style = {}) {
    return ViewLine::of(std::move(text), RowKind::Block, style);
}

// The key padded by hand to the field: characters, not fmt's width estimate.
std::string padded_key(std::string_view key) {
    std::string out(key);
    const std::size_t n = char_count(key);
    // A key of kKeyField characters or more comes back unpadded and would touch its description;
    // push_help_key gives such a key a row of its own and does not call this for it.
    if (n < kKeyField) out.append(kKeyField - n, ' ');
    return out;
}

// The letter's "Writing back" group: the answered letter is known, or this is a
// correspondent's copy with the flag on.
bool writing_back_group(const App& app) {
    if (app.is_home || !app.preset().letter) return false;
    if (app.answered_letter) return true;
    if (!flag_enabled("writing-back")) return false;
    return copy_is_correspondent(app.settings.author);
}

// The same test as writing_back_group without the check that the piece is a letter: its one
// caller, shortcuts_entries, is already in the letter branch.
bool writing_back_shortcut(const App& app) {
    if (app.is_home) return false;
    if (app.answered_letter) return true;
    return flag_enabled("writing-back") && copy_is_correspondent(app.settings.author);
}

// The Shortcuts panel and the keys page both ask here, so the lock key is listed in both or in
// neither.
bool lock_rows(const App& app) {
    return app.lock_available && flag_enabled("lock");
}

// In these lists the first string tells the kind of row: empty is a heading, a single blank is a
// continuation line, and anything else is a key or a label.
bool is_heading(const ShortcutEntry& e) {
    return e.first.empty();
}

// An index past the end is answered with false and the list is not read.
bool is_continuation(const std::vector<ShortcutEntry>& list, std::size_t i) {
    return i < list.size() && list[i].first == " ";
}

// The smallest start from which the rest of the list fits.
std::size_t last_start(const std::vector<ShortcutEntry>& list, std::size_t rows) {
    const std::size_t n = list.size();
    // help_panel_fit gives at least 1 for a valid start, so a non-empty list finds its answer in
    // this loop, at the latest at s = n - 1.
    for (std::size_t s = 0; s < n; ++s)
        if (s + help_panel_fit(list, s, rows) >= n) return s;
    return n == 0 ? 0 : n - 1;
}

// Drops the places but keeps one entry for each guide entry, in the same order, so an index that
// switch_help_page finds in kind_help_entries also serves as panel_top for this list.
std::vector<ShortcutEntry> guide_pairs(const App& app) {
    std::vector<ShortcutEntry> out;
    for (HelpEntry& e : kind_help_entries(app)) out.emplace_back(std::move(e.key), std::move(e.text));
    return out;
}

void append(std::vector<ShortcutEntry>& out, std::span<const KeyPair> rows) {
    for (auto& row : shortcut_labels(rows)) out.push_back(std::move(row));
}

}  // namespace

// Takes ten columns off the window and holds the result between 50 and 96, then narrows it to the
// reader's column. Windows of 40, 80 and 120 columns give 50, 70 and 96 before that last step.
std::size_t help_page_width(const App& app) {
    // The test keeps the unsigned subtraction from wrapping round in a window of ten columns or
    // fewer.
    const std::size_t w = app.window_columns > 10 ? app.window_columns - 10 : 0;
    const std::size_t page = std::clamp<std::size_t>(w, 50, 96);
    // Never wider than the column the page is shown in, so that no row is cut there.
    const std::size_t column = reader_columns(app);
    // With a column of 0 the page width stands. Otherwise the result is at least kLeastHelpWidth,
    // 2 + 2 + 12 = 16, and the subtractions in push_help_key and push_help_paragraph rely on that
    // to stay above zero.
    return column == 0 ? page : std::min(page, std::max(column, kLeastHelpWidth));
}

// The group is recognised by its name, so renaming "Writing back" in the letter's table alone
// would show it in every letter. An index past the end counts as not shown.
bool help_group_shown(const App& app, const KindHelp& help, std::size_t g) {
    if (g >= help.groups.size()) return false;
    if (help.groups[g].name == "Writing back") return writing_back_group(app);
    return true;
}

void push_help_title(const App& app, std::vector<HelpRow>& rows, std::string_view text,
                     HelpPlace place) {
    // The blank row carries the title's own place, so a page scrolled to that row still leads to
    // the right entry of the guide. The first title on the page gets no blank above it.
    if (!rows.empty()) rows.push_back({block_row(""), place});
    rows.push_back({block_row(erase_glyphs(app, text), SpanStyle::bolded()), place});
}

void push_help_paragraph(const App& app, std::vector<HelpRow>& rows, std::string_view text,
                         HelpPlace place) {
    // Two columns go to the indent, so the text wraps at w - 2 and a full row comes to w.
    const std::size_t w = help_page_width(app);
    for (const std::string& line : wrap_to_width(erase_glyphs(app, text), w - 2))
        rows.push_back({block_row(fmt::format("  {}", line)), place});
}

// On a 70-column page "Ctrl+E" is padded to 20 characters and its description wraps at 70 - 2 - 20
// = 48. "What kind of paragraph (⇥)" has 26 characters, so it takes a row alone and its
// description starts below, still in the description column. On a page under 50 columns each key
// has its own row, with the description two blanks further in.
void push_help_key(const App& app, std::vector<HelpRow>& rows, std::string_view key,
                   std::string_view description, HelpPlace place) {
    const std::string shown_key = erase_glyphs(app, key);
    const std::size_t w = help_page_width(app);
    const bool narrow = w < kKeysBesideWidth;
    const std::size_t field_width = narrow ? kUnderKeyIndent : kKeyField;
    // A key of exactly kKeyField characters gets its own row too, as it would leave no blank
    // before the description.
    const bool own_row = narrow || char_count(shown_key) >= kKeyField;
    if (own_row) rows.push_back({block_row(fmt::format("  {}", shown_key)), place});
    std::vector<std::string> lines =
        wrap_to_width(erase_glyphs(app, description), w - kKeyIndent - field_width);
    // When wrapping gives no lines, one empty line is put in: a key that shares the first row of
    // its description would otherwise not be shown at all.
    if (lines.empty()) lines.emplace_back();
    const std::string blank_field(field_width, ' ');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string field = i == 0 && !own_row ? padded_key(shown_key) : blank_field;
        rows.push_back({block_row(fmt::format("  {}{}", field, lines[i])), place});
    }
}

// Builds the page in reading order: the kind's title and introduction, its groups, the key tables,
// then the About paragraph. Each row carries a HelpPlace, by which switch_help_page ties the row
// at the top of the reader to an entry of the guide.
std::vector<HelpRow> keys_help_entries(const App& app) {
    std::vector<HelpRow> rows;
    const KindHelp& help = piece_kind_help(app.preset());
    push_help_title(app, rows, help.title, HelpPlace::opening());
    push_help_paragraph(app, rows, help.introduction, HelpPlace::opening());
    for (std::size_t g = 0; g < help.groups.size(); ++g) {
        // A skipped group does not renumber the rest: g stays the index in the full table, here
        // and in kind_help_entries, so the places of the two lists agree.
        if (!help_group_shown(app, help, g)) continue;
        const HelpGroup& group = help.groups[g];
        push_help_title(app, rows, group.name, HelpPlace::of_group(g));
        for (std::size_t i = 0; i < group.items.size(); ++i)
            push_help_key(app, rows, group.items[i].label,
                          desktop_text(group.items[i].description), HelpPlace::of_key(i, g));
    }
    const bool macros = flag_enabled("macros");
    // The conditions below compare whole key texts with those in the tables, so a key reworded
    // there is no longer held back here. A row with an empty key becomes a title.
    const auto add_keys = [&](std::span<const KeyHelp> table) {
        for (const KeyHelp& row : table) {
            if (row.key.empty()) {
                push_help_title(app, rows, row.description, HelpPlace::closing());
                continue;
            }
            if (row.key == "Ctrl+Shift+R" && !app.updates_available) continue;
            if ((row.key == "Ctrl+K" || row.key == "Ctrl+F10 / Alt+F10") && !macros) continue;
            if (row.key == "Ctrl+Shift+L" && !lock_rows(app)) continue;
            std::string_view key = row.key;
            // MENU and SHORTCUTS are names the tables use for keys settled here; without the swap
            // the page would print them as they stand.
            if (key == "MENU") key = "Esc";
            if (key == "SHORTCUTS") key = desktop_mode() ? "Ctrl+H" : "Ctrl+?";
            push_help_key(app, rows, key, row.description, HelpPlace::closing());
        }
    };
    // This table has to come before general_keys(), whose first rows have no heading of their own
    // and fall under "Finding your way", the last heading of either table.
    add_keys(app.preset().screenplay ? script_keys() : writing_keys());
    add_keys(general_keys());
    push_help_title(app, rows, "About Quenwick", HelpPlace::closing());
    push_help_paragraph(app, rows, about_text(), HelpPlace::closing());
    return rows;
}

// Walks the same groups as keys_help_entries and gives them the same places, wrapped to the
// guide's column. A label has an entry with no text; its description follows in entries with a
// blank key, all carrying the label's place.
std::vector<HelpEntry> kind_help_entries(const App& app) {
    std::vector<HelpEntry> out;
    const KindHelp& help = piece_kind_help(app.preset());
    out.push_back({"", std::string(help.title), HelpPlace::opening()});
    for (std::string& line : wrap_to_width(help.introduction, kGuideWidth))
        out.push_back({" ", std::move(line), HelpPlace::opening()});
    for (std::size_t g = 0; g < help.groups.size(); ++g) {
        if (!help_group_shown(app, help, g)) continue;
        const HelpGroup& group = help.groups[g];
        out.push_back({"", std::string(group.name), HelpPlace::of_group(g)});
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const HelpPlace place = HelpPlace::of_key(i, g);
            out.push_back({erase_glyphs(app, group.items[i].label), "", place});
            const std::string description =
                erase_glyphs(app, desktop_text(group.items[i].description));
            for (std::string& line : wrap_to_width(description, kGuideWidth))
                out.push_back({" ", std::move(line), place});
        }
    }
    // The key is a blank and not empty, so these two count as continuation lines and not as
    // headings. They are also the entries that a closing place on the keys page leads to.
    out.push_back({" ", "", HelpPlace::closing()});
    out.push_back({" ", "Put away (Esc)", HelpPlace::closing()});
    return out;
}

// The preset's flags are tested before its id and the first match decides the opening rows; a kind
// that matches none gets the chapter and scene rows. The editing and finding rows follow for all
// kinds.
std::vector<ShortcutEntry> shortcuts_entries(const App& app) {
    const Preset& preset = app.preset();
    std::vector<ShortcutEntry> out;
    out.emplace_back("", "Shortcuts");
    if (preset.screenplay) {
        static constexpr std::array<KeyPair, 4> rows = {{{"Ctrl+Enter", "New scene"},
                                                         {"↵", "Next element"},
                                                         {"⇥", "Change element"},
                                                         {"Ctrl+E", "Emphasis"}}};
        append(out, rows);
    } else if (preset.article) {
        static constexpr std::array<KeyPair, 4> rows = {{{"Ctrl+Enter", "Crosshead"},
                                                         {"⇥", "Article part"},
                                                         {"Ctrl+E", "Emphasis"},
                                                         {"↵ ↵", "Section break"}}};
        append(out, rows);
    } else if (preset.letter) {
        static constexpr std::array<KeyPair, 2> rows = {
            {{"⇥", "Part of the letter"}, {"Ctrl+E", "Emphasis"}}};
        append(out, rows);
        if (writing_back_shortcut(app)) out.emplace_back("Ctrl+Shift+A", "Their letter");
    } else if (preset.id == "poetry") {
        static constexpr std::array<KeyPair, 5> rows = {{{"Ctrl+Enter", "New poem"},
                                                         {"Ctrl+E", "Emphasis"},
                                                         {"⇥", "How a stanza sits"},
                                                         {"⇥ under a title", "Dedication, epigraph"},
                                                         {"↵ ↵", "Gap between stanzas"}}};
        append(out, rows);
    } else if (preset.id == "journal") {
        static constexpr std::array<KeyPair, 3> rows = {
            {{"Ctrl+E", "Emphasis"}, {"⇥", "Paragraph style"}, {"↵ ↵", "A break"}}};
        append(out, rows);
    } else {
        static constexpr std::array<KeyPair, 4> rows = {{{"Ctrl+Enter", "New chapter"},
                                                         {"Ctrl+E", "Emphasis"},
                                                         {"⇥", "Paragraph style"},
                                                         {"↵ ↵", "Scene break"}}};
        append(out, rows);
    }
    const bool script = preset.screenplay;
    const bool poetry = preset.id == "poetry";
    const std::string_view select = script ? "Select by speech" : poetry ? "Select by line"
                                                                         : "Select by paragraph";
    const std::string_view move = script ? "Move speech" : poetry ? "Move line, stanza"
                                                                  : "Move paragraph";
    // Built on each call, unlike the tables above, because two rows depend on the piece: for
    // poetry they read "Select by line" and "Move line, stanza".
    const std::array<KeyPair, 17> common = {{
        {"", "Editing"},
        {"Ctrl+Z, Y", "Undo, redo"},
        {"Ctrl+X, C, V", "Cut, copy, paste"},
        {"Ctrl+Shift+V", "Snippets bar"},
        {"Ctrl+Shift+B", "Scrapbook"},
        {"Ctrl+J", "Show, hide snippets"},
        {"Ctrl+← →", "Jump by word"},
        {"Ctrl+↑ ↓", "Jump by paragraph"},
        {"Shift+← →", "Select by word"},
        {"Alt+Shift+← →", "Select by sentence"},
        {"Shift+↑ ↓", select},
        {"Ctrl+B, U", "Bold, underline"},
        {"Alt+↑ ↓", move},
        {"", "Finding"},
        {"Ctrl+F, G", "Find, next"},
        {"Ctrl+R", "Replace"},
        {"Ctrl+Shift+O", "Outline"},
    }};
    append(out, common);
    // The heading goes in with its only row, so it never stands empty.
    if (lock_rows(app)) {
        out.emplace_back("", "Away");
        out.emplace_back("Ctrl+Shift+L", "Lock");
    }
    return out;
}

// With both switched on, the shortcuts win over the guide. handle_help_page_key makes the same
// choice, so a key pages the list that is on show.
std::vector<ShortcutEntry> side_list(const App& app) {
    if (app.shortcuts_shown) return shortcuts_entries(app);
    if (app.help_beside) return guide_pairs(app);
    return {};
}

// Counts entries, not rows. For heading, key, heading, key and four rows, the first three cost 1 +
// 1 + 2 = 4; the last does not fit, the second heading is given back, and the result is 2. Five
// rows take all four. A valid start gives at least 1, even with no rows.
std::size_t help_panel_fit(const std::vector<ShortcutEntry>& list, std::size_t start,
                           std::size_t rows) {
    const std::size_t n = list.size();
    if (start >= n) return 0;
    std::size_t used = 1;
    std::size_t count = 1;
    for (std::size_t j = start + 1; j < n; ++j) {
        // A blank row stands above every heading but the first shown.
        const std::size_t need = is_heading(list[j]) ? 2 : 1;
        if (used + need > rows) break;
        used += need;
        ++count;
    }
    // A heading is never left at the foot.
    if (count >= 2 && start + count < n && is_heading(list[start + count - 1])) --count;
    return count;
}

// Copies the part of the list on show into view and leaves panel_top and panel_rows in app.
// handle_help_page_key takes its page size from panel_rows, so it pages by the height last filled
// here.
void fill_side_panel(App& app, View& view, std::size_t height) {
    if (!app.shortcuts_shown && !app.help_beside) {
        app.panel_top = 0;
        return;
    }
    const std::vector<ShortcutEntry> list = side_list(app);
    const std::size_t n = list.size();
    const auto take = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count && i < n; ++i)
            view.side_entries.push_back({list[i].first, list[i].second});
    };
    // The whole list is tried first on height - 2 rows, and only when that fails is one more row
    // given up to the scroll line: at height 20 that is 18 rows, then 17.
    if (n == 0 || (height >= 3 && help_panel_fit(list, 0, height - 2) == n)) {
        app.panel_top = 0;
        app.panel_rows = height >= 2 ? height - 2 : 0;
        take(0, n);
        return;
    }
    const std::size_t rows = std::max<std::size_t>(height >= 3 ? height - 3 : 0, 1);
    app.panel_rows = rows;
    // The stored top can lie past the last useful start, when the panel has grown, the list has
    // become shorter or switch_help_page has set an entry near the end. Capping it keeps the panel
    // filled to the foot.
    app.panel_top = std::min(app.panel_top, last_start(list, rows));
    const std::size_t k = help_panel_fit(list, app.panel_top, rows);
    take(app.panel_top, k);
    view.side_scroll = fmt::format("{}  \u00B7  Scroll (Alt+PgUp PgDn)",
                                   app.panel_top + k < n ? "↓ more" : "↑ more");
}

// PageDown goes on, and any other key goes back. Pages share one entry: with 12 one-row entries to
// a page, no continuation lines and enough list below, going on from 10 gives 21, the last entry
// shown, and going back from 21 gives 10.
void handle_help_page_key(App& app, Key key) {
    const bool forward = key.tag == Key::Tag::PageDown;
    const std::vector<ShortcutEntry> list =
        app.shortcuts_shown ? shortcuts_entries(app) : guide_pairs(app);
    const std::size_t n = list.size();
    const std::size_t h = std::max<std::size_t>(app.panel_rows, 1);
    const std::size_t p = app.panel_top;
    if (n == 0) {
        app.panel_top = 0;
        return;
    }
    if (forward) {
        // The p + 2 makes the target at least p + 1, so the list moves on even when a single entry
        // fills the page.
        std::size_t target = std::max(p + help_panel_fit(list, p, h), p + 2) - 1;
        // A page does not start inside a description when it can help it.
        if (target > p + 1) {
            // If entries 20 and 21 continue the label at 19, the page starts at 19 instead of 21.
            // When the way back reaches p + 1 and that is a continuation too, the description runs
            // through the whole stretch and the first target is taken again, so that a long
            // description is not crossed one line at a time.
            const std::size_t first = target;
            while (target > p + 1 && is_continuation(list, target)) --target;
            if (target == p + 1 && is_continuation(list, p + 1)) target = first;
        }
        app.panel_top = std::min(target, last_start(list, h));
        return;
    }
    std::optional<std::size_t> taken;
    // The decrement inside the test lets the unsigned index run down to 0 and stop there. The loop
    // goes on while a page begun at c still shows entry p, so taken ends as the earliest such
    // start.
    for (std::size_t c = p; c-- > 0;) {
        if (c + help_panel_fit(list, c, h) >= p + 1)
            taken = c;
        else
            break;
    }
    // When not even the entry before p shares a page with it, the list goes back by one; at the
    // top it stays at 0.
    app.panel_top = taken ? *taken : (p > 0 ? p - 1 : 0);
}

// Carries the reader's position over to the guide: it rebuilds the page's rows, reads the place at
// reader_top and looks for that place in the guide. A top past the last row counts as the opening.
void switch_help_page(App& app) {
    const std::vector<HelpRow> rows = keys_help_entries(app);
    const HelpPlace place =
        app.reader_top < rows.size() ? rows[app.reader_top].place : HelpPlace::opening();
    const std::vector<HelpEntry> guide = kind_help_entries(app);
    app.panel_top = 0;
    for (std::size_t i = 0; i < guide.size(); ++i) {
        // The first match wins, so a row from the middle of a description leads to its label. The
        // index is stored uncapped, and fill_side_panel draws it back if it is too near the end.
        if (guide[i].place == place) {
            app.panel_top = i;
            return;
        }
    }
}

}  // namespace qw
