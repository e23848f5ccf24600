#pragma once
// The title page: its rows, the text each starts with, the title-and-author card and what the
// menus say of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qw/commands/field.hpp"
#include "qw/commands/menu.hpp"
#include "qw/document.hpp"
#include "qw/preset.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// A row of the title page: what it asks for and, for the contact block, its line (0 to 3).
using TitlePageRow = std::pair<FieldKind, std::uint8_t>;

// Title and Your name; the four contact lines where the title page has a contact block; the
// draft line for a screenplay.
std::vector<TitlePageRow> title_page_rows(const Preset& preset);
// The text a row starts with.
std::string title_page_field_text(const App& app, FieldKind kind, std::uint8_t contact_line);
// The "author" value, or the empty text.
std::string metadata_author(const Metadata& metadata);
// The card: every row, the focused one showing the live field.
View title_author_card(App& app, std::size_t height, FieldKind focused,
                       std::uint8_t focused_line, const Field& field);

// Gives every TitlePage row the help line that fits what the piece's title page carries.
void title_page_help(const App& app, std::vector<MenuEntry>& rows);

}  // namespace qw
