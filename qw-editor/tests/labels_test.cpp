/*
 * Checks how moments and folders are turned into the short texts the writer reads. Moments are
 * seconds since 1970 in UTC, and the offset is passed in with them, so the results do not depend
 * on the machine's time zone. The choice between a time, "yesterday", a weekday and a date rests
 * on local days, which is why several cases sit close to midnight. The folder labels depend on
 * HOME, which their test sets and then removes.
 */
#include "qw/storage/labels.hpp"

#include "test_home.hpp"

namespace qw {
namespace {

// Seconds east of UTC, added to a moment to get local time. With one hour, the last hour of a UTC
// day already belongs to the next local day.
constexpr std::int64_t kOffset = 3600;
constexpr std::int64_t kDay = 86'400;
// 2025-01-03 00:00 UTC, a Friday.
constexpr std::int64_t kJan3 = 1'735'862'400;

TEST(Labels, FormatDateTimeAndCalendar) {
    EXPECT_EQ(format_date_time(0, 0), "1970-01-01 00:00:00");
    EXPECT_EQ(format_date_time(kJan3 + 14 * 3600 + 5 * 60 + 9, 0), "2025-01-03 14:05:09");
    // Days round down and not towards zero, so second -1 belongs to day -1, at 23:59:59.
    EXPECT_EQ(format_date_time(-1, 0), "1969-12-31 23:59:59");
    EXPECT_EQ(format_date_time(951'782'400, 0), "2000-02-29 00:00:00");
    EXPECT_EQ(format_date_time(kJan3 - 1800, kOffset), "2025-01-03 00:30:00");
    EXPECT_EQ(format_date_time(0, -5 * 3600 - 30 * 60), "1969-12-31 18:30:00");
    EXPECT_EQ(local_day(-1, 0), -1);
    EXPECT_EQ(weekday_date_label(-3, 3), "Thursday");  // before 1970 counts as day 0
}

TEST(Labels, TodayAndYesterdayFollowTheOffset) {
    const std::int64_t moment = kJan3 - 1800;  // 23:30 UTC on 2 January
    // 00:10 local time on 3 January, which is 23:10 UTC on the 2nd. It shares its local day with
    // the moment above, so the labels treat that moment as today's.
    const std::int64_t jan3_0010 = kJan3 + 10 * 60 - kOffset;
    EXPECT_EQ(when_label(moment, jan3_0010, kOffset), "00:30");
    EXPECT_EQ(relative_date_label(moment, jan3_0010, kOffset), "today 00:30");
    EXPECT_EQ(relative_date_label(moment, jan3_0010 + kDay, kOffset), "yesterday");
    // Unlike relative_date_label, this one has no word for yesterday and goes straight to the
    // date.
    EXPECT_EQ(when_label(moment, jan3_0010 + kDay, kOffset), "Fri 3 Jan");
    EXPECT_EQ(when_label(moment, jan3_0010 + 3600, 0),
              "Thu 2 Jan");  // in UTC it was the day before
}

TEST(Labels, AgeLabel) {
    const std::int64_t now = kJan3 + 20 * 3600;
    // Now is 21:00 local. Twenty hours back is 01:00 on the same day and still counts in hours,
    // while 22 hours back is 23:00 the day before and gets a date. A moment in the future reads as
    // "just now".
    const std::pair<std::int64_t, const char*> cases[] = {
        {59, "just now"}, {60, "1m ago"},     {3599, "59m ago"},      {7260, "2h01 ago"},
        {7230, "2h ago"}, {-500, "just now"}, {20 * 3600, "20h ago"}, {22 * 3600, "Thu 2 Jan"},
    };
    for (const auto& [age, want] : cases)
        EXPECT_EQ(age_label(now - age, now, kOffset), want) << age;
}

TEST(Labels, RelativeAndDateLabels) {
    const std::int64_t now = kJan3 + 22 * kDay + 16 * 3600;  // 25 January 2025, 17:00 local
    const std::int64_t at1405 = 13 * 3600 + 5 * 60;          // 14:05 local
    EXPECT_EQ(relative_date_label(now - 6 * kDay, now, kOffset), "Sunday");
    // Seven days back falls on today's weekday, where a bare day name would be ambiguous, so the
    // date takes over.
    EXPECT_EQ(relative_date_label(now - 7 * kDay, now, kOffset), "18 January");
    EXPECT_EQ(relative_date_label(now + kDay, now, kOffset), "26 January");
    EXPECT_EQ(date_label(kJan3 + 9 * kDay + at1405, now, kOffset), "12 January, 14:05");
    // 2024 had 366 days, so this is the same date one year earlier. For another year, the year
    // takes the place of the time.
    EXPECT_EQ(date_label(kJan3 - 366 * kDay + at1405, now, kOffset), "3 January 2024");
    EXPECT_EQ(date_label(now - kDay, now, kOffset), "yesterday, 17:00");
    EXPECT_EQ(date_label(now - 3600, now, kOffset), "today 16:00");
}

TEST(Labels, ShortDateAndTwelveHourLabels) {
    const std::int64_t today = local_day(kJan3, kOffset);
    EXPECT_EQ(weekday_date_label(today, today), "today");
    // The third argument is the text shown in place of "today".
    EXPECT_EQ(weekday_date_label(today, today, "3:05pm"), "3:05pm");
    EXPECT_EQ(weekday_date_label(today - 1, today), "yesterday");
    EXPECT_EQ(weekday_date_label(today - 366, today), "3 Jan '24");
    EXPECT_EQ(weekday_date_label(today, today + 30), "3 Jan");

    const std::int64_t at = kJan3 + 14 * 3600 + 5 * 60;  // 15:05 local
    EXPECT_EQ(twelve_hour_time(at, kOffset), "3:05pm");
    // Five minutes past local midnight: hour 0 is written as 12am, and noon below as 12pm.
    EXPECT_EQ(twelve_hour_time(kJan3 - kOffset + 5 * 60, kOffset), "12:05am");
    EXPECT_EQ(twelve_hour_time(kJan3 - kOffset + 12 * 3600, kOffset), "12:00pm");
    EXPECT_EQ(day_and_time_label(at, at + 60, kOffset), "3:05pm");
    EXPECT_EQ(day_and_time_label(at, at + kDay, kOffset), "yesterday");
    EXPECT_EQ(date_and_time_label(at, at + 60, kOffset), "3:05pm");
    // The time stays after "yesterday" here, where day_and_time_label drops it.
    EXPECT_EQ(date_and_time_label(at, at + kDay, kOffset), "yesterday, 3:05pm");
    EXPECT_EQ(date_and_time_label(at - 366 * kDay, at, kOffset), "3 Jan '24, 3:05pm");
    EXPECT_EQ(last_written_label(at, kOffset), "Friday 3 January 2025 at 3:05pm");
}

TEST(Labels, UtcOffsetFromDate) {
    EXPECT_EQ(parse_utc_offset("+0100\n"), 3600);
    // The sign covers the minutes too: the result is -19800, not -16200.
    EXPECT_EQ(parse_utc_offset("-0530"), -(5 * 3600 + 30 * 60));
    EXPECT_EQ(parse_utc_offset("+05"), 5 * 3600);
    EXPECT_EQ(parse_utc_offset(""), 0);
    EXPECT_EQ(parse_utc_offset("  -0000 "), 0);
    EXPECT_EQ(parse_utc_offset("+1345"), 49500);
    EXPECT_EQ(parse_utc_offset("-0330"), -12600);
}

class FolderShortText : public test::TestHome {};

TEST_F(FolderShortText, HomeAndOutside) {
    ::setenv("HOME", "/home/w", 1);
    // The home folder itself and folders outside it end in a slash, while a folder inside it loses
    // its own.
    EXPECT_EQ(folder_short_text("/home/w"), "~/");
    EXPECT_EQ(folder_short_text("/home/w/Documents/Writing/"), "~/Documents/Writing");
    EXPECT_EQ(folder_short_text("/srv/writing"), "/srv/writing/");
    EXPECT_EQ(folder_short_text("/x/Android/data/q/files"), "Quenwick's own folder on this device");
    ::unsetenv("HOME");
    // With HOME unset there is nothing to shorten against, so the path is shown whole.
    EXPECT_EQ(folder_short_text("/home/w/Documents"), "/home/w/Documents/");
}

}  // namespace
}  // namespace qw
