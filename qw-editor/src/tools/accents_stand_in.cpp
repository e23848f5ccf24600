// Stand-in until holding a letter opens the accent chooser: a held key repeats as usual.
#include "qw/app.hpp"

namespace qw {

bool App::hold_for_accents(char32_t) {
    return false;
}

}  // namespace qw
