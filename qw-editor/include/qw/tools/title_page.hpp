#pragma once
// What the menus say of the title page.
#include <vector>

#include "qw/commands/menu.hpp"

namespace qw {

struct App;

// Gives every TitlePage row the help line that fits what the piece's title page carries.
void title_page_help(const App& app, std::vector<MenuEntry>& rows);

}  // namespace qw
