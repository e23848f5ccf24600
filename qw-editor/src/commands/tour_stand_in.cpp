// Stand-ins until the tour and macros are built: no tour starts or ends, no lesson shows, and
// the macro key opens nothing.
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

void App::macro_key_start() {}

}  // namespace qw
