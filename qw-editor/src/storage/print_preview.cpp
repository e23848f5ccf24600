#include "qw/app.hpp"

namespace qw {

// The printed-page view's status line comes with the export commands; until then it is the hint
// put in its place, none by default.
std::optional<std::string> App::print_preview() const {
    return preview_hint;
}

}  // namespace qw
