// Stand-ins until letters come from the letters server: the loop waits on its wakes and finds
// nothing, and letters shown at once are the ones a reload finds.
#include "qw/letters/letters_loop.hpp"

#include <algorithm>

#include "qw/app.hpp"

namespace qw {

void run_letters_loop(std::optional<std::uint64_t> period, const LettersWake& wake,
                      const LettersChangedPost&) {
    // A day at most for one wait: a longer period only means more waits.
    const std::uint64_t seconds = std::min<std::uint64_t>(period.value_or(300), 86400);
    const std::uint64_t millis = seconds * 1000;
    while (true) (void)wake(millis);
}

void App::refresh_letters_when_idle() {
    if (lock_state.is_open() && screen.is<Screen::Writing>() && !letter_app) reload_letters();
}

}  // namespace qw
