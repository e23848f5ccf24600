#include "qw/app.hpp"

namespace qw {

App* App::answered_letter_view() {
    if (!screen.is<Screen::Writing>() || letter_app || !lock_state.is_open() || is_home)
        return nullptr;
    return answered_app.get();
}

}  // namespace qw
