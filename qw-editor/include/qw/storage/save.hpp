#pragma once
// Saving a piece: its own sequence through "{stem}.{pid}.qw.saving" (written, flushed, given the
// old file's mode, renamed over the file, the folder flushed), following a piece renamed or deleted
// outside and keeping text another program wrote before it is overwritten.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/edit/utilities.hpp"  // error_text
#include "qw/storage/files.hpp"
#include "qw/storage/versions.hpp"

namespace qw {

// The errors the save gives for what the program itself refuses.
inline constexpr std::string_view kNoFileName = "document has no file name";
inline constexpr std::string_view kPartUnreadable =
    "part of it can't be read, so it's left as it is";
inline constexpr std::string_view kNewerFormat =
    "it was written by a newer Quenwick: update Quenwick to change it";
inline constexpr std::string_view kReadOnlyFile = "the file is read-only";
// A new piece's folder that was not there when the piece was begun either.
inline constexpr std::string_view kFolderNeverThere = "its folder isn't there";
inline constexpr std::string_view kNewerOnDisk =
    "a newer Quenwick has written this piece since, so it's left as it is";
inline constexpr std::string_view kChangedOutsideNotKept =
    "it was changed outside Quenwick, and that version couldn't be kept safe first";
// What a save says when it kept another program's text as a version before writing its own.
inline constexpr std::string_view kChangedOutsideKept =
    "The file was changed outside Quenwick. That version is kept in History (in the menu, under "
    "Tools)";

// "Title.qw" is written through "Title.{pid}.qw.saving" (a name without an extension keeps it
// whole as the stem), so two programs saving one piece never share a temporary; the stem is cut
// where the name would be too long for the folder.
std::filesystem::path saving_path(const std::filesystem::path& target);
std::filesystem::path saving_path(const std::filesystem::path& target, pid_t pid);

// Removes the piece's temporaries that programs which are no longer running left behind (a save
// they were killed in): never one of a running program, whose save may be under way.
void remove_stale_saving_files(const std::filesystem::path& piece);

// The steps of a piece's save, in their order, for a test that ends the process at each.
enum class SaveStep {
    TemporaryOpened,
    TemporaryWritten,
    TemporaryFlushed,
    ModeGiven,
    Renamed,
    FolderFlushed,
    RecoveryCopyRemoved,
    VersionKept,
};
using SaveStepHook = void (*)(SaveStep);
// For tests: called at each step as it is reached; nullptr for none.
void set_save_step_hook(SaveStepHook hook);

// The status text for a failed save of the piece at `piece`.
std::string save_error_message(std::string_view error,
                               const std::optional<std::filesystem::path>& piece);

// "today 14:05", or the date label with the version's hours and minutes.
std::string version_time_text(const VersionEntry& version, std::int64_t now, std::int64_t offset);
std::string version_time_text(const VersionEntry& version);

// The ".qw" files among `entries` that are regular files holding exactly `saved_text`.
std::vector<std::filesystem::path> find_renamed_piece(
    const std::vector<std::filesystem::path>& entries, std::string_view saved_text);

// The file, read as text, equals `text` exactly; false when it can't be read.
bool file_text_equals(const std::filesystem::path& path, std::string_view text);

// For tests: makes the next piece saves fail at one step (Open, Write, Sync or Rename) with
// `errnum`; AtomicWriteStep::None puts things right.
void inject_piece_save_failure(AtomicWriteStep step, int errnum);

}  // namespace qw
