// Screens whose builders come with their own tools: the menus and the outline. Each shows the
// least that stands in for it.
#include "qw/app.hpp"
#include "qw/tools/card.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

View menu_view(App& app, std::size_t height) {
    return writing_view(app, height);
}

View outline_view_text(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

}  // namespace qw
