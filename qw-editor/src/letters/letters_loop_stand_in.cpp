// Stand-in until letters are shown as they arrive: letters shown at once are the ones a reload
// finds.
#include "qw/app.hpp"
#include "qw/letters/letters_loop.hpp"

namespace qw {

void App::refresh_letters_when_idle() {
    if (lock_state.is_open() && screen.is<Screen::Writing>() && !letter_app) reload_letters();
}

}  // namespace qw
