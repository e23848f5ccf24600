// The updates setting as the menus read it. Stand-ins until the updater is built: no update is
// ever on offer, so asking for one changes nothing; the reader shows a document over the screen.
#include "qw/app.hpp"

namespace qw {

std::string App::updates_setting() const {
    return settings.updates.empty() ? std::string("on") : settings.updates;
}

DesktopAction App::check_for_updates() {
    return DesktopAction::none();
}

void App::show_in_reader(Document document) {
    if (!screen.is<Screen::Reader>()) saved_screen = std::make_unique<Screen>(screen.clone());
    reader_lines.clear();
    for (const Paragraph& p : document.paragraphs)
        reader_lines.push_back({p.text(), p.kind != ParagraphKind::Body});
    reader_top = 0;
    screen = Screen::Reader{};
}

}  // namespace qw
