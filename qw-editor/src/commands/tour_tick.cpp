// Stand-in until the tour is built: no item is ticked.
#include "qw/app.hpp"

namespace qw {

void App::tick_tour_item(std::string_view) {}

}  // namespace qw
