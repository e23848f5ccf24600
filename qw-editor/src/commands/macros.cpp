// The writer's recorded macros.
#include "qw/commands/keys.hpp"

namespace qw {

MacroTable load_macros() { return {}; }

}  // namespace qw
