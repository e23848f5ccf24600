#pragma once
// Journal entry headings: the long date of a day and the colon that ends a heading's date.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The local day number of the date a heading's text starts with; none when it starts with none.
std::optional<std::int64_t> entry_heading_date(std::string_view heading);

// "Thursday, 1 January 1970": the weekday, the day, the month and the year of the moment.
std::string date_heading(std::int64_t moment, std::int64_t offset);

// The first ":" that does not stand between two digits (the colon of 10:30 is passed over).
std::optional<std::size_t> heading_title_colon(std::string_view text);

}  // namespace qw
