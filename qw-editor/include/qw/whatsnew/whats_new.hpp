#pragma once
// What's new: the notes of each version, newest first, read into documents for the reader, with
// the lines of features behind a flag shown only where the flag is on.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/edit/utilities.hpp"
#include "qw/view/reader.hpp"

namespace qw {

// Whether a feature flag is on (or carries a variant), asked by name.
using FlagTest = std::function<bool(std::string_view name)>;
// The flags of this run: flag_enabled or flag_variant answers.
bool flag_on_or_variant(std::string_view name);

// The notes built into the program.
std::string_view whats_new_notes();

// The text as a version; failing that, the text with ".0" after it ("1.29" is 1.29.0).
std::optional<SemanticVersion> parse_version_loose(std::string_view text);
// The versions of the section headings ("## 1.29 (beta)"), in order; headings whose version
// does not read are left out.
std::vector<SemanticVersion> section_versions(std::string_view notes);
// The section that stands for the running version: its own when the notes have one, else its
// major.minor.0.
SemanticVersion notes_section_version(const SemanticVersion& running, std::string_view notes);
SemanticVersion notes_section_version(const SemanticVersion& running);
// True when the text carries "<!-- flag: name -->" and that flag is off.
bool flag_comment_hides(std::string_view text, const FlagTest& flag_on);
bool flag_comment_hides(std::string_view text);
// A line as shown: cut before its comment, without "**" and backticks.
std::string clean_note_line(std::string_view line);

// The notes of the sections the selector accepts, as a document.
using SectionSelector = std::function<bool(const SemanticVersion& section)>;
ReaderDocument parse_notes(std::string_view notes, const SectionSelector& shown,
                           const FlagTest& flag_on);

// The section standing for the running version; empty when the text is not a version.
ReaderDocument whats_new_text(std::string_view running, std::string_view notes,
                              const FlagTest& flag_on);
ReaderDocument whats_new_text(std::string_view running);
// The section headed by this very version (both read loosely).
ReaderDocument whats_new_for(std::string_view version, std::string_view notes,
                             const FlagTest& flag_on);
ReaderDocument whats_new_for(std::string_view version);
// The sections after the version that ran last, up to the running one; empty when either is
// not a version.
ReaderDocument whats_new_since(std::string_view last, std::string_view running,
                               std::string_view notes, const FlagTest& flag_on);
ReaderDocument whats_new_since(std::string_view last, std::string_view running);

}  // namespace qw
