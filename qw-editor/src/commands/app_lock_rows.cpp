// Stand-in until the app lock is built: it offers no rows, locks nothing and keeps its setting.
#include "qw/app.hpp"
#include "qw/commands/app_lock.hpp"

namespace qw {

void add_lock_menu_entry(bool, std::vector<MenuEntry>&) {}

std::optional<MenuEntry> lock_settings_row(bool, LockSetting) {
    return std::nullopt;
}

void App::lock_now() {}

void App::cycle_lock_setting(bool) {}

bool App::lock_if_away() {
    return false;
}

}  // namespace qw
