#pragma once
// Menus are data: each row names the command Enter runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qw/commands/command.hpp"

namespace qw {

struct MenuEntry {
    std::string label;
    std::string keys;  // shown at the right
    std::string help;
    std::string detail;
    Command command;
    std::optional<std::size_t> value;
    std::string section;  // the group heading the row stands under; empty for none

    MenuEntry(std::string label, std::string keys, Command command)
        : label(std::move(label)), keys(std::move(keys)), command(command) {}
    MenuEntry with_help(std::string text) && {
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

// The menu drawn over the current screen.
struct MenuOverlay {
    Menu menu;
};

}  // namespace qw
