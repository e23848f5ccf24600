// Stand-in until the journal's entry dates are built: no date is written.
#include "qw/app.hpp"

namespace qw {

void App::fill_entry_date(std::size_t) {}

}  // namespace qw
