#pragma once
// A menu drawn as a full screen: its title, the rows with a marker on the chosen one, the chosen
// row's help under a rule, the key hints, and the status line's two texts. The conventions that
// turn an entry's label into the left and right texts of its row live here too.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "qw/view/view.hpp"

namespace qw {

struct App;
struct Menu;
struct MenuEntry;

// The two texts of an entry's row. `opens_submenu` says the label ended in " ›" and the right
// text was made by that rule.
struct MenuLabel {
    std::string left;
    std::string right;  // may be empty
    bool opens_submenu = false;
    bool operator==(const MenuLabel&) const = default;
};

MenuLabel split_menu_label(const MenuEntry& entry);
// The largest character count of a left text among the entries with a right text, not below
// `start`.
std::size_t widest_left_label(std::span<const MenuEntry> entries, std::size_t start);
// The largest character count of a row's text, not below `start`.
std::size_t widest_row(std::span<const ViewLine> rows, std::size_t start);
// Removes every row whose spans are all empty (a row without spans is blank too).
void drop_blank_rows(std::vector<ViewLine>& rows);

// The status line's left text while `menu` shows: the App's message when it has one.
std::string status_text(const App& app, const Menu& menu);
// The status line's right text while `menu` shows.
std::string status_right(const Menu& menu);

// The menu as a screen of exactly `height` body rows, with the status line's texts.
View menu_view(const App& app, const Menu& menu, std::size_t height);

}  // namespace qw
