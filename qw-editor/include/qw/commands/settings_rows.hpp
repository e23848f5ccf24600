#pragma once
// The menu rows that show a setting's value and change it in place, and the kinds of new piece.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/ornament.hpp"

namespace qw {

// The update channel row for the "updates" setting ("on", "betas" or anything else for off).
MenuEntry update_channel_entry(std::string_view updates);
// The text size row for one of "smallest", "smaller", "normal", "larger", "largest".
MenuEntry text_size_entry(std::string_view size);
// The update row: the status while a download or a look runs, else a check, or for the version
// on offer its install (it waits to be installed) or the restart into it (it is in place).
MenuEntry update_action_entry(std::string_view status, const std::optional<std::string>& offered,
                              bool install);
// The "Start something new" rows, in the order Journal, Novel, Screenplay, Poetry, Article.
std::vector<MenuEntry> new_piece_entries();
// The sort key of a new-piece row's label.
std::size_t new_piece_rank(std::string_view label);

// The "Page layout" menu: one row per layout that can be chosen (a letter layout only when it is
// the piece's own), the piece's marked and chosen, then the touches rows.
Menu layout_menu_entries(std::string_view preset_id, std::vector<MenuEntry> touches);

// The rows of the touches of the layout in use, each only when its input is given.
struct LayoutTouches {
    bool article = false;
    bool journal = false;
    bool drop_caps = false;
    std::uint8_t drop_cap_lines = 2;
    std::optional<Ornament> break_ornament;
    std::optional<Ornament> chapter_ornament;
};
std::vector<MenuEntry> layout_touches_entries(const LayoutTouches& touches);

// The order of two release names: by semantic-version precedence, then by build metadata
// (compared as pre-release identifiers are); a name that is no version comes first, and two
// such names are equivalent.
std::weak_ordering version_order(std::string_view a, std::string_view b);

}  // namespace qw
