// Stand-ins until letters are written, posted and answered: no letter is previewed, posted,
// answered or read again.
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"

namespace qw {

bool App::can_post_letter() const {
    return preset().letter && copy_is_correspondent(settings.author) && !is_home;
}

std::pair<bool, std::size_t> App::new_letter_preset() const {
    return {false, 4};
}

void App::your_letters_entry(qw::Menu&) const {}

void App::preview_letter() {}

DesktopAction App::post_letter() {
    return DesktopAction::none();
}

void App::open_posted_letter(std::size_t, std::vector<qw::Menu>) {}

std::optional<DesktopAction> App::reply_to_letter(const KeyEvent&) {
    return std::nullopt;
}

DesktopAction App::letter_preview_key(const KeyEvent&) {
    return DesktopAction::none();
}

DesktopAction App::answered_letter_key(const KeyEvent&) {
    return DesktopAction::none();
}

void App::turn_letter_page(bool) {}

void App::return_from_letter() {}

std::optional<std::string> App::salutation_name() const {
    return std::nullopt;
}

std::optional<Letter> App::letter_being_answered() const {
    return std::nullopt;
}

std::vector<Document> read_letters_newest_first(const std::optional<std::vector<std::string>>&) {
    return {};
}

void mark_letter_opened(std::string_view) {}

}  // namespace qw
