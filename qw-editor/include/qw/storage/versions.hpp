#pragma once
// Versions: whole copies of a piece's text kept under the data folder, thinned by age, with the
// "-kept" ones (text that would otherwise be lost) never removed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/storage/settings.hpp"

namespace qw {

struct VersionEntry {
    std::filesystem::path path;
    std::string label;  // local "2025-01-03 14:05:09"
    std::uint64_t seconds = 0;
    std::uint64_t words = 0;
};

// Which of a save's follow-up steps run; one flag byte each.
struct SaveOptions {
    bool keep_version = false;
    bool git_commit = false;
    bool run_sync = false;
    // The text's word count when the caller has the text parsed already; else it is counted.
    std::optional<std::uint64_t> words;
    static SaveOptions all() { return {true, true, true}; }
};

// data/versions/{stem}-{low 32 bits of FNV-1a of the absolute path}; none without a data folder
// or a file name.
std::optional<std::filesystem::path> versions_dir(const std::filesystem::path& piece);
bool is_version_file(const std::filesystem::path& path);
// Seconds and words from "{seconds}-{words}w[-kept].qw"; the words are counted from the file
// when the name carries none.
VersionEntry version_entry_from_path(const std::filesystem::path& path);
// Newest first (names compared byte by byte, reversed).
std::vector<VersionEntry> list_versions(const std::filesystem::path& piece);

// Keeps the text as a "-kept" version unless one of the five newest already holds it; true when
// the text is in the history afterwards.
bool keep_version(const std::filesystem::path& piece, std::string_view text);

// The version step of a save: writes an ordinary version when the text differs (line ends
// aside) from the newest, then thins. True when a version was written; when one was due and could
// not be written, `failure` (if given) says why.
bool keep_save_version(const std::filesystem::path& piece, std::string_view text,
                       const Settings& settings, SaveOptions options,
                       std::string* failure = nullptr);

// The ordinary versions (newest first, kept ones already dropped) that thinning removes, given
// how many newest always stay and the time now.
std::vector<std::filesystem::path> versions_to_thin(const std::vector<VersionEntry>& newest_first,
                                                    std::uint64_t keep_newest, std::int64_t now);
void drop_kept_versions(std::vector<VersionEntry>& entries);
void thin_versions(const std::filesystem::path& piece, std::uint64_t keep_newest);

// Copies the versions of `old_piece` that `new_piece` lacks into its versions folder.
void copy_versions(const std::filesystem::path& old_piece, const std::filesystem::path& new_piece);
// Moves the versions of a renamed piece into its new versions folder, leaving any whose name is
// already taken there.
void move_versions(const std::filesystem::path& old_piece, const std::filesystem::path& new_piece);

}  // namespace qw
