// Stand-in until the History screens are built: nothing is listed or put back.
#include "qw/app.hpp"

namespace qw {

void App::show_history() {}

void App::restore_version(std::size_t) {}

void App::version_choices(std::size_t) {}

void App::read_old_version(std::size_t) {}

}  // namespace qw
