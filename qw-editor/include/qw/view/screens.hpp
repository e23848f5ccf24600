#pragma once
// What the key handling and the commands ask of the views: the snippets bar's texts, the title
// page line and the keys of the help screen.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/desktop_action.hpp"
#include "qw/commands/keys.hpp"
#include "qw/document.hpp"

namespace qw {

struct App;

// On the writing screen, the texts of this piece's snippets waiting in the snippets bar.
std::vector<std::string> snippets_bar_texts(const App& app);
// The centred "Title page: …" line above the piece, when it has a title page.
std::optional<std::string> title_page_line(const App& app);
// PageUp or PageDown on the help list beside the writing.
void handle_help_page_key(App& app, Key key);
// From the keys help to the piece kind's help list, at the matching entry.
void switch_help_page(App& app);

}  // namespace qw
