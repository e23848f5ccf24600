// What the updater's news does to the App. Stand-in for the result of a check until the App
// keeps whether the writer asked: nothing is said of a check nobody asked for.
#include "qw/app.hpp"

namespace qw {

void App::set_offered_update(std::string_view version_text) {
    offered_update = std::string(version_text);
    update_progress.reset();
}

void App::set_update_progress(bool downloading, float fraction) {
    if (downloading)
        update_progress = fraction;
    else
        update_progress.reset();
}

void App::show_update_result(bool) {}

}  // namespace qw
