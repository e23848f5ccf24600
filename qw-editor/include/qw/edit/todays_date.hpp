#pragma once
// Today's date as a letter or a dated line shows it: "3 March 2026".
#include <cstdint>
#include <string>

namespace qw {

std::string todays_date_text();
// The same for a moment (seconds since 1970) and a UTC offset.
std::string date_text_of(std::int64_t moment, std::int64_t offset);

}  // namespace qw
