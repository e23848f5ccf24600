// Running one command on the editor state: the menus the start screen opens on.
#include "qw/app.hpp"

namespace qw {

void App::run_command(const Command& command) {
    switch (command.tag) {
    case Command::Tag::Submenu:
        if (command.submenu == Submenu::New) {
            menu = qw::Menu{"Start something new", {}, 0};
            screen = Screen::Menu{};
        }
        break;
    case Command::Tag::OpenMenu:
        menu = qw::Menu{"Your writing", {}, 0};
        screen = Screen::Menu{};
        break;
    default:
        break;
    }
}

}  // namespace qw
