#pragma once
// The entries of a submenu with their keys and help lines, worded for the kind of piece.
#include <vector>

#include "qw/commands/command.hpp"
#include "qw/commands/menu.hpp"

namespace qw {

// The entries of `submenu`, worded for the piece kind the flags select.
std::vector<MenuEntry> help_entries(Submenu submenu, bool screenplay, bool letter, bool article,
                                    bool scene_numbers);
// The poetry paragraph styles with their help lines.
std::vector<MenuEntry> poetry_style_entries();

}  // namespace qw
