// What the updater's news does to the App: a version waiting for the restart, a download's
// progress, and the outcome of a check, said on the status line only when the writer asked.
#include <utility>

#include "qw/app.hpp"

namespace qw {

void App::set_offered_update(std::string_view version_text) {
    offered_update = std::string(version_text);
    update_progress.reset();
}

void App::set_update_progress(bool downloading, float fraction) {
    if (!downloading) {
        update_progress.reset();
        return;
    }
    update_progress = fraction;
    // The progress on the status line takes the place of "Checking for updates…".
    if (std::exchange(update_asked, false)) status.reset();
}

void App::show_update_result(bool found_nothing) {
    if (found_nothing) empty_check_at = monotonic_now();
    if (!std::exchange(update_asked, false) || offered_update) return;
    status = found_nothing ? "No updates: this is the newest version"
                           : "Couldn't reach the website to check for updates just now";
}

}  // namespace qw
