// Stand-in until the outline is built: it neither opens nor takes a key.
#include "qw/app.hpp"

namespace qw {

void App::build_outline() {}

bool App::outline_key(Key, bool) {
    return false;
}

}  // namespace qw
