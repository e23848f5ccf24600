// Stand-ins until the writing tools are built: renaming does nothing yet.
#include "qw/app.hpp"

namespace qw {

void App::start_rename(std::size_t) {}

}  // namespace qw
