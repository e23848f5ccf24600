// Stand-ins until letters are written and answered: no letter is previewed or answered.
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"

namespace qw {

bool App::can_post_letter() const {
    return preset().letter && copy_is_correspondent(settings.author) && !is_home;
}

std::pair<bool, std::size_t> App::new_letter_preset() const {
    return {false, 4};
}

void App::preview_letter() {}

void App::open_posted_letter(std::size_t, std::vector<qw::Menu>) {}

std::optional<DesktopAction> App::reply_to_letter(const KeyEvent&) {
    return std::nullopt;
}

DesktopAction App::answered_letter_key(const KeyEvent&) {
    return DesktopAction::none();
}

App::ArrivalClock App::arrival_clock() const {
    return arrival_hold;
}

std::optional<Letter> App::letter_being_answered() const {
    return std::nullopt;
}

}  // namespace qw
