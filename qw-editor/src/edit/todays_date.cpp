// Today's date from the local date-and-time text, so it agrees with every other label.
#include "qw/edit/todays_date.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "qw/storage/labels.hpp"
#include "qw/storage/text.hpp"

namespace qw {

namespace {

std::uint64_t part_or(std::string_view text, std::size_t at, std::size_t len, std::uint64_t fallback) {
    if (at + len > text.size()) return fallback;
    return parse_unsigned(text.substr(at, len)).value_or(fallback);
}

}  // namespace

std::string date_text_of(std::int64_t moment, std::int64_t offset) {
    static constexpr std::array<std::string_view, 12> months = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    std::string text = format_date_time(moment, offset);
    std::string_view view = text;
    if (view.starts_with('+')) view.remove_prefix(1);
    const std::uint64_t year = part_or(view, 0, 4, 2026);
    std::uint64_t month = part_or(view, 5, 2, 1);
    const std::uint64_t day = part_or(view, 8, 2, 1);
    if (month == 0) month = 1;
    if (month > 12) month = 12;
    return fmt::format("{} {} {}", day, months[month - 1], year);
}

std::string todays_date_text() {
    return date_text_of(unix_seconds_now().value_or(0), local_utc_offset());
}

}  // namespace qw
