#pragma once
// The menu rows that show a setting's value and change it in place, and the kinds of new piece.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"

namespace qw {

// The update channel row for the "updates" setting ("on", "betas" or anything else for off).
MenuEntry update_channel_entry(std::string_view updates);
// The text size row for one of "smallest", "smaller", "normal", "larger", "largest".
MenuEntry text_size_entry(std::string_view size);
// The update row: the status while a download or a look runs, else a check or the restart into
// the version on offer.
MenuEntry update_action_entry(std::string_view status, const std::optional<std::string>& offered);
// The "Start something new" rows, in the order Journal, Novel, Screenplay, Poetry, Article.
std::vector<MenuEntry> new_piece_entries();
// The sort key of a new-piece row's label.
std::size_t new_piece_rank(std::string_view label);

}  // namespace qw
