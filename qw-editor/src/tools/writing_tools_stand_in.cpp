// Stand-ins until the writing tools are built: quick paste, the scrapbook screen and renaming
// do nothing yet.
#include "qw/app.hpp"

namespace qw {

void App::quick_paste() {}

void App::open_scrapbook() {}

void App::start_rename(std::size_t) {}

}  // namespace qw
