// Until the menus are built whole, showing the menu overlay is showing the menu screen.
#include "qw/app.hpp"

namespace qw {

void App::show_menu() {
    screen = Screen::Menu{};
}

}  // namespace qw
