// Laying the piece out again after a change of its paragraphs.
#include "qw/app.hpp"

namespace qw {

void App::after_edit() {
    std::shared_ptr<const PageLayout> next = typesetter.paginate(doc);
    // The rows follow the pages: when pagination handed back the same page list, no line moved.
    const bool new_pages = !layout || next->pages != layout->pages;
    layout = std::move(next);
    if (new_pages) build_rows();
    layout_cache.clear();
    word_total = word_count();
}

}  // namespace qw
