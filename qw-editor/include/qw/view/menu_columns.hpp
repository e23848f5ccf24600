#pragma once
// The main menu's cascade: the narrow columns of the main menu and of every menu opened from it,
// Your writing among them, with its throw-away question and its rename hint.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qw/view/view.hpp"

namespace qw {

struct App;
struct Menu;

// The rows of one column, at most `height` of them (fewer when everything fits). Without a title
// it is the main menu's own column.
std::vector<ViewLine> pieces_list_view(const App& app, const Menu& menu, std::size_t height,
                                       std::optional<std::string_view> title);
// One column per menu, menu i with its title and the height `height` − 3 − i (0 below that).
std::vector<std::vector<ViewLine>> submenu_columns(const App& app,
                                                   std::span<const Menu* const> menus,
                                                   std::size_t height);
// The text cut at every " · " and packed into lines of at most `width` columns, joined by " · ";
// a part wider than a line is word-wrapped.
std::vector<std::string> wrap_dot_list(std::string_view text, std::size_t width);
// A key hint cut at its "  ·  " and packed as wrap_dot_list packs; other texts word-wrapped.
std::vector<std::string> wrap_hint(std::string_view text, std::size_t width);

// The Menu screen: the cascade over the screen behind it when the open menu is the main menu or
// was opened from it, else the open menu as a full screen.
View menu_screen_view(App& app, std::size_t height);
// The writing view of the piece chosen in Your writing, shown behind the menu; none when nothing
// there is to be previewed or its file can't be read.
std::optional<View> piece_preview_view(App& app, std::size_t height);

}  // namespace qw
