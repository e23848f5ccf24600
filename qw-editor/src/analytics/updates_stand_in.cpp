// The updates setting as the menus read it. Stand-ins until the updater is built: no update is
// ever on offer, so asking for one changes nothing.
#include "qw/app.hpp"

namespace qw {

std::string App::updates_setting() const {
    return settings.updates.empty() ? std::string("on") : settings.updates;
}

DesktopAction App::check_for_updates() {
    return DesktopAction::none();
}

}  // namespace qw
