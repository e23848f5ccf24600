// Stand-ins until the menus are built: a menu installed is simply the one on show.
#include "qw/app.hpp"

namespace qw {

void App::install_menu(std::string title, std::vector<MenuEntry> entries) {
    menu = qw::Menu{std::move(title), std::move(entries), 0};
    screen = Screen::Menu{};
}

void App::show_menu() { screen = Screen::Menu{}; }

}  // namespace qw
