// What the updater's news does to the App: a version waiting for the restart, a download's
// progress, and the outcome of a check, said on the status line only when the writer asked.
#include "qw/analytics/update_results.hpp"

#include <utility>

#include "qw/app.hpp"
#include "qw/update/update_status.hpp"

namespace qw {

void App::set_offered_update(std::string_view version_text) {
    offered_update = std::string(version_text);
    update_progress.reset();
    update_asked = false;  // the status line says the version is here
}

void App::set_update_progress(bool downloading, float fraction) {
    if (!downloading) {
        update_progress.reset();
        return;
    }
    // The progress on the status line takes the place of "Checking for updates…"; the ask
    // stays, so that a download that fails is still answered.
    if (update_asked && !update_progress) status.reset();
    update_progress = fraction;
}

void App::show_update_result(bool found_nothing) {
    show_update_outcome(*this, found_nothing ? UpdateStatus{UpdateStatus::UpToDate{}}
                                             : UpdateStatus{UpdateStatus::Offline{}});
}

void show_update_outcome(App& app, const UpdateStatus& outcome) {
    const auto* up_to_date = outcome.get<UpdateStatus::UpToDate>();
    const auto* offline = outcome.get<UpdateStatus::Offline>();
    if (up_to_date == nullptr && offline == nullptr && !outcome.is<UpdateStatus::BetaNewer>())
        return;
    const bool found_nothing = offline == nullptr && (!up_to_date || up_to_date->unready.empty());
    if (found_nothing) app.empty_check_at = monotonic_now();
    if (!std::exchange(app.update_asked, false) || app.offered_update) return;
    if (found_nothing)
        app.status = "No updates: this is the newest version";
    else if (offline != nullptr && offline->why == UpdateFailure::Unreachable)
        app.status = "Couldn't reach the website to check for updates just now";
    else
        app.status = update_status_text(outcome);
}

}  // namespace qw
