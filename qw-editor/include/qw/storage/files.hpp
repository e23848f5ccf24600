#pragma once
// Reading whole files and the one way the program replaces a file it owns.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qw/text_format.hpp"  // read_file_bytes

namespace qw {

// Writes every byte to the descriptor, going on after interruptions; false when a write fails.
bool write_all(int fd, std::string_view bytes);

// The file's text, or its errno (EILSEQ when the bytes are not UTF-8).
std::expected<std::string, int> read_utf8_file(const std::filesystem::path& path);

// The file name `stem` + `tail`, the stem cut on a UTF-8 character boundary so that the whole
// name fits in `folder` (its pathconf name limit, 255 bytes when that can't be learned). A name
// that fits is returned exactly as it stands.
std::string fit_file_name(std::string_view stem, std::string_view tail,
                          const std::filesystem::path& folder);

// Replaces the file at `path` with `bytes` through "{path}.writing": written, flushed, renamed
// over the path, the folder flushed. On failure the old file is untouched and the temporary is
// gone; the error is the system's text. The folder must exist. A new file gets 0666 before the
// umask, or `mode` when given. Writers of one path in several threads or processes take turns
// on the temporary, so each reader sees one whole version.
std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes,
                                                  std::optional<mode_t> mode = std::nullopt);

// Removes the temporaries in `folder` that writers which have ended (killed in a write) left
// behind; never one a writer, in this process or another, is still writing. Silent.
void remove_abandoned_temporaries(const std::filesystem::path& folder);

// The same write in a mode of its own: `Refuse` never replaces what has the name (a file, a
// folder or a link, even one that appeared while writing) and tells a taken name apart from other
// failures.
enum class IfNameTaken : unsigned char { Replace, Refuse };
struct AtomicWriteError {
    std::string text;
    bool name_taken = false;
    int errnum = 0;  // the system's error number behind the text
};
std::expected<void, AtomicWriteError> write_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes, IfNameTaken taken,
                                                       std::optional<mode_t> mode = std::nullopt);
// Writes `bytes` to `temporary` (created or emptied) and renames it over `target`, unsynced: for
// the small files that must only ever be read whole. On any failure the temporary is removed and
// the target left as it was; false then.
bool replace_through(const std::filesystem::path& temporary, const std::filesystem::path& target,
                     std::string_view bytes);

// An exclusive flock on `lock_file` (created when missing, never removed), held while the object
// lives, so that other programs' read-change-writes of the same files take turns with ours. Where
// file locks don't work it holds nothing and the caller goes on unguarded.
class ExclusiveFileLock {
  public:
    explicit ExclusiveFileLock(const std::filesystem::path& lock_file);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  private:
    int fd_ = -1;
};

// Flushes the folder holding `path`, so that a rename inside it survives a power cut. Silent.
void sync_parent_dir(const std::filesystem::path& path);

// For tests: makes the next write_atomically calls fail at one step with `errnum`.
enum class AtomicWriteStep : unsigned char { None, Open, Write, Sync, Rename };
void inject_atomic_write_failure(AtomicWriteStep step, int errnum);

}  // namespace qw
