// Today's date in words, read back from the local date-and-time text so that it agrees with
// every other date the editor shows.
#include "qw/edit/todays_date.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string_view>

#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"

namespace qw {

namespace {

// Writes a date as day, month name and year by cutting fixed columns from the text of
// format_date_time. todays_date_text passes in the current time and local offset, and date_text_at
// does the rest.
constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::optional<std::uint64_t> digits_at(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return std::nullopt;
    const std::string_view part = text.substr(at, n);
    if (part.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return parse_unsigned(part);
}

}  // namespace

std::string date_text_at(std::int64_t moment, std::int64_t offset) {
    const std::string formatted = format_date_time(moment, offset);
    std::string_view local = formatted;
    if (local.starts_with('+')) local.remove_prefix(1);
    // Columns 0, 5 and 8 hold year, month and day; parsing them as numbers drops leading zeros, so
    // "2024-03-09" gives "9 March 2024".
    const std::uint64_t year = digits_at(local, 0, 4).value_or(2026);
    const std::uint64_t month = digits_at(local, 5, 2).value_or(1);
    const std::uint64_t day = digits_at(local, 8, 2).value_or(1);
    // Clamping to 1..12 keeps m - 1 inside month_names: 0 becomes January, 13 December.
    const std::size_t m = month == 0 ? 1 : (month > 12 ? 12 : month);
    return fmt::format("{} {} {}", day, month_names[m - 1], year);
}

std::string todays_date_text() {
    // An unreadable clock counts as moment 0.
    return date_text_at(unix_seconds_now().value_or(0), local_utc_offset());
}

}  // namespace qw
