// The release list and the release notes: each version of What's new with the day it came out,
// the running one marked, its notes under it.
#include "qw/whatsnew/release_notes.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "qw/app.hpp"
#include "qw/tools/journal.hpp"
#include "qw/unicode.hpp"

extern "C" const unsigned char qw_releases_text[];
extern "C" const unsigned char qw_releases_text_end[];

namespace qw {

namespace {

constexpr std::string_view kProductHeading = "Quenwick ";
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The text up to the next tab (or to the end), moving past the tab.
std::string_view next_field(std::string_view& rest) {
    // Without a tab the whole rest is the field and rest becomes empty, so further calls give
    // empty fields; a record may therefore leave out its mark.
    const std::size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return field;
}

std::string_view first_word(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space(text);
    return words.empty() ? std::string_view() : words.front();
}

// Leaves the pre-release and build parts aside, so 1.4.0-beta.1 and 1.4.0 are the same release
// here.
bool same_release(const SemanticVersion& a, const SemanticVersion& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

bool is_plain(const SemanticVersion& v) {
    return v.pre.empty() && v.build.empty();
}

std::string_view before_comma(std::string_view text) {
    return text.substr(0, text.find(", "));
}

}  // namespace

std::string_view releases_text() {
    // The length comes from the two symbols' addresses, so the text needs no closing zero.
    return {reinterpret_cast<const char*>(qw_releases_text),
            static_cast<std::size_t>(qw_releases_text_end - qw_releases_text)};
}

const std::vector<ReleaseEntry>& release_list() {
    // Parsed on the first call and kept until the program ends, so references to the list stay
    // valid.
    static const std::vector<ReleaseEntry> records = release_records(releases_text());
    return records;
}

std::optional<ReleaseEntry> parse_release_line(std::string_view line) {
    // A line without a tab, such as a blank one, is not a record.
    if (line.find('\t') == std::string_view::npos) return std::nullopt;
    std::string_view rest = line;
    ReleaseEntry entry;
    entry.version = trim_white_space(next_field(rest));
    entry.date_time = trim_white_space(next_field(rest));
    entry.mark = trim_white_space(next_field(rest));
    return entry;
}

std::vector<ReleaseEntry> release_records(std::string_view text) {
    std::vector<ReleaseEntry> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // For a last line without a newline this goes one past the size, which ends the loop.
        start = stop + 1;
        if (line.starts_with('#')) continue;
        if (auto entry = parse_release_line(line)) out.push_back(std::move(*entry));
    }
    return out;
}

// With sections 1.4.0 and 1.4.2, the records 1.4.0-beta.1 and 1.4.1 belong to 1.4.0, and 1.4.2 to
// its own section. A record whose version cannot be parsed belongs nowhere.
bool release_belongs_to(const ReleaseEntry& record, const SemanticVersion& section,
                        const std::vector<SemanticVersion>& sections) {
    const std::optional<SemanticVersion> v = parse_semantic_version(record.version);
    if (!v) return false;
    if (same_release(*v, section) && is_plain(section)) return true;
    // Only a section with patch 0 takes in other patches, and only those of its own major and
    // minor version.
    if (section.patch != 0 || v->major != section.major || v->minor != section.minor)
        return false;
    // A patch with no section of its own is told under its minor version's.
    return std::none_of(sections.begin(), sections.end(), [&](const SemanticVersion& s) {
        return same_release(s, *v);
    });
}

std::optional<ReleaseListing> release_listing_for(std::string_view heading,
                                                  const std::vector<ReleaseEntry>& records,
                                                  const std::vector<SemanticVersion>& sections) {
    const std::string_view word = first_word(heading);
    const std::optional<SemanticVersion> section = parse_version_loose(word);
    // A heading that does not start with a version gets no listing.
    if (!section) return std::nullopt;
    std::vector<const ReleaseEntry*> matches;
    for (const ReleaseEntry& record : records)
        if (release_belongs_to(record, *section, sections)) matches.push_back(&record);

    ReleaseListing listing{std::string(word), "not out yet"};
    if (matches.empty()) return listing;
    // The first full release in the records' order gives the date, even if betas come before it.
    for (const ReleaseEntry* m : matches) {
        if (m->version.find('-') == std::string::npos && m->mark != "beta") {
            listing.when = format_release_date(m->date_time);
            return listing;
        }
    }
    // Only betas are left, and the last one in the records' order counts. Version 1.4.0-beta.2
    // gives "beta.2, " and its date; a version without a dash gives "beta, " and its date.
    // release_notes_document looks for that opening and for the ", ", so the wording must change
    // in both places.
    const ReleaseEntry& last = *matches.back();
    const std::size_t dash = last.version.find('-');
    listing.when = dash != std::string::npos
                       ? fmt::format("{}, {}", std::string_view(last.version).substr(dash + 1),
                                     format_release_date(last.date_time))
                       : fmt::format("beta, {}", format_release_date(last.date_time));
    return listing;
}

std::optional<ReleaseListing> release_listing_for(std::string_view heading,
                                                  const std::vector<ReleaseEntry>& records) {
    return release_listing_for(heading, records, section_versions(whats_new_notes()));
}

std::vector<ReleaseListing> release_listings(std::string_view notes,
                                             const std::vector<ReleaseEntry>& records) {
    // Collected from the whole notes first, because a patch must be checked against sections
    // further down as well.
    const std::vector<SemanticVersion> sections = section_versions(notes);
    std::vector<ReleaseListing> out;
    std::size_t start = 0;
    while (start < notes.size()) {
        std::size_t stop = notes.find('\n', start);
        if (stop == std::string_view::npos) stop = notes.size();
        std::string_view line = notes.substr(start, stop - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = stop + 1;
        // Deeper headings such as "### " do not match, since their third character is not a space.
        if (!line.starts_with("## ")) continue;
        if (auto listing = release_listing_for(line.substr(3), records, sections))
            out.push_back(std::move(*listing));
    }
    return out;
}

std::vector<ReleaseListing> release_listings() {
    return release_listings(whats_new_notes(), release_list());
}

// Turns year-month-day and a time into day, month name, year, a comma and the time: month 03
// becomes Mar and day 05 becomes 5. Missing parts stay empty, and the ", " is written even without
// a time.
std::string format_release_date(std::string_view date_time) {
    const std::size_t space = date_time.find(' ');
    const std::string_view date = date_time.substr(0, space);
    const std::string_view time =
        space == std::string_view::npos ? std::string_view() : date_time.substr(space + 1);
    std::string_view rest = date;
    std::array<std::string_view, 3> parts{};
    for (std::string_view& part : parts) {
        const std::size_t dash = rest.find('-');
        part = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
    const auto [year, month, day_text] = parts;
    std::string_view month_name;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(month.data(), month.data() + month.size(), number);
    // The whole part must be a number from 1 to 12; otherwise the name stays empty and kMonths is
    // not indexed out of range.
    if (error == std::errc() && end == month.data() + month.size() && number >= 1 &&
        number <= 12)
        month_name = kMonths[number - 1];
    std::string_view day = day_text;
    while (day.starts_with('0')) day.remove_prefix(1);
    return fmt::format("{} {} {}, {}", day, month_name, year, time);
}

// Leaves out the product headings that open a section, because release_notes_document has already
// written its own heading for that version. The section is taken by value, so its blocks can be
// moved.
void append_release_notes(ReaderDocument& document, ReaderDocument section) {
    auto it = section.begin();
    while (it != section.end() && it->kind == ReaderBlock::Heading &&
           it->text.starts_with(kProductHeading))
        ++it;
    document.insert(document.end(), std::make_move_iterator(it),
                    std::make_move_iterator(section.end()));
}

ReaderDocument release_notes_document(std::optional<std::string_view> running, bool betas,
                                      std::string_view notes,
                                      const std::vector<ReleaseEntry>& records,
                                      const FlagTest& flag_on) {
    // A running version that is missing or cannot be parsed leaves this empty, and then no entry
    // is marked.
    const std::optional<SemanticVersion> now =
        running ? parse_semantic_version(*running) : std::nullopt;
    ReaderDocument doc{{ReaderBlock::Heading, "Release notes"}};
    const std::vector<ReleaseListing> listings = release_listings(notes, records);
    for (std::size_t i = 0; i < listings.size(); ++i) {
        const ReleaseListing& listing = listings[i];
        const bool current = now && parse_version_loose(listing.version) == *now;
        const bool beta = listing.when.starts_with("beta");
        // Unless betas are wanted, betas and versions not yet out are left out, but the running
        // version stays in the list.
        if (listing.when.size() > 3 && (beta || listing.when == "not out yet") && !betas &&
            !current)
            continue;

        std::string_view shown;
        // A beta in the first section is shown as unfinished when betas are wanted. Without that
        // setting it gets this far only as the running version, and then shows its date.
        if (i == 0 && beta && !(current && !betas)) {
            shown = "still being written";
        } else if (beta) {
            // Cuts off the beta's name, searching from after "beta"; before_comma then drops the
            // time and leaves day, month and year.
            const std::size_t comma = listing.when.find(", ", 4);
            shown = comma == std::string::npos ? std::string_view()
                                               : std::string_view(listing.when).substr(comma + 2);
            shown = before_comma(shown);
        } else {
            // "not out yet" has no comma and passes through whole, while a date loses its time.
            shown = before_comma(listing.when);
        }
        doc.push_back({ReaderBlock::Text, ""});
        doc.push_back({ReaderBlock::Heading, fmt::format("{}  ·  {}{}", listing.version, shown,
                                                         current ? "  (this one)" : "")});
        append_release_notes(doc, whats_new_for(listing.version, notes, flag_on));
    }
    return doc;
}

ReaderDocument release_notes_document(const App& app) {
    return release_notes_document(app.version, app.updates_setting() == "betas",
                                  whats_new_notes(), release_list(), flag_on_or_variant);
}

std::optional<std::string> release_date_text(std::string_view version,
                                             const std::vector<ReleaseEntry>& records) {
    for (const ReleaseEntry& record : records) {
        const std::string_view v = record.version;
        // Asking for 1.4.0 also finds 1.4.0-beta.1, but not 1.4.01, since a dash must follow. The
        // first match in the records' order wins.
        if (v != version && !(v.starts_with(version) && v.substr(version.size()).starts_with('-')))
            continue;
        return iso_date_heading(first_word(record.date_time));
    }
    return std::nullopt;
}

std::optional<std::string> release_date_text(std::string_view version) {
    return release_date_text(version, release_list());
}

}  // namespace qw
