// Stand-ins until the journal's dates are read: no heading carries a date, and opening a journal
// changes nothing.
#include "qw/app.hpp"
#include "qw/tools/journal.hpp"

namespace qw {

std::optional<std::int64_t> entry_heading_date(std::string_view /*heading*/) {
    return std::nullopt;
}

void App::open_journal_entry() {}

}  // namespace qw
