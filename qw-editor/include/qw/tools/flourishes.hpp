#pragma once
// The chooser of the flourish under chapter headings.
#include <string_view>

#include "qw/commands/menu.hpp"

namespace qw {

// The flourish menu, the current ornament's row marked and chosen (the first when none is).
Menu flourish_choices(std::string_view current);

}  // namespace qw
