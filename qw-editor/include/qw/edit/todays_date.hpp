#pragma once
// Today's date as a letter or a dated line shows it.
#include <cstdint>
#include <string>

namespace qw {

// "3 March 2026": the day without a leading zero, the month's name and the year.
std::string todays_date_text();
// The same for a moment (seconds since 1970) at a UTC offset (seconds east).
std::string date_text_at(std::int64_t moment, std::int64_t offset);

}  // namespace qw
