// Screens whose builders come with their own tools: the reader, the scrapbook, the
// title page, the suggestion box and the outline. Each shows the least that stands in for it.
#include "qw/app.hpp"
#include "qw/tools/card.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

View reader_view(App& app, std::size_t height) {
    return blank_view(app, height);
}

View scrapbook_view(App& app, std::size_t height) {
    return blank_view(app, height);
}

View title_page_view(App& app, std::size_t height) {
    return blank_view(app, height);
}

View suggestion_box_view(App& app, std::size_t height) {
    return blank_view(app, height);
}

View outline_view_text(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

}  // namespace qw
