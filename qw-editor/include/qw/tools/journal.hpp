#pragma once
// Journal entry headings and the long dates that journals and letters share. Dates are day
// numbers: signed days since Thursday 1 January 1970 in the proleptic Gregorian calendar;
// moments are seconds since 1970 with an offset from UTC in seconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The date an entry heading starts with. The weekday and the year are slices of the heading's
// text, so the date lives no longer than that text.
struct EntryDate {
    std::string_view weekday;  // as typed: "mon"
    std::string_view month;    // the full name, whatever was typed: "March"
    std::uint32_t day = 0;     // 1 to 31
    std::string_view year;     // as typed: four ASCII digits

    bool operator==(const EntryDate&) const = default;
};

// "Thursday, 1 January 1970": the weekday, the day, the month and the year of the moment.
std::string date_heading(std::int64_t moment, std::int64_t offset);
// The long date of today on the wall clock, in local time.
std::string today_heading();

// "2025-03-03" to "Monday, 3 March 2025"; none for a month outside 1 to 12, a day before 1970
// or parts that don't read as numbers. The day is not held to the month's length.
std::optional<std::string> iso_date_heading(std::string_view text);

// The date at the start of an entry heading: weekday, day, month and four-digit year, with an
// optional time of day, before the title colon; none when the heading doesn't start so.
std::optional<EntryDate> entry_heading_date(std::string_view heading);

// The first ":" that does not stand between two digits (the colon of 10:30 is passed over).
std::optional<std::size_t> heading_title_colon(std::string_view text);

// The day number of the date an entry heading starts with.
std::optional<std::int64_t> entry_heading_days(std::string_view heading);

// The day number of a date; the month is a full English name in any case, the day 1 to 31
// (31 April counts as 1 May).
std::optional<std::int64_t> days_since_epoch(std::int64_t year, std::string_view month,
                                             std::uint32_t day);
// "Monday" and so on for the same date.
std::optional<std::string_view> weekday_of(std::int64_t year, std::string_view month,
                                           std::uint32_t day);

// "10:30", "10.30am", "7pm" are times of day; "7" and "p.m." are not.
bool is_time_word(std::string_view word);

// The heading with its date written out in full and its weekday put right: "mon 3rd mar 2025
// 10:30am: Walk" becomes "Monday, 3 March 2025, 10:30am: Walk"; none without a date.
std::optional<std::string> normalise_entry_heading(std::string_view heading);

}  // namespace qw
