// The printed-page view's names for its pages and its status line.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/export.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

ShownPages spread_pages(std::size_t index, bool two_page, std::size_t count) {
    if (!two_page || index == 0) return {index, std::nullopt};
    const std::size_t first = index % 2 == 1 ? index : index - 1;
    if (first + 1 < count) return {first, first + 1};
    return {first, std::nullopt};
}

std::string App::preview_page_name(std::size_t index) const {
    const std::vector<FrontPage>& front = front_pages();
    if (index < front.size()) {
        if (index == 0 && has_title_page(*this)) return "Title page";
        return front[index].empty() ? "A blank page" : "Contents";
    }
    const std::size_t own = layout && layout->pages ? layout->pages->size() : 0;
    return fmt::format("Page {} of {}", index - front.size() + 1, own);
}

std::optional<std::string> App::print_preview() const {
    if (!lock_state.is_open() || letter_app || letter_doc || is_letter) return std::nullopt;
    const Screen::Page* shown = screen.get<Screen::Page>();
    if (!shown) return std::nullopt;

    const std::size_t count = page_count();
    const std::size_t last = count == 0 ? 0 : count - 1;
    const std::size_t front = front_matter_page_count();
    const std::size_t own = count - front;
    const bool two_page = layout && layout->two_sided && pages_side_by_side;
    const bool closing = page_view_mode == 0;
    const ShownPages pages = spread_pages(shown->index, two_page, count);
    const std::size_t end = pages.second ? *pages.second + 1 : pages.first + 1;

    std::vector<std::string> parts;
    if (closing) {
        parts.emplace_back("The end");
    } else {
        std::vector<std::size_t> own_shown;
        for (std::size_t i = pages.first; i < end; ++i)
            if (i >= front) own_shown.push_back(i - front + 1);
        if (own_shown.size() == 1)
            parts.push_back(fmt::format("Page {} of {}", own_shown[0], own));
        else if (own_shown.size() == 2)
            parts.push_back(fmt::format("Pages {} and {} of {}", own_shown[0], own_shown[1], own));
        else if (std::optional<std::size_t> named = first_non_blank_page(
                     pages.first, end, [this](std::size_t i) { return preview_page_name(i); }))
            parts.push_back(preview_page_name(*named));
        else
            parts.emplace_back("A blank page");
    }

    if (closing) {
        parts.emplace_back("Turn back (\u2190)");
    } else if (end - 1 >= last && (!two_page || last % 2 == 1 || last == 0)) {
        // The last page shows and no closing view follows it.
        if (pages.first != 0) parts.emplace_back("Turn back (\u2190)");
    } else {
        parts.emplace_back(pages.first == 0 ? "Turn the page (\u2192)"
                                            : "Turn the page (\u2190 \u2192)");
    }

    if (page_view_from_print_menu)
        parts.emplace_back("Back to print and export (Esc)");
    else if (menu_kept_aside)
        parts.emplace_back("Back to the menu (Esc)");
    else
        parts.emplace_back("Back to the writing (Esc)");

    std::string line;
    for (const std::string& part : parts) {
        if (!line.empty()) line += "  \u00B7  ";
        line += part;
    }
    return line;
}

}  // namespace qw
