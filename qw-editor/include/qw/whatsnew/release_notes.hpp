#pragma once
// The release list built into the program and the release notes made from it and What's new:
// every version the notes describe with the day it came out, newest first.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/edit/utilities.hpp"
#include "qw/view/reader.hpp"
#include "qw/view/releases.hpp"
#include "qw/whatsnew/whats_new.hpp"

namespace qw {

struct App;

// One version of the notes with when it came out: "21 Oct 2026, 12:22", "beta.1, 12 Oct 2026,
// 23:06", "beta, 14 Nov 2026, 09:57" or "not out yet".
struct ReleaseListing {
    std::string version;  // as the notes' heading writes it
    std::string when;

    bool operator==(const ReleaseListing&) const = default;
};

// The release list's text as built into the program.
std::string_view releases_text();

// The fields of a line between its tabs, trimmed; none without a tab.
std::optional<ReleaseEntry> parse_release_line(std::string_view line);
// The records of a list: its lines that are no comment and read.
std::vector<ReleaseEntry> release_records(std::string_view text);
// Whether a record's build belongs to the notes' section `section`.
bool release_belongs_to(const ReleaseEntry& record, const SemanticVersion& section,
                        const std::vector<SemanticVersion>& sections);
// The listing of a section heading (its text after "## "); none when its version does not read.
std::optional<ReleaseListing> release_listing_for(std::string_view heading,
                                                  const std::vector<ReleaseEntry>& records,
                                                  const std::vector<SemanticVersion>& sections);
std::optional<ReleaseListing> release_listing_for(std::string_view heading,
                                                  const std::vector<ReleaseEntry>& records);
// The listing of every section of the notes, newest first.
std::vector<ReleaseListing> release_listings(std::string_view notes,
                                             const std::vector<ReleaseEntry>& records);
std::vector<ReleaseListing> release_listings();
// "2026-11-05 20:35" as "5 Nov 2026, 20:35".
std::string format_release_date(std::string_view date_time);

// The release notes for a running version (none when not known) on a channel.
ReaderDocument release_notes_document(std::optional<std::string_view> running, bool betas,
                                      std::string_view notes,
                                      const std::vector<ReleaseEntry>& records,
                                      const FlagTest& flag_on);
ReaderDocument release_notes_document(const App& app);
// Appends a section's blocks without its own version heading.
void append_release_notes(ReaderDocument& document, ReaderDocument section);

// The long date of the day a version (or its first beta) came out.
std::optional<std::string> release_date_text(std::string_view version,
                                             const std::vector<ReleaseEntry>& records);
std::optional<std::string> release_date_text(std::string_view version);

}  // namespace qw
