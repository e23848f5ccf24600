// Stand-ins until the writing tools are built: the title page card, chapter-number styles,
// quick paste, the scrapbook screen and renaming do nothing yet.
#include "qw/app.hpp"

namespace qw {

void App::edit_title_page() {}

void App::up_to_title_page() {}

void App::next_chapter_number_style() {}

void App::quick_paste() {}

void App::open_scrapbook() {}

void App::start_rename(std::size_t) {}

}  // namespace qw
