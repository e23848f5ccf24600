#pragma once
// Journal entry headings: the date an entry heading starts with.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

// The local day number of the date a heading's text starts with; none when it starts with none.
std::optional<std::int64_t> entry_heading_date(std::string_view heading);

}  // namespace qw
