// Stand-in until the farewell note is built: the program leaves without one.
#include "qw/app.hpp"

namespace qw {

std::optional<std::string> App::farewell() const {
    return std::nullopt;
}

}  // namespace qw
