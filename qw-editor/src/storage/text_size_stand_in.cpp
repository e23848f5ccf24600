// Stand-in until the text-size setting is built: the middle of its five column counts.
#include "qw/app.hpp"

namespace qw {

std::size_t App::text_columns() const {
    return 44;
}

}  // namespace qw
