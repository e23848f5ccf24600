// Stand-ins until the views are built: empty documents, no title page line, and the scrapbook
// screen takes no keys.
#include "qw/app.hpp"
#include "qw/view/screens.hpp"

namespace qw {

Document whats_new_text(std::string_view) {
    return {};
}

Document release_notes_document(const App&) {
    return {};
}

Document open_licences() {
    return {};
}

void open_scrapbook(App&) {}

std::optional<std::string> title_page_line(const App&) {
    return std::nullopt;
}

DesktopAction handle_scrapbook_key(App&, const KeyEvent&) {
    return DesktopAction::none();
}

}  // namespace qw
