// Stand-ins until the writing tools are built: the title page card, chapter-number styles,
// quick paste and the scrapbook screen do nothing yet.
#include "qw/app.hpp"

namespace qw {

void App::edit_title_page() {}

void App::up_to_title_page() {}

void App::next_chapter_number_style() {}

// Only the style the piece names; the style of its first numbered heading is not read yet.
std::optional<std::string> App::chapter_number_style() const {
    const auto it = doc.metadata.find("chapter_numbers");
    if (it == doc.metadata.end()) return std::nullopt;
    if (it->second == "words" || it->second == "figures" || it->second == "Roman")
        return it->second;
    return std::nullopt;
}

void App::quick_paste() {}

void App::open_scrapbook() {}

}  // namespace qw
