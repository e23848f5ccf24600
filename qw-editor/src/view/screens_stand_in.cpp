// Stand-ins until the views are built: no snippets, empty documents, no title page line, and
// the help and scrapbook screens take no keys.
#include "qw/app.hpp"
#include "qw/view/screens.hpp"

namespace qw {

std::vector<std::string> snippets_bar_texts(const App&) {
    return {};
}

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

void handle_help_page_key(App&, Key) {}

void switch_help_page(App&) {}

DesktopAction handle_scrapbook_key(App&, const KeyEvent&) {
    return DesktopAction::none();
}

}  // namespace qw
