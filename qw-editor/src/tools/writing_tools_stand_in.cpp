// Stand-ins until the writing tools are built: the title page card, chapter-number styles,
// quick paste, the scrapbook screen, renaming, find and replace do nothing yet.
#include "qw/app.hpp"

namespace qw {

void App::edit_title_page() {}

void App::up_to_title_page() {}

void App::next_chapter_number_style() {}

void App::quick_paste() {}

void App::open_scrapbook() {}

void App::start_rename(std::size_t) {}

void App::find_next() {}

void App::find_previous() {}

std::string App::find_initial_text() const {
    return {};
}

DesktopAction App::replace_card_key(const KeyEvent&) {
    return DesktopAction::none();
}

DesktopAction App::replace_step(const KeyEvent&) {
    return DesktopAction::none();
}

}  // namespace qw
