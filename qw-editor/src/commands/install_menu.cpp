// Stand-in until the menus are built: the list becomes the open menu, its chosen row kept in range.
#include <algorithm>

#include "qw/app.hpp"

namespace qw {

void App::install_menu(qw::Menu list) {
    list.selected = list.entries.empty() ? 0 : std::min(list.selected, list.entries.size() - 1);
    menu = std::move(list);
    screen = Screen::Menu{};
}

}  // namespace qw
