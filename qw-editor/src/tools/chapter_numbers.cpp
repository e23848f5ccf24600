// Stand-ins until automatic chapter numbering is built: no heading carries an automatic number
// and nothing is renumbered.
#include "qw/app.hpp"

namespace qw {

std::optional<std::size_t> App::chapter_number_prefix(std::size_t) const { return {}; }

void App::renumber_chapters() {}

}  // namespace qw
