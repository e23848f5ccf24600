// The letter preview: the piece shown as its recipient will see it, and who signs it.
#include "qw/app.hpp"
#include "qw/unicode.hpp"

namespace qw {

std::string App::letter_from_name() const {
    if (settings.author && !trim_white_space(*settings.author).empty()) return *settings.author;
    for (auto it = doc.paragraphs.rbegin(); it != doc.paragraphs.rend(); ++it)
        if (it->kind == ParagraphKind::Signature) return std::string(trim_white_space(it->text()));
    return {};
}

void App::close_letter_preview() {
    letter_app.reset();
    open_letter_id.reset();
    letter_preview = false;
    last_page_at.reset();
    screen = Screen::Writing{};
}

}  // namespace qw
