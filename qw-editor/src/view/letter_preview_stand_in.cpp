// Stand-in until the letter shown in place of the writing has its own View: the open letter's
// own screen.
#include "qw/app.hpp"
#include "qw/view/compose.hpp"

namespace qw {

View letter_preview_view(App& app, std::size_t height) {
    if (!app.letter_app) return compose_view(app, height);
    return compose_view(*app.letter_app, height);
}

}  // namespace qw
