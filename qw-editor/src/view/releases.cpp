// Stand-in until the release list is built into the program: no releases known.
#include "qw/view/releases.hpp"

namespace qw {

const std::vector<ReleaseEntry>& release_list() {
    static const std::vector<ReleaseEntry> none;
    return none;
}

}  // namespace qw
