// The two hooks the editing core calls around every edit. Chapter headings keep the numbers the
// writer gives them: no heading carries a number the program keeps, and nothing is renumbered.
#include "qw/app.hpp"

namespace qw {

std::optional<std::size_t> App::chapter_number_prefix(std::size_t) const {
    return {};
}

void App::renumber_chapters() {}

}  // namespace qw
