// Stand-in until the writing list remembers where it was left: there is never a place to show.
#include "qw/app.hpp"

namespace qw {

void App::restore_list_place() {}

}  // namespace qw
