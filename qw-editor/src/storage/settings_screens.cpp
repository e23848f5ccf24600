// The text size as the settings hold it. Stand-ins until the settings screens are built: the
// "Page layout" menu lists nothing, no layout is chosen and the Storage page has no rows.
#include "qw/storage/settings_screens.hpp"

#include "qw/app.hpp"

namespace qw {

std::string App::text_size() const {
    const std::string& size = settings.text_size;
    if (size == "smallest" || size == "smaller" || size == "larger" || size == "largest")
        return size;
    return "normal";
}

qw::Menu App::layout_touches() const {
    qw::Menu menu;
    menu.title = "Page layout";
    return menu;
}

void App::choose_layout(std::size_t) {}

std::vector<MenuEntry> App::storage_page() const {
    return {};
}

std::vector<MenuEntry> flourish_choice_entries(std::string_view) {
    return {};
}

}  // namespace qw
