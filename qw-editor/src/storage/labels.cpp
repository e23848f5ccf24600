/*
 * Turns moments in Unix seconds into the dates, times and ages shown to the writer. A moment and a
 * UTC offset are added and split into a local day number, a calendar date and clock parts, and the
 * labels are chosen by comparing local day numbers, not elapsed hours. Most label functions take
 * `now` and the offset as arguments, so their result depends on those alone; the shorter overloads
 * fill them in from the clock and from an offset asked of the system once and then kept.
 * Shortening a folder's path for display stands apart from the rest.
 */
#include "qw/edit/clock.hpp"
#include "qw/storage/labels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/length.hpp"
#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Both weekday tables start at Thursday because day 0, 1 January 1970, was one.
constexpr std::array<const char*, 7> kShortWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};
constexpr std::array<const char*, 7> kWeekdays = {"Thursday", "Friday",  "Saturday", "Sunday",
                                                  "Monday",   "Tuesday", "Wednesday"};
constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

constexpr std::int64_t kDay = 86'400;

struct Civil {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;    // 1 to 31
};

// Days since 1970 to the proleptic Gregorian date, by 400-year eras counted from March.
Civil civil_from_days(std::int64_t z) {
    // Moves day 0 from 1 January 1970 to 1 March of year 0, so a leap day falls at the end of a
    // counted year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of
    // that year.
    z += 719'468;
    const std::int64_t era = floor_div(z, 146'097);
    const auto doe = static_cast<std::uint64_t>(z - era * 146'097);
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them from March span 153 days. Day 306 gives month
    // 10 and day 1, which is 1 January.
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year counted from March, so they belong to the next calendar
    // year: 1969 becomes 1970 in the example.
    return {y + (m <= 2), m, d};
}

unsigned weekday_index(std::int64_t day) {
    // The second modulo keeps days before 1970 in range: day -1 gives 6, a Wednesday.
    return static_cast<unsigned>(((day % 7) + 7) % 7);
}

struct Local {
    std::int64_t day;
    Civil date;
    unsigned hour, minute, second;
};

Local local_time(std::int64_t moment, std::int64_t offset) {
    const std::int64_t t = moment + offset;
    // Rounding down keeps the seconds within 0 to 86399 before 1970 too. Moment 3600 at offset
    // -18000 is -14400, so day -1 and 72000 seconds, or 20:00.
    const std::int64_t day = floor_div(t, kDay);
    const std::int64_t secs = t - day * kDay;
    return {day, civil_from_days(day), static_cast<unsigned>(secs / 3600),
            static_cast<unsigned>(secs / 60 % 60), static_cast<unsigned>(secs % 60)};
}

std::string hours_minutes(const Local& l) {
    return fmt::format("{:02}:{:02}", l.hour, l.minute);
}

}  // namespace

// Reads the first four digits and skips everything else, so "+0530" and "+05:30" both give 19800.
// Two or three digits count as hours alone, and fewer give 0.
std::int64_t parse_utc_offset(std::string_view out) {
    out = trim_white_space(out);
    const bool negative = out.starts_with('-');
    int digits[4] = {0, 0, 0, 0};
    int n = 0;
    for (char c : out)
        if (c >= '0' && c <= '9' && n < 4) digits[n++] = c - '0';
    const std::int64_t hours = n >= 2 ? digits[0] * 10 + digits[1] : 0;
    const std::int64_t minutes = n >= 4 ? digits[2] * 10 + digits[3] : 0;
    const std::int64_t total = hours * 3600 + minutes * 60;
    return negative ? -total : total;
}

// The command runs on the first call only, which may wait up to five seconds for it. A failure
// gives 0, and that is kept for the life of the process as well.
std::int64_t local_utc_offset() {
    static const std::int64_t offset = [] {
        ChildCommand date;
        date.argv = {"date", "+%z"};
        date.timeout = std::chrono::seconds(5);
        auto r = run_child(date);
        return r && r->ok() ? parse_utc_offset(r->out) : std::int64_t{0};
    }();
    return offset;
}

std::int64_t unix_seconds(std::chrono::system_clock::time_point time) {
    const auto s =
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return s < 0 ? 0 : s;
}

std::optional<std::int64_t> unix_seconds_now() {
    const std::int64_t s = wall_seconds_now();
    if (s < 0) return std::nullopt;
    return s;
}

std::int64_t local_day(std::int64_t moment, std::int64_t offset) {
    return floor_div(moment + offset, kDay);
}

std::string_view month_name(unsigned month) {
    // Out-of-range months are pulled to the nearest end, 0 to January and 13 to December, so the
    // table is never overrun.
    return kMonths[std::clamp(month, 1u, 12u) - 1];
}

std::string_view weekday_name(std::int64_t day) {
    return kWeekdays[weekday_index(day)];
}

std::string format_date_time(std::int64_t moment, std::int64_t offset) {
    const Local l = local_time(moment, offset);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", l.date.year, l.date.month, l.date.day,
                       l.hour, l.minute, l.second);
}

std::string twelve_hour_time(std::int64_t moment, std::int64_t offset) {
    const Local l = local_time(moment, offset);
    // Hours 0 and 12 both show as 12, told apart by am and pm; 13 becomes 1.
    const unsigned h12 = l.hour % 12 == 0 ? 12 : l.hour % 12;
    return fmt::format("{}:{:02}{}", h12, l.minute, l.hour < 12 ? "am" : "pm");
}

