// Stand-ins until the tour is built: no tour starts or ends and no lesson shows.
#include <algorithm>

#include "qw/app.hpp"

namespace qw {

void App::start_tour() {}

void App::end_tour(std::string_view) {}

bool App::maybe_start_tour(std::string_view) {
    return false;
}

// The tour keeps no list of its steps yet: only the step under way and those ticked are known.
bool tour_has_step(const Tour& tour, std::string_view id) {
    return tour.step_kind == id ||
           std::find(tour.ticked.begin(), tour.ticked.end(), id) != tour.ticked.end();
}

bool App::lesson_may_show(std::string_view) const {
    return false;
}

}  // namespace qw
