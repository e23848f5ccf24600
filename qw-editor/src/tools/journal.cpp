// Long dates and the reading of journal entry headings, all on one day-number formula.
#include "qw/tools/journal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/length.hpp"
#include "qw/storage/labels.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

constexpr std::int64_t kDay = 86'400;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Reads exactly `count` digits and gives none if the text is too short or another character is
// among them.
std::optional<unsigned> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return {};
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return {};
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

// The day number of a civil date (month 1 to 12), by 400-year eras counted from March; none
// when it passes 64 bits.
std::optional<std::int64_t> day_number(std::int64_t year, unsigned month, std::int64_t day) {
    // January and February count with the year before, so a leap day falls at the very end of a
    // counted year and m runs from 0 for March to 11 for February.
    const bool early = month <= 2;
    std::int64_t y = 0;
    if (__builtin_sub_overflow(year, early ? 1 : 0, &y)) return {};
    const std::int64_t m = early ? month + 9 : month - 3;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - 400 * era;
    std::int64_t days = 0;
    if (__builtin_mul_overflow(era, std::int64_t{146'097}, &days)) return {};
    // The last constant moves day 0 to 1 January 1970. That date has y 1969, era 4, yoe 369 and m
    // 10: 584,388 days for the eras and -584,389 within the era make -1, and adding day 1 gives 0.
    const std::int64_t within_era = 365 * yoe + yoe / 4 - yoe / 100 + (153 * m + 2) / 5 - 719'469;
    if (__builtin_add_overflow(days, within_era, &days)) return {};
    if (__builtin_add_overflow(days, day, &days)) return {};
    return days;
}

// 1 to 12 for a whole month name in any ASCII case.
std::optional<unsigned> full_month_number(std::string_view name) {
    for (unsigned m = 1; m <= 12; ++m)
        if (same_ignoring_ascii_case(name, month_name(m))) return m;
    return {};
}

unsigned month_number_of(const EntryDate& date) {
    return full_month_number(date.month).value_or(1);
}

// A signed decimal with an optional leading sign; none when it doesn't read or overflows.
std::optional<std::int64_t> signed_number(std::string_view text) {
    if (text.starts_with('+')) {
        // from_chars takes a minus but no plus, so the plus is removed by hand. The next test is
        // needed because "+-5" would otherwise read as -5.
        text.remove_prefix(1);
        if (text.starts_with('-')) return {};
    }
    if (text.empty()) return {};
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end is compared too, since from_chars stops without an error at the first character it
    // can't use, as in "12a".
    if (ec != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

// The words of a date part: the pieces between white space and commas.
std::vector<std::string_view> date_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::string_view piece : split_white_space(text)) {
        // Empty pieces are dropped, so "Monday,4" gives two words and a comma standing alone gives
        // none. The words are views into `text` and must not outlive it.
        for (std::size_t start = 0; start <= piece.size();) {
            const std::size_t comma = std::min(piece.find(',', start), piece.size());
            if (comma > start) words.push_back(piece.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return words;
}

// The title after the colon is cut off first, so its words can't be counted as parts of the date.
std::string_view date_part(std::string_view heading) {
    const std::optional<std::size_t> colon = heading_title_colon(heading);
    return trim_white_space(heading.substr(0, colon.value_or(heading.size())));
}

bool is_weekday_word(std::string_view word) {
    for (std::int64_t d = 0; d < 7; ++d) {
        const std::string_view name = weekday_name(d);
        if (same_ignoring_ascii_case(word, name) ||
            same_ignoring_ascii_case(word, name.substr(0, 3)))
            return true;
    }
    return false;
}

std::optional<std::uint32_t> day_word(std::string_view word) {
    // Drops endings such as those of "4th" and "21st.", along with any other trailing ASCII
    // letters. A word without digits ends up empty and is refused.
    while (!word.empty() && (word.back() == '.' || is_ascii_letter(word.back())))
        word.remove_suffix(1);
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty() || !std::ranges::all_of(word, is_digit)) return {};
    // Leading zeros read as nothing; past two digits it is no day (and can't overflow).
    word.remove_prefix(std::min(word.find_first_not_of('0'), word.size()));
    if (word.size() > 2) return {};
    std::uint32_t value = 0;
    for (char c : word) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value < 1 || value > 31) return {};
    return value;
}

std::optional<unsigned> month_word(std::string_view word) {
    while (word.ends_with('.')) word.remove_suffix(1);
    // Three letters are the least that tell the months apart, as "Ju" would fit both June and
    // July. Longer beginnings work as well, so "Sept." is September.
    if (word.size() < 3 || word.size() > 15) return {};
    for (unsigned m = 1; m <= 12; ++m) {
        const std::string_view name = month_name(m);
        if (word.size() <= name.size() &&
            same_ignoring_ascii_case(word, name.substr(0, word.size())))
            return m;
    }
    return {};
}

bool is_year_word(std::string_view word) {
    return word.size() == 4 && std::ranges::all_of(word, is_digit);
}

}  // namespace

std::string date_heading(std::int64_t moment, std::int64_t offset) {
    const std::string stamp = format_date_time(moment, offset);
    // The stamp is read by position: the year in characters 0 to 3, the month in 5 and 6, the day
    // in 8 and 9. A change to format_date_time's layout would have to be matched here.
    const unsigned year = digits_at(stamp, 0, 4).value_or(2026);
    const unsigned month = digits_at(stamp, 5, 2).value_or(1);
    const unsigned day = digits_at(stamp, 8, 2).value_or(1);
    return fmt::format("{}, {} {} {}", weekday_name(local_day(moment, offset)), day,
                       month_name(month), year);
}

std::string today_heading() {
    return date_heading(unix_seconds(wall_now()), local_utc_offset());
}

std::optional<std::string> iso_date_heading(std::string_view text) {
    const std::size_t first = text.find('-');
    // A dash in front is refused, so a year can't be negative here.
    if (first == std::string_view::npos || first == 0) return {};
    const std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos) return {};
    // A third dash ends the day, and what follows it is ignored: "2024-03-05-notes" is read as
    // 2024-03-05.
    const std::size_t third = text.find('-', second + 1);
    const std::optional<std::int64_t> year = signed_number(text.substr(0, first));
    const std::optional<std::int64_t> month =
        signed_number(text.substr(first + 1, second - first - 1));
    const std::optional<std::int64_t> day = signed_number(
        text.substr(second + 1, third == std::string_view::npos ? third : third - second - 1));
    if (!year || !month || !day || *month < 1 || *month > 12) return {};
    const std::optional<std::int64_t> days = day_number(*year, static_cast<unsigned>(*month), *day);
    std::int64_t seconds = 0;
    // Days before 1970 are refused, and so are days whose count of seconds would pass 64 bits.
    if (!days || *days < 0 || __builtin_mul_overflow(*days, kDay, &seconds)) return {};
    // The seconds stand for midnight of the day itself, so the offset must be 0 or the date could
    // shift. 2024-03-05 is day 19,787 and becomes "Tuesday, 5 March 2024".
    return date_heading(seconds, 0);
}

std::optional<std::size_t> heading_title_colon(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ':') continue;
        // A colon between two digits belongs to a time. In "Mon 4 Mar 2024, 9:30: Rain" the colon
        // in 9:30 is passed over and the one before the space is returned.
        const bool in_time =
            i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1]);
        if (!in_time) return i;
    }
    return {};
}

