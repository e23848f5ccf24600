// Stand-ins until the tour is built: no tour starts or ends and no lesson shows.
#include "qw/app.hpp"

namespace qw {

void App::start_tour() {}

void App::end_tour(std::string_view) {}

bool App::maybe_start_tour(std::string_view) {
    return false;
}

bool App::lesson_may_show(std::string_view) const {
    return false;
}

}  // namespace qw
