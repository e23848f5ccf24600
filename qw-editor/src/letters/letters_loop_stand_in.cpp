// Stand-ins until the makers' letters text is kept: it never is, and letters shown at once are
// the ones a reload finds.
#include "qw/app.hpp"
#include "qw/letters/letters_loop.hpp"

namespace qw {

bool store_letters_text(std::string_view) {
    return false;
}

void App::refresh_letters_when_idle() {
    if (lock_state.is_open() && screen.is<Screen::Writing>() && !letter_app) reload_letters();
}

}  // namespace qw
