#pragma once
// The three help lists: the keys help page, the guide beside the writing and the Shortcuts
// panel, with the panel's paging and the step from the help page to the guide.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/commands/keys.hpp"
#include "qw/view/help_tables.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// Where a row or entry stands, to find the same place in another list. Group numbers count
// every group of the kind's help, shown or not.
struct HelpPlace {
    enum class Kind : std::uint8_t { Group, Key, Opening, Closing };
    Kind kind = Kind::Opening;
    std::size_t item = 0;
    std::size_t group = 0;

    static HelpPlace of_group(std::size_t g) { return {Kind::Group, 0, g}; }
    static HelpPlace of_key(std::size_t i, std::size_t g) { return {Kind::Key, i, g}; }
    static HelpPlace opening() { return {Kind::Opening, 0, 0}; }
    static HelpPlace closing() { return {Kind::Closing, 0, 0}; }
    bool operator==(const HelpPlace&) const = default;
};

// One row of the keys help page.
struct HelpRow {
    ViewLine line;
    HelpPlace place;
};

// One entry of the guide: the key empty for a title, one blank for a description line.
struct HelpEntry {
    std::string key;
    std::string text;
    HelpPlace place;
};

using ShortcutEntry = std::pair<std::string, std::string>;  // an empty key marks a heading

// The help page's width: the window's columns less 10, held between 50 and 96.
std::size_t help_page_width(const App& app);
// Whether group `g` of the kind's help shows for this App ("Writing back" only sometimes).
bool help_group_shown(const App& app, const KindHelp& help, std::size_t g);

void push_help_title(const App& app, std::vector<HelpRow>& rows, std::string_view text,
                     HelpPlace place);
void push_help_paragraph(const App& app, std::vector<HelpRow>& rows, std::string_view text,
                         HelpPlace place);
void push_help_key(const App& app, std::vector<HelpRow>& rows, std::string_view key,
                   std::string_view description, HelpPlace place);

std::vector<HelpRow> keys_help_entries(const App& app);
std::vector<HelpEntry> kind_help_entries(const App& app);
std::vector<ShortcutEntry> shortcuts_entries(const App& app);

// The list the panel beside the writing shows, as (key, text) pairs; empty with neither list.
std::vector<ShortcutEntry> side_list(const App& app);
// How many entries from `start` a panel of `rows` rows shows.
std::size_t help_panel_fit(const std::vector<ShortcutEntry>& list, std::size_t start,
                           std::size_t rows);
// Fills the view's list beside the writing for a body `height` rows high, keeping
// App::panel_top within the list and writing App::panel_rows.
void fill_side_panel(App& app, View& view, std::size_t height);

}  // namespace qw
