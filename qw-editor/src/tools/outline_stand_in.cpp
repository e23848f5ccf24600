// Stand-in until the outline screen is built: it takes no key.
#include "qw/app.hpp"

namespace qw {

bool App::outline_key(Key, bool) {
    return false;
}

}  // namespace qw
