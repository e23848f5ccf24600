#include "qw/app.hpp"

namespace qw {

// The printed-page view's status line comes with the export commands; until then it has none.
std::optional<std::string> App::print_preview() const {
    return std::nullopt;
}

}  // namespace qw