// The order is fixed: weekday, day, month, four-digit year, then perhaps a time. "Mon 4th Mar.
// 2024" gives day 4 and the full name March. The weekday only has to be a weekday; whether it
// suits the date is not checked.
std::optional<EntryDate> entry_heading_date(std::string_view heading) {
    const std::vector<std::string_view> words = date_words(date_part(heading));
    if (words.size() < 4 || words.size() > 5) return {};
    if (!is_weekday_word(words[0])) return {};
    const std::optional<std::uint32_t> day = day_word(words[1]);
    if (!day) return {};
    const std::optional<unsigned> month = month_word(words[2]);
    if (!month) return {};
    if (!is_year_word(words[3])) return {};
    if (words.size() == 5 && !is_time_word(words[4])) return {};
    return EntryDate{words[0], month_name(*month), *day, words[3]};
}

std::optional<std::int64_t> entry_heading_days(std::string_view heading) {
    const std::optional<EntryDate> date = entry_heading_date(heading);
    if (!date) return {};
    const std::optional<std::int64_t> year = signed_number(date->year);
    if (!year) return {};
    // The weekday written in the heading plays no part, so a wrong one doesn't change the result.
    return day_number(*year, month_number_of(*date), date->day);
}

std::optional<std::int64_t> days_since_epoch(std::int64_t year, std::string_view month,
                                             std::uint32_t day) {
    // Takes whole month names only, unlike month_word, which also accepts shortened ones. The day
    // is held to 1 to 31 whatever the month.
    const std::optional<unsigned> m = full_month_number(month);
    if (!m || day < 1 || day > 31) return {};
    return day_number(year, *m, day);
}

std::optional<std::string_view> weekday_of(std::int64_t year, std::string_view month,
                                           std::uint32_t day) {
    const std::optional<std::int64_t> days = days_since_epoch(year, month, day);
    if (!days) return {};
    return weekday_name(*days);
}

bool is_time_word(std::string_view word) {
    std::string w(word);
    while (w.ends_with('.')) w.pop_back();
    for (char& c : w) c = ascii_lower(c);
    const std::size_t before = w.size();
    while (w.ends_with("am")) w.resize(w.size() - 2);
    while (w.ends_with("pm")) w.resize(w.size() - 2);
    // Remembers whether an am or pm was removed, because that alone can mark a bare number as a
    // time.
    const bool lost_ending = w.size() != before;
    if (w.empty() || !is_digit(w.front())) return false;
    // Without a colon or an ending it is only a number: "9:30", "9pm" and "9.30pm" are times,
    // while "9" and "2024" are not.
    if (w.find(':') == std::string::npos && !lost_ending) return false;
    return w.find_first_not_of("0123456789.:") == std::string::npos;
}

// Rewrites the date in full and works out the weekday afresh, keeping the time and title as
// written. "Fri 4 Mar 2024, 9:30: Rain" becomes "Monday, 4 March 2024, 9:30: Rain". A heading that
// doesn't read as a date gives none.
std::optional<std::string> normalise_entry_heading(std::string_view heading) {
    const std::optional<EntryDate> date = entry_heading_date(heading);
    const std::optional<std::int64_t> days = entry_heading_days(heading);
    if (!date || !days) return {};
    const std::string base =
        fmt::format("{}, {} {} {}", weekday_name(*days), date->day, date->month, date->year);
    const std::optional<std::size_t> colon = heading_title_colon(heading);
    // The tail begins with the colon itself, so it can be joined on without adding one.
    const std::string_view tail = colon ? heading.substr(*colon) : std::string_view{};
    for (std::string_view word : date_words(date_part(heading)))
        if (is_time_word(word)) return fmt::format("{}, {}{}", base, word, tail);
    return fmt::format("{}{}", base, tail);
}

}  // namespace qw
