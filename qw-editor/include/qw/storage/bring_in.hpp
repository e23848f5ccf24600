#pragma once
// Bringing outside files in as new pieces: typed paths and their completion, the new piece's
// name, and "brought-in.tsv", which remembers what each brought-in file became.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

// One row of "brought-in.tsv".
struct BroughtInRecord {
    std::filesystem::path source;  // canonical when it could be found
    std::uint64_t when = 0;        // seconds since 1970
    std::filesystem::path piece;

    bool operator==(const BroughtInRecord&) const = default;
};

// The path a typed text means ("~" for home, quotes dropped), and the folders a relative text
// was looked for in (none for an absolute or home text).
std::pair<std::filesystem::path, std::vector<std::filesystem::path>> expand_home(
    std::string_view typed, const std::filesystem::path& base);

// Tab completion of a typed path: the completed text and, when several entries fit, their names.
std::pair<std::string, std::vector<std::string>> bring_in_candidates(
    std::string_view typed, const std::filesystem::path& base);

// "{name}.qw", else "{name} (2).qw", "{name} (3).qw" ...: the first that is not in the folder.
std::filesystem::path brought_in_piece_path(const std::filesystem::path& folder,
                                            std::string_view name);

// The keys the "What is it?" chooser takes, as the status line names them.
inline constexpr std::string_view kWhatItIsHint = "Choose what it is (↵)  ·  Keep it a novel (Esc)";

// "Word file", "Final Draft file", "Fountain file" or "file", by the extension.
std::string_view source_kind_name(const std::filesystem::path& source);

// The data folder's "brought-in.tsv"; none without a data folder.
std::optional<std::filesystem::path> brought_in_path();
std::vector<BroughtInRecord> read_brought_in();
// The piece the file became and when, from the newest row whose piece still exists.
std::optional<std::pair<std::filesystem::path, std::uint64_t>> find_brought_in(
    const std::filesystem::path& source);
void record_brought_in(const std::filesystem::path& source, const std::filesystem::path& piece);
void forget_brought_in(const std::filesystem::path& source);
void update_brought_in_after_rename(const std::filesystem::path& old_path,
                                    const std::filesystem::path& new_path);
// Replaces the whole record through a temporary file of this process; failures are silent.
void write_brought_in(const std::vector<BroughtInRecord>& rows);

// "today", "yesterday" or "on {date}" for a row's time.
std::string brought_in_day_text(std::uint64_t when);
std::string brought_in_day_text(std::uint64_t when, std::int64_t now, std::int64_t offset);

// The one write probe: whether an empty ".quenwick-can-write" can be made new in the folder and
// removed again. A file of that name already there is never taken over or removed: the folder's
// write permission answers instead.
bool write_probe_succeeds(const std::filesystem::path& folder);

// Whether the folder can be made (with its parents) and written in, by the write probe.
bool folder_is_writable(const std::filesystem::path& folder);

// Whether a file to bring in can make a piece the program will open: a source other than a Word
// file larger than the largest piece is refused by its size, before it is read; the converted
// text of any source must be no larger either. The refusal names the source.
std::expected<void, std::string> source_fits_a_piece(const std::filesystem::path& source);
std::expected<void, std::string> brought_in_text_fits(const std::filesystem::path& source,
                                                      std::string_view piece_text);

// Creates the new piece file (never over an existing one) holding `text`. When the writing fails
// the half-made file is removed again, so no broken piece is left in the list. The error is the
// system's text; its errno goes to `error_number` when given.
std::expected<void, std::string> create_piece_file(const std::filesystem::path& path,
                                                   std::string_view text,
                                                   int* error_number = nullptr);

// For tests: the next create_piece_file fails with `errnum` before it makes anything.
void inject_piece_file_failure(int errnum);

}  // namespace qw
