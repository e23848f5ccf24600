// The flourish menu around the settings screens' rows.
#include "qw/tools/flourishes.hpp"

#include "qw/storage/settings_screens.hpp"

namespace qw {

Menu flourish_choices(std::string_view current) {
    Menu menu;
    menu.title = "Flourish under chapter headings";
    menu.entries = flourish_choice_entries(current);
    menu.selected = 0;
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        if (menu.entries[i].label.ends_with("✓")) {
            menu.selected = i;
            break;
        }
    }
    return menu;
}

}  // namespace qw
