// The keys of a menu that fills the window: moving the choice, going back to the menu under it,
// closing, and running a row, which for settings rows and layout touches rebuilds the menu in
// place.
#include <fmt/format.h>

#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/edit/clock.hpp"

namespace qw {

namespace {

using T = Command::Tag;

// An export row with a value beside it steps through layouts on ← and →, and exports on Enter. One
// without a value gets no such stepping.
bool is_export_row(const MenuEntry& row) {
    const T tag = row.command.tag;
    return (tag == T::ExportPdf || tag == T::ExportDocx || tag == T::ExportLatex) &&
           !row.value.empty();
}

// Commands that run_row hands to run_setting, which keeps the Settings menu open. A new setting
// left out of this list would go to run_other, which takes the menu down.
bool is_setting_command(T tag) {
    switch (tag) {
        case T::NextLock:
        case T::PrevLock:
        case T::NextUpdates:
        case T::PrevUpdates:
        case T::BiggerText:
        case T::SmallerText:
        case T::ToggleUsage:
            return true;
        default:
            return false;
    }
}

// The command whose row a settings menu selects again after running one of its pair.
T first_of_pair(T tag) {
    switch (tag) {
        case T::PrevLock:
            return T::NextLock;
        case T::PrevUpdates:
            return T::NextUpdates;
        case T::SmallerText:
            return T::BiggerText;
        default:
            return tag;
    }
}

// Commands after which the layout menu is built again, so that its rows show the new choice.
bool is_layout_touch(T tag) {
    return tag == T::PickFlourish || tag == T::NextChapterNumbers || tag == T::ToggleDropCaps ||
           tag == T::NextBreakOrnament || tag == T::NextChapterOrnament;
}

// From `from`, `step` at a time round the rows, the first row that may be chosen; `from` itself
// when every row is disabled.
std::size_t next_enabled(const Menu& menu, std::size_t from, std::size_t step) {
    // Going up is a step of n - 1, which modulo n is one row back: with 5 rows, from row 0, (0 +
    // 4) % 5 is 4. No unsigned value goes below zero this way. With no rows, `from` comes back
    // untouched.
    const std::size_t n = menu.entries.size();
    std::size_t s = from;
    for (std::size_t moves = 0; moves < n; ++moves) {
        s = (s + step) % n;
        if (!menu.entries[s].disabled) return s;
    }
    return s;
}

// Searches from the top or the bottom. It gives 0 when all rows are disabled and also when there
// are none, so the result is not proof of a row to index.
std::size_t first_enabled(const Menu& menu, bool from_end) {
    const std::size_t n = menu.entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = from_end ? n - 1 - k : k;
        if (!menu.entries[i].disabled) return i;
    }
    return 0;
}

// The command the row runs on a key: a setting's "previous" on ←, and so on.
std::optional<Command> row_command(const MenuEntry& row, Key::Tag key) {
    const T tag = row.command.tag;
    switch (key) {
        case Key::Tag::Enter:
            return row.disabled ? std::nullopt : std::optional(row.command);
        case Key::Tag::Right:
            if (row.disabled) return std::nullopt;
            // → changes the layout on an export row instead of exporting, which is left to Enter.
            if (is_export_row(row)) return Command::plain(T::NextExportLayout);
            return row.command;
        case Key::Tag::Char:  // Space
            if (row.disabled) return std::nullopt;
            // Space works on rows that hold something to change: a ‹ in the label, a value, or one
            // of the settings. On other rows it does nothing, where Enter would run them.
            if (row.label.find("‹") != std::string::npos || !row.value.empty() ||
                tag == T::NextLock || tag == T::NextUpdates || tag == T::BiggerText ||
                tag == T::SmallerText || tag == T::ToggleUsage)
                return row.command;
            return std::nullopt;
        case Key::Tag::Left:
            if (tag == T::ToggleUsage) return Command::plain(T::ToggleUsage);
            if (tag == T::NextUpdates) return Command::plain(T::PrevUpdates);
            if (tag == T::NextLock) return Command::plain(T::PrevLock);
            if (tag == T::BiggerText) return Command::plain(T::SmallerText);
            if (is_export_row(row)) return Command::plain(T::PrevExportLayout);
            // No command for ← tells menu_key to go back one menu instead.
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Drops the menu and all those under it, then shows the printed page if the menu was opened from
// there, or else the writing.
void close_menu(App& app, bool by_esc) {
    // The start screen has no writing behind its menu, so there the call leaves everything as it
    // is.
    if (app.is_home) return;
    app.menu.reset();
    app.menu_stack.clear();
    if (app.return_page) {
        app.screen = Screen::Page{*app.return_page};
        app.return_page.reset();
    } else {
        app.screen = Screen::Writing{};
    }
    // The time is noted for Esc alone, not for a menu closed by another key.
    if (by_esc) app.menu_left_at = monotonic_now();
}

// Tries in order: straight to the writing, one menu down, off the start screen's menu, and last
// closing altogether.
void go_back(App& app, bool by_esc) {
    // When the main menu was slipped in under a menu opened from the writing, the writer never saw
    // it. Esc from that menu therefore skips it, while ← still goes down to it through the pop
    // below.
    if (by_esc && app.menu_from_writing && app.menu_stack.size() == 1 && !app.return_page) {
        app.screen = Screen::Writing{};
        app.menu.reset();
        app.menu_stack.clear();
        app.menu_left_at = monotonic_now();
        return;
    }
    if (!app.menu_stack.empty()) {
        app.menu = std::move(app.menu_stack.back());
        app.menu_stack.pop_back();
        return;
    }
    if (app.is_home) {
        app.screen = Screen::Writing{};
        app.menu.reset();
        app.status = "Start something new (Ctrl+N)  ·  Your writing (Ctrl+O)  ·  Exit (Ctrl+Q)";
        return;
    }
    close_menu(app, by_esc);
}

// When the rebuilt menu has no such row, its own selection is left alone.
void select_command(App& app, const Command& command) {
    if (!app.menu) return;
    if (auto at = row_of_command(*app.menu, command)) app.menu->selected = *at;
}

// A settings row runs and Settings is built again with the new value, on the same row.
DesktopAction run_setting(App& app, const Command& command) {
    // Opening Settings again goes through the ordinary command, which may change the stack.
    // Putting this copy back keeps the menus underneath as they were, so going back takes no extra
    // steps after a change.
    std::vector<Menu> kept_stack = app.menu_stack;
    (void)app.run_command(command);
    // The message left by the setting is taken out before Settings is reopened and put back at the
    // end, so that the reopening can't replace it.
    std::optional<std::string> kept_status = std::move(app.status);
    app.status.reset();
    (void)app.run_command(Command::open_submenu(Submenu::More));
    app.menu_stack = std::move(kept_stack);
    // ← on the text size runs SmallerText, but the row itself carries BiggerText. Searching for
    // SmallerText would find no row and lose the writer's place.
    const T first = first_of_pair(command.tag);
    select_command(app, Command::plain(first));
    // Stepping to any updates setting other than "off" also asks for a check for a new version.
    if (first == T::NextUpdates && app.updates_setting() != "off")
        app.update_check_requested = true;
    app.status = std::move(kept_status);
    return DesktopAction::none();
}

DesktopAction run_layout_touch(App& app, const Command& command) {
    Command chosen = command;
    if (command.tag == T::PickFlourish) {
        // The flourishes are picked from a list that lies over the layout menu. The menu beneath
        // is taken off the stack because a fresh one is installed below; otherwise going back
        // would show the layout menu twice.
        if (!app.menu_stack.empty()) app.menu_stack.pop_back();
        chosen = Command::plain(T::ChooseFlourish);
    }
    // Runs before layout_touches() builds the rows, so that they show the new value.
    DesktopAction result = app.run_command(command);
    Menu layout = app.layout_touches();
    if (auto at = row_of_command(layout, chosen)) layout.selected = *at;
    app.install_menu(std::move(layout));
    return result;
}

// Takes the menu off the screen, runs the command as if from the writing, then looks at which
// screen it left to decide what becomes of the menus.
DesktopAction run_other(App& app, const Command& command) {
    count_feature_use(command);
    app.tick_tour_item(command.name());
    app.screen = Screen::Writing{};
    Menu taken = app.menu ? std::move(*app.menu) : Menu{};
    // Still right after the move above: moving out of the value inside an optional doesn't empty
    // the optional.
    const bool had_menu = app.menu.has_value();
    app.menu.reset();
    // Copied whole: the command may replace the menus, the stack or the whole App.
    std::optional<MenuEntry> kept_row;
    if (auto at = row_of_command(taken, command)) kept_row = taken.entries[*at].clone();
    const bool print_menu = taken.title == "Print and export";

    // While this is set, show_menu does nothing. The menu just taken is pushed below if another
    // one opens, and show_menu would otherwise add the main menu to the stack as well.
    app.running_menu_command = true;
    DesktopAction result = app.run_command(command);
    app.running_menu_command = false;

    if (print_menu && command.tag == T::TrueView) {
        app.page_view_from_print_menu = true;
        app.return_page.reset();
    }
    // A menu opened from the printed page goes back there. The page is brought within range
    // because the command may have shortened the piece: index 9 with 6 pages left becomes 5, and
    // with no pages it is 0.
    if (app.screen.is<Screen::Writing>() && app.return_page) {
        const std::size_t count = app.page_count();
        app.screen = Screen::Page{std::min(*app.return_page, count == 0 ? 0 : count - 1)};
        app.return_page.reset();
    }
    const bool on_menu = app.screen.is<Screen::Menu>();
    const bool on_page = app.screen.is<Screen::Page>();
    if (!on_menu && !on_page) app.return_page.reset();
    // Three endings: another menu opened, so this one goes under it; the writing or a page is
    // showing, so the menus are done with; or some other screen is up, and the menu is kept aside
    // with its stack.
    if (on_menu) {
        app.menu_stack.push_back(std::move(taken));
    } else if (app.screen.is<Screen::Writing>() || on_page || !had_menu) {
        app.menu_stack.clear();
        // Teaches the shortcut, but not over a message the command left. Keys starting with C, F
        // or S cover such as "Ctrl+L" and "F1", so a row showing "⇥" gives no hint.
        if (!app.status && kept_row && !kept_row->keys.empty() &&
            (kept_row->keys.starts_with('C') || kept_row->keys.starts_with('F') ||
             kept_row->keys.starts_with('S'))) {
            std::string_view label = kept_row->label;
            // The arrow takes several bytes in UTF-8, so the suffix is measured rather than
            // counted as two characters. "Print and export: PDF, Word ›" loses its arrow and the
            // space before it.
            if (label.ends_with(" ›")) label.remove_suffix(std::string_view(" ›").size());
            app.status = fmt::format("{}.  Next time: {}", label, kept_row->keys);
        }
    } else {
        app.menu_kept_aside = KeptMenus{std::move(taken), std::move(app.menu_stack)};
        app.menu_stack.clear();
    }
    return result;
}

// Sends commands that keep, rebuild or replace the menu in their own way to their own routines.
// What is left goes to run_other, which takes the menu down first, so these tests have to come
// before it.
DesktopAction run_row(App& app, const Command& command) {
    const T tag = command.tag;
    if (is_setting_command(tag)) return run_setting(app, command);
    if (tag == T::LookForUpdates) {
        // The same row has two uses: with an update on offer it restarts into it, otherwise it
        // asks for a check and the menu stays up.
        if (app.offered_update) return app.run_command(Command::plain(T::RestartIntoUpdate));
        app.update_check_requested = true;
        return DesktopAction::none();
    }
    if (is_layout_touch(tag)) return run_layout_touch(app, command);
    if (tag == T::NextExportLayout || tag == T::PrevExportLayout) {
        app.step_export_layout(tag == T::NextExportLayout);
        return DesktopAction::none();
    }
    if (tag == T::ChooseFolder) {
        (void)app.run_command(command);
        return DesktopAction::none();
    }
    if (tag == T::PutBack || tag == T::ToggleDeleted || tag == T::TogglePosted)
        return app.writing_list_command(command);
    if (tag == T::ReadPosted) {
        app.open_posted_letter(command.index, app.menu_stack);
        return DesktopAction::none();
    }
    return run_other(app, command);
}

}  // namespace

// Moves the choice or leaves the menu inside the switch. Enter, → and Space break out of it to run
// the selected row at the end.
DesktopAction App::menu_key(const KeyEvent& key) {
    if (!menu) {
        screen = Screen::Writing{};
        return DesktopAction::none();
    }
    const std::size_t n = menu->entries.size();
    const Key::Tag tag = key.key.tag;
    const bool space = tag == Key::Tag::Char && key.key.character == U' ';
    switch (tag) {
        case Key::Tag::Up:
        case Key::Tag::Down:
            // An empty menu closes here; next_enabled has no row to move to, and n - 1 would wrap
            // round.
            if (n == 0) {
                close_menu(*this, false);
            } else {
                menu->selected =
                    next_enabled(*menu, menu->selected, tag == Key::Tag::Up ? n - 1 : 1);
            }
            return DesktopAction::none();
        case Key::Tag::Home:
        case Key::Tag::PageUp:
            menu->selected = first_enabled(*menu, false);
            return DesktopAction::none();
        case Key::Tag::End:
        case Key::Tag::PageDown:
            menu->selected = first_enabled(*menu, true);
            return DesktopAction::none();
        case Key::Tag::Esc:
            go_back(*this, true);
            return DesktopAction::none();
        case Key::Tag::Left:
            // ← first tries the row's "previous" command. A row without one, or an empty menu,
            // goes back one menu instead.
            if (n > 0)
                if (std::optional<Command> c = row_command(menu->entries[menu->selected], tag))
                    return run_row(*this, *c);
            go_back(*this, false);
            return DesktopAction::none();
        case Key::Tag::Enter:
        case Key::Tag::Right:
            break;
        case Key::Tag::Char:
            // Space runs a row, while any other character falls through and closes the menu like
            // an unlisted key.
            if (space) break;
            [[fallthrough]];
        default:
            // The start screen's menu never closes, so the key its Help row shows would do
            // nothing there: it opens help as the row does, and help comes back to this menu.
            if (is_home && key.key == Key::function(1))
                return run_row(*this, Command::plain(T::Help));
            close_menu(*this, false);
            return DesktopAction::none();
    }
    // Enter, → and Space.
    if (n == 0) {
        close_menu(*this, false);
        return DesktopAction::none();
    }
    if (std::optional<Command> c = row_command(menu->entries[menu->selected], tag))
        return run_row(*this, *c);
    return DesktopAction::none();
}

// Builds the list of writing again after a change, keeping the menus beneath it, the message and
// the place in the list.
DesktopAction App::writing_list_command(const Command& command) {
    std::vector<qw::Menu> kept_stack = menu_stack;
    const std::optional<std::size_t> kept_selection =
        menu ? std::optional(menu->selected) : std::nullopt;
    if (command.tag == Command::Tag::ToggleDeleted) show_deleted = !show_deleted;
    if (command.tag == Command::Tag::TogglePosted) show_posted = !show_posted;
    if (command.tag == Command::Tag::PutBack) (void)run_command(command);
    // Taken after PutBack has run, so that its message is the one that outlives the rebuilding of
    // the list.
    std::optional<std::string> kept_status = std::move(status);
    status.reset();
    (void)writing_list();
    menu_stack = std::move(kept_stack);
    status = std::move(kept_status);
    if (menu) {
        const std::size_t rows = menu->entries.size();
        // Putting a piece back can change the rows, so the old index is kept and brought within
        // range: row 4 with 4 rows left becomes 3. The toggles keep their place by command
        // instead, or start at the top if their row is gone.
        if (command.tag == Command::Tag::PutBack) {
            menu->selected = rows == 0 || !kept_selection ? 0 : std::min(*kept_selection, rows - 1);
        } else {
            menu->selected = row_of_command(*menu, command).value_or(0);
        }
    }
    return DesktopAction::none();
}

}  // namespace qw
