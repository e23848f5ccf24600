#pragma once
// The rows of the four submenus a command opens: the paragraph styles of the piece's kind,
// printing and exporting, the settings and starting something new.
#include "qw/commands/command.hpp"
#include "qw/commands/menu.hpp"

namespace qw {

// The submenu's rows for a piece of the kind the flags name, titled, selection 0. Styles gives
// the prose, letter, article or screenplay list; poems have their own (below).
Menu submenu_entries(Submenu submenu, bool screenplay, bool letter, bool article,
                     bool scene_numbers);
// The paragraph styles of a book of poems.
Menu poetry_style_entries();

}  // namespace qw
