// The title page's help line in the menus.
#include "qw/app.hpp"
#include "qw/tools/title_page.hpp"

namespace qw {

void title_page_help(const App& app, std::vector<MenuEntry>& rows) {
    const Preset& preset = app.preset();
    // Screenplay is tested first, so its text wins whether or not the preset also has contact
    // details. The texts are chosen once and given to each menu row that carries the title-page
    // command.
    const char* help =
        preset.screenplay
            ? "This script's title, your name, contact details and draft, as its title page "
              "shows them."
        : title_page_has_contact(preset)
            ? "This piece's title, your name and contact details, as its title page shows them."
            : "This piece's title and your name, as its title page shows them.";
    for (MenuEntry& row : rows)
        if (row.command.tag == Command::Tag::TitlePage) row.help = help;
}

}  // namespace qw
