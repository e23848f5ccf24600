// Stand-in until the screenplay completions are built: nothing is ever offered.
#include "qw/edit/suggestion.hpp"

namespace qw {

bool accept_suggestion(App&) { return false; }

}  // namespace qw
