// Stand-in until waste paper is built: nothing is thrown away, listed or put back.
#include "qw/app.hpp"

namespace qw {

void App::show_waste_paper() {}

void App::put_back_piece(std::size_t) {}

void App::throw_away_piece() {}

void App::take_back_out() {}

DesktopAction App::remember_list_place(std::size_t) {
    return DesktopAction::none();
}

}  // namespace qw
