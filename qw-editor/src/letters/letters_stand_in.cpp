// Stand-ins until letters are written and answered: no letter is previewed, answered or read
// again.
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/view/last_version.hpp"
#include "qw/whatsnew/whats_new.hpp"

namespace qw {

bool App::can_post_letter() const {
    return preset().letter && copy_is_correspondent(settings.author) && !is_home;
}

std::pair<bool, std::size_t> App::new_letter_preset() const {
    return {false, 4};
}

void App::your_letters_entry(qw::Menu&) const {}

void App::preview_letter() {}

// Until letters are loaded and shown at start-up, the version step keeps the version and opens
// What's new when another version ran here last.
void App::set_version(std::string_view running) {
    set_running_version(running);
    const std::optional<std::string> last = last_version_text();
    if (last && *last != running) show_in_reader(whats_new_since(*last, running));
}

void App::open_posted_letter(std::size_t, std::vector<qw::Menu>) {}

std::optional<DesktopAction> App::reply_to_letter(const KeyEvent&) {
    return std::nullopt;
}

DesktopAction App::answered_letter_key(const KeyEvent&) {
    return DesktopAction::none();
}

void App::turn_letter_page(bool) {}

void App::return_from_letter() {}

std::optional<std::string> App::letter_view() const {
    return std::nullopt;
}

App::ArrivalClock App::arrival_clock() const {
    return arrival_hold;
}

std::optional<Letter> App::letter_being_answered() const {
    return std::nullopt;
}

}  // namespace qw
