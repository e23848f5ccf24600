#pragma once
// Recovery copies: the unsaved state of the open piece, written every few seconds by one
// background thread fed through a process-wide queue, so the UI thread only takes a snapshot.
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <variant>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct RecoveryJob {
    struct Write {
        std::filesystem::path file;
        Document doc;
    };
    struct Remove {
        std::filesystem::path file;
    };
    struct Flush {
        std::promise<void> done;
    };
    std::variant<Write, Remove, Flush> value;
};

// "unsaved.recovery" in the piece's versions folder; none without one.
std::optional<std::filesystem::path> recovery_copy_path(const std::filesystem::path& piece);

void queue_recovery_copy(const std::filesystem::path& piece, Document doc);
void clear_recovery_copy(const std::filesystem::path& piece);
// Waits until every job queued before it is done, or `limit` has passed.
inline constexpr std::chrono::seconds kRecoveryFlushLimit{10};
void flush_recovery_copies(std::chrono::milliseconds limit = kRecoveryFlushLimit);

// Why the last recovery copy written for the piece failed; none when it was written, or none
// was tried in this run.
std::optional<std::string> recovery_copy_failure(const std::filesystem::path& piece);

void send_recovery_job(RecoveryJob job);
// Carries out one job on the calling thread; failures are silent.
void write_recovery_copy(RecoveryJob job);

// Of one batch, the indices of the jobs to carry out: a write goes when a later write or removal
// of the same file follows it in the batch.
std::vector<std::size_t> recovery_jobs_to_run(const std::vector<RecoveryJob>& batch);

// For tests: while held, the recovery thread takes no further batch.
void hold_recovery_thread(bool held);

// The metadata line a copy carries: the stamp of the saved text it was taken over, so that a copy
// an interrupted save left beside a newer file never wins over it.
inline constexpr std::string_view kMadeOverKey = "made-over";
// "{bytes}:{FNV-1a as 16 hex digits}" of a piece's saved text.
std::string saved_text_stamp(std::string_view saved_text);

// The snapshot a copy holds: the piece with "cursor" set to "{paragraph}:{offset}".
Document recovery_snapshot(const Document& doc, std::size_t paragraph, std::size_t offset);

// Equal apart from "cursor" (and the "format" number) in either metadata.
bool same_apart_from_cursor(const Document& a, const Document& b);

}  // namespace qw
