#pragma once
// Menus are data: each row names the command Enter runs. The main menu, the start screen's menu
// and the rows they drop by kind and by flag.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qw/commands/command.hpp"

namespace qw {

struct MenuEntry {
    std::string label;
    std::string keys;  // shown at the right
    std::string help;
    std::string detail;  // a second line under the label
    std::string value;   // a current value shown beside the label
    Command command;
    std::string section;  // the group heading the row stands under; empty for none
    bool disabled = false;

    MenuEntry(std::string label, std::string keys, Command command)
        : label(std::move(label)), keys(std::move(keys)), command(command) {}
    MenuEntry with_help(std::string text) && {
        help = std::move(text);
        return std::move(*this);
    }
    MenuEntry with_help_and_extra(std::string group, std::string text) && {
        section = std::move(group);
        help = std::move(text);
        return std::move(*this);
    }
    MenuEntry clone() const { return *this; }
};

// The process-wide menu version: moves on when menu contents that depend on flags and settings
// change, so open menus are rebuilt.
std::uint64_t menu_version_now();
void bump_menu_version();

// A titled list of rows with its chosen row.
struct Menu {
    std::string title;
    std::vector<MenuEntry> entries;
    std::size_t selected = 0;
    std::string empty_text;  // shown in place of the rows when there are none
};

// A menu kept while a screen opened from it shows, with the menus that lay under it.
struct KeptMenus {
    Menu menu;
    std::vector<Menu> stack;
};

// The main menu for a piece of the kind the flags name (none of them: prose), before the
// adjustments of the App.
Menu main_menu_entries(bool screenplay, bool letter, bool article);
// The start screen's main menu: every row shown, only those that need no piece choosable.
Menu home_menu_entries();
// A letter has no outline and no print and export submenu.
void drop_rows_for_letters(Menu& menu);
void drop_macros_rows(Menu& menu);

// The first row whose command equals `command`; none when there is none.
std::optional<std::size_t> row_of_command(const Menu& menu, const Command& command);

}  // namespace qw