std::string when_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    const Local l = local_time(moment, offset);
    if (l.day == local_day(now, offset)) return hours_minutes(l);
    return fmt::format("{} {} {}", kShortWeekdays[weekday_index(l.day)], l.date.day,
                       kShortMonths[l.date.month - 1]);
}
std::string when_label(std::int64_t moment, std::int64_t now) {
    return when_label(moment, now, local_utc_offset());
}

std::string age_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    // A moment later than `now` counts as age 0, so it reads "just now".
    const std::int64_t age = now > moment ? now - moment : 0;
    if (age < 60) return "just now";
    if (age < 3600) return fmt::format("{}m ago", age / 60);
    std::string when = when_label(moment, now, offset);
    // A colon appears only in the clock form, so this tells whether the moment is today. Something
    // from 23:00 seen at 01:00 gets its date, not "2h ago".
    if (when.find(':') == std::string::npos) return when;
    const std::int64_t rest = age % 3600;
    // An age of 7500 seconds leaves 300 past the second hour and reads "2h05 ago".
    if (rest > 59) return fmt::format("{}h{:02} ago", age / 3600, rest / 60);
    return fmt::format("{}h ago", age / 3600);
}
std::string age_label(std::int64_t moment, std::int64_t now) {
    return age_label(moment, now, local_utc_offset());
}

std::string relative_date_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    const Local l = local_time(moment, offset);
    const Local today = local_time(now, offset);
    const std::int64_t d = today.day - l.day;
    if (d == 0) return "today " + hours_minutes(l);
    if (d == 1) return "yesterday";
    // Stops at six days, since seven would give today's own weekday name. A future day has a
    // negative `d` and falls through to the dates.
    if (d >= 2 && d <= 6) return kWeekdays[weekday_index(l.day)];
    if (l.date.year == today.date.year)
        return fmt::format("{} {}", l.date.day, kMonths[l.date.month - 1]);
    return fmt::format("{} {} {:04}", l.date.day, kMonths[l.date.month - 1], l.date.year);
}
std::string relative_date_label(std::chrono::system_clock::time_point time) {
    return relative_date_label(unix_seconds(time), unix_seconds_now().value_or(0),
                               local_utc_offset());
}

std::string date_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    std::string label = relative_date_label(moment, now, offset);
    const auto digits =
        std::count_if(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Three or more digits mean the label holds a year, and it is left without a time. "31
    // January" has only two, so the time is added, as it is to "yesterday" and the weekday names.
    if (label.starts_with("today") || digits >= 3) return label;
    return label + ", " + hours_minutes(local_time(moment, offset));
}
std::string date_label(std::int64_t moment) {
    return date_label(moment, unix_seconds_now().value_or(0), local_utc_offset());
}

// Works on local day numbers, not moments. `today_text` stands in for the word "today", which lets
// callers show a time there.
std::string weekday_date_label(std::int64_t day, std::int64_t today,
                               std::optional<std::string_view> today_text) {
    if (day < 0) day = 0;
    const std::int64_t d = today - day;
    if (d == 0) return today_text ? std::string(*today_text) : std::string("today");
    if (d == 1) return "yesterday";
    if (d >= 2 && d <= 6) return kWeekdays[weekday_index(day)];
    const Civil date = civil_from_days(day);
    if (date.year == civil_from_days(today).year)
        return fmt::format("{} {}", date.day, kShortMonths[date.month - 1]);
    return fmt::format("{} {} '{:02}", date.day, kShortMonths[date.month - 1],
                       ((date.year % 100) + 100) % 100);
}

std::string day_and_time_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    return weekday_date_label(local_day(moment, offset), local_day(now, offset),
                              twelve_hour_time(moment, offset));
}

std::string date_and_time_label(std::int64_t moment, std::int64_t now, std::int64_t offset) {
    const std::string time = twelve_hour_time(moment, offset);
    std::string label = weekday_date_label(local_day(moment, offset), local_day(now, offset), time);
    // The label equals the time only for today, where adding it again would give "2:05pm, 2:05pm".
    if (label == time) return time;
    return label + ", " + time;
}

std::string last_written_label(std::int64_t moment, std::int64_t offset) {
    const Local l = local_time(moment, offset);
    return fmt::format("{} {} {} {:04} at {}", kWeekdays[weekday_index(l.day)], l.date.day,
                       kMonths[l.date.month - 1], l.date.year, twelve_hour_time(moment, offset));
}

std::string folder_short_text(const std::filesystem::path& folder) {
    const std::string text = path_text(folder);
    // Tested before the home folder, so app storage that lies under home still gets this name.
    if (is_app_storage_path(text)) return "Quenwick's own folder on this device";
    if (auto home = home_dir(); home && path_is_inside(folder, *home)) {
        PathComponents f = path_components(folder.native());
        PathComponents h = path_components(home->native());
        std::string out = "~/";
        // Skips as many names as home has: with home /home/user, /home/user/Writing/Drafts becomes
        // "~/Writing/Drafts".
        for (std::size_t i = h.names.size(); i < f.names.size(); ++i) {
            if (i > h.names.size()) out += '/';
            out += utf8_lossy(f.names[i]);
        }
        return out;
    }
    return text + "/";
}

}  // namespace qw
