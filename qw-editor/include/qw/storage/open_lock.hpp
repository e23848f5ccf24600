#pragma once
// The one-window lock: a small file per open piece in the data folder's "open" folder, naming
// the process that holds it and that process's start time, so a lock left by an ended process
// is recognised as dead from its own content.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qw/storage/files.hpp"

namespace qw {

struct PieceLock {
    std::optional<std::filesystem::path> path;
    std::uint64_t token = 0;  // 0: no lock taken
};

inline constexpr std::string_view kOpenElsewhere = "it's open in another Quenwick window";

// SipHash-1-3 over the path's components with their running length count.
std::uint64_t lock_name_hash(std::string_view absolute_path_text);
// data/open/{16 hex digits}; none without a data folder.
std::optional<std::filesystem::path> open_lock_path(const std::filesystem::path& piece);

// The start time `ps -o lstart= -p {pid}` prints in the inherited language and time zone.
std::optional<std::string> process_start_time(pid_t pid);
// The same under LC_ALL=C and TZ=UTC0, the form written into new lock files, so copies run in
// different time zones or languages agree.
std::optional<std::string> process_start_time_utc(pid_t pid);

// Whether the lock file's text names another process that is still alive.
bool lock_is_live(std::string_view text);
bool is_open_elsewhere(const std::filesystem::path& piece);

// Held while a lock is read, judged and written: the flock on "open/.claim" that every claim
// of this program takes.
ExclusiveFileLock hold_claim_guard(const std::filesystem::path& open_folder);

// Writes a lock file whole: "{lock}.{pid}.new", renamed over it. On failure the temporary goes and
// the old lock file is left as it was; false then.
bool write_lock_file(const std::filesystem::path& lock, std::string_view content);

// Takes the piece's lock for this process (dropping this process's other lock files); the
// claim token, 0 without a data folder, or kOpenElsewhere.
std::expected<std::uint64_t, std::string> claim_open_lock(const std::filesystem::path& piece);
// Removes the lock when it still records this process and this token.
void release_open_lock(const std::filesystem::path& piece, std::uint64_t token);
// Whether the piece's lock file still names this process and the lock's token.
bool holds_open_lock(const PieceLock& lock);

// Claims the new path first; only then the lock moves and the old one is released.
std::expected<void, std::string> move_piece_lock(PieceLock& lock,
                                                 const std::filesystem::path& new_path);

}  // namespace qw
