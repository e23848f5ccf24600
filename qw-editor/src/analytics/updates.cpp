// The restart-into-update command: with nothing on offer it asks for a check (or says why it
// doesn't); with a new version in place it saves the piece and asks the shell to restart.
#include <chrono>

#include "qw/app.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

// A check that found nothing answers the command again for this long without asking the server.
constexpr auto kEmptyCheckHolds = 120s;

// A piece this program may not write, left as it was opened: saving it could only fail, and
// there is nothing to keep.
bool nothing_to_save(const App& app) {
    return !app.modified && (app.read_only_file || app.newer_format || app.unreadable);
}

}  // namespace

DesktopAction App::check_for_updates() {
    if (!offered_update && updates_available) {
        if (updates_setting() == "off") {
            status = "Updates are off: Settings, Updates turns them on";
        } else if (!empty_check_at || monotonic_now() - *empty_check_at >= kEmptyCheckHolds) {
            update_asked = true;
            update_check_requested = true;
            status = "Checking for updates…";
        } else {
            status = "No updates: this is the newest version";
        }
        return DesktopAction::none();
    }
    if (!is_home && path && !nothing_to_save(*this) && !save_piece(SaveOptions::all())) {
        status = "Couldn't save, so Quenwick doesn't restart yet: try Ctrl+S";
        return DesktopAction::none();
    }
    return DesktopAction::restart();
}

}  // namespace qw
