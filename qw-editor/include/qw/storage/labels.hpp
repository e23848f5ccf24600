#pragma once
// Date and time labels in English and local time, from whole seconds since 1970 and one UTC
// offset fixed for the run. Each label has a form taking the offset, so it can be pinned.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// Seconds east of UTC from `date +%z`, worked out on first use and kept for the run; 0 when
// `date` can't run.
std::int64_t local_utc_offset();
// The offset an output of `date +%z` gives ("+0100", "-0530").
std::int64_t parse_utc_offset(std::string_view date_output);

// Now in whole seconds since 1970; none before 1970.
std::optional<std::int64_t> unix_seconds_now();
// A wall-clock time in whole seconds since 1970; 0 before 1970.
std::int64_t unix_seconds(std::chrono::system_clock::time_point time);

// The local day number (day 0 is Thursday 1 January 1970), rounded towards minus infinity.
std::int64_t local_day(std::int64_t moment, std::int64_t offset);

// "January" to "December" for months 1 to 12, the month held to that range.
std::string_view month_name(unsigned month);
// "Thursday" for day 0 (1 January 1970) and so on round the week.
std::string_view weekday_name(std::int64_t day);

// "2025-01-03 14:05:09".
std::string format_date_time(std::int64_t moment, std::int64_t offset);
// "3:05pm".
std::string twelve_hour_time(std::int64_t moment, std::int64_t offset);

// "14:05" today, else "Thu 3 Jan".
std::string when_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
std::string when_label(std::int64_t moment, std::int64_t now);
// "just now", "5m ago", "2h05 ago", else the when_label date.
std::string age_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
std::string age_label(std::int64_t moment, std::int64_t now);
// "today 14:05", "yesterday", "Monday", "3 January", "3 January 2024".
std::string relative_date_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
std::string relative_date_label(std::chrono::system_clock::time_point time);
// The relative label with the time added where it has none: "yesterday, 14:05".
std::string date_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
std::string date_label(std::int64_t moment);
// "today" (or `today_text`), "yesterday", "Monday", "3 Jan", "3 Jan '24".
std::string weekday_date_label(std::int64_t day, std::int64_t today,
                               std::optional<std::string_view> today_text = std::nullopt);
// "3:05pm" today, else the short date.
std::string day_and_time_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
// "3:05pm" today, else "yesterday, 3:05pm", "3 Jan '24, 3:05pm".
std::string date_and_time_label(std::int64_t moment, std::int64_t now, std::int64_t offset);
// "Friday 3 January 2025 at 3:05pm".
std::string last_written_label(std::int64_t moment, std::int64_t offset);

// A folder in a few messages: "~/Documents", "~/" for home, "/media/usb/Writing/" outside it.
std::string folder_short_text(const std::filesystem::path& folder);

}  // namespace qw
