// Stand-ins until the views are built: empty documents.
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

}  // namespace qw
