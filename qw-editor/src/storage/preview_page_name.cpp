// The names of the printed pages, as the printed-page screen's status line shows them.
#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

std::string App::preview_page_name(std::size_t index) const {
    const std::vector<FrontPage>& front = front_pages();
    if (index < front.size()) {
        if (index == 0 && has_title_page(*this)) return "Title page";
        return front[index].empty() ? "A blank page" : "Contents";
    }
    const std::size_t own = layout && layout->pages ? layout->pages->size() : 0;
    return fmt::format("Page {} of {}", index - front.size() + 1, own);
}

}  // namespace qw
