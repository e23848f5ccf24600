#pragma once
// The rows of the settings screens that the commands build menus from.
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"

namespace qw {

// The flourish chooser's rows, the current ornament's marked.
std::vector<MenuEntry> flourish_choice_entries(std::string_view current);

}  // namespace qw
