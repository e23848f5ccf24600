// Recovery copies, written by one thread so that typing never waits for the disk, and read back
// when the piece opens again.
#include "qw/storage/recovery.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/fault.hpp"
#include "qw/fnv1a.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/versions.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Takes snapshots of the open piece while it is being written and hands them back when asked.
// App::keep_recovery_copy decides when a snapshot is due and queues it; a single background thread
// takes the waiting jobs as one batch, drops writes that a later job for the same file replaces,
// and runs the rest in order. The queue is shared under one mutex, the record of failed writes
// under another. Reading back goes from read_recovery_file through read_recovery_copy, which hides
// a copy equal to the open text, to restore_unsaved, which puts the text in as an edit.
struct RecoveryQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<RecoveryJob> jobs;
    // While this is set the thread leaves jobs in the queue, flushes included, so a flush sent
    // during a hold runs out its time limit.
    bool held = false;
};

// Jobs are moved out under the lock and run after it is released, so a sender waits at most for
// the queue to change hands and not for the disk.
void recovery_thread(RecoveryQueue& queue) {
    for (;;) {
        std::vector<RecoveryJob> batch;
        {
            std::unique_lock lock(queue.mutex);
            queue.ready.wait(lock, [&] { return !queue.jobs.empty() && !queue.held; });
            while (!queue.jobs.empty()) {
                batch.push_back(std::move(queue.jobs.front()));
                queue.jobs.pop_front();
            }
        }
        // The indices rise and none comes twice, so moving each job out of the batch is sound.
        for (std::size_t i : recovery_jobs_to_run(batch)) write_recovery_copy(std::move(batch[i]));
    }
}

// Made once and never destroyed: the thread is never joined and may run while the program ends.
RecoveryQueue& recovery_queue() {
    static RecoveryQueue* queue = [] {
        auto* made = new RecoveryQueue;
        try {
            // std::ref is needed because a thread copies its arguments and a mutex can't be
            // copied. Without detach the jthread would join on destruction, and this loop has no
            // end.
            std::jthread(recovery_thread, std::ref(*made)).detach();
        } catch (const std::system_error&) {
            internal_fault("a thread for recovery copies");
        }
        return made;
    }();
    return *queue;
}

// Null for a flush, which names no file. The pointer leads into the job itself and is good only
// while that job stays where it is.
const fs::path* job_file(const RecoveryJob& job) {
    if (const auto* w = std::get_if<RecoveryJob::Write>(&job.value)) return &w->file;
    if (const auto* r = std::get_if<RecoveryJob::Remove>(&job.value)) return &r->file;
    return nullptr;
}

// Opening sets "format" in memory to what the text format writes differently ("2" is written as
// "1" for prose), so it is no difference a writer made.
Metadata without_cursor(Metadata metadata) {
    metadata.erase("cursor");
    metadata.erase("format");
    return metadata;
}

}  // namespace

// Empty when versions_dir gives no folder for the piece; the callers here then do without a copy.
std::optional<fs::path> recovery_copy_path(const fs::path& piece) {
    std::optional<fs::path> folder = versions_dir(piece);
    if (!folder) return std::nullopt;
    return *folder / "unsaved.recovery";
}

void send_recovery_job(RecoveryJob job) {
    RecoveryQueue& queue = recovery_queue();
    {
        std::lock_guard lock(queue.mutex);
        queue.jobs.push_back(std::move(job));
    }
    queue.ready.notify_one();
}

// The document is the job's own, so edits made while it waits in the queue don't reach the text
// being written.
void queue_recovery_copy(const fs::path& piece, Document doc) {
    std::optional<fs::path> file = recovery_copy_path(piece);
    if (!file) return;
    send_recovery_job(RecoveryJob{RecoveryJob::Write{std::move(*file), std::move(doc)}});
}

// Removal takes its turn in the queue: run directly, it could be overtaken by a write already
// waiting, and the copy would come back.
void clear_recovery_copy(const fs::path& piece) {
    std::optional<fs::path> file = recovery_copy_path(piece);
    if (!file) return;
    send_recovery_job(RecoveryJob{RecoveryJob::Remove{std::move(*file)}});
}

// Jobs run in order, so a reply means that those queued earlier were run or dropped for a later
// one on the same file. When the limit passes first, this returns all the same and doesn't tell
// the caller.
void flush_recovery_copies(std::chrono::milliseconds limit) {
    std::promise<void> done;
    std::future<void> reply = done.get_future();
    send_recovery_job(RecoveryJob{RecoveryJob::Flush{std::move(done)}});
    (void)reply.wait_for(limit);
}

namespace {

// Why each copy's last write failed, by the copy's path; a write that goes clears its entry.
struct CopyFailures {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> by_file;
};

// Never destroyed, because the detached thread may still note a result while the program's statics
// are being torn down.
CopyFailures& copy_failures() {
    static auto* failures = new CopyFailures;
    return *failures;
}

void note_copy_written(const fs::path& file, const std::expected<void, std::string>& written) {
    CopyFailures& failures = copy_failures();
    std::lock_guard lock(failures.mutex);
    if (written)
        failures.by_file.erase(file.native());
    else
        failures.by_file.insert_or_assign(file.native(), written.error());
}

}  // namespace

std::optional<std::string> recovery_copy_failure(const fs::path& piece) {
    std::optional<fs::path> file = recovery_copy_path(piece);
    if (!file) return std::nullopt;
    CopyFailures& failures = copy_failures();
    std::lock_guard lock(failures.mutex);
    auto found = failures.by_file.find(file->native());
    if (found == failures.by_file.end()) return std::nullopt;
    // Returned as a copy, since the thread may change or erase the entry once the lock is
    // released.
    return found->second;
}

void write_recovery_copy(RecoveryJob job) {
    if (auto* write = std::get_if<RecoveryJob::Write>(&job.value)) {
        std::error_code ec;
        // The error is not looked at here: without the folder the write below fails, and that
        // failure is the one noted.
        fs::create_directories(write->file.parent_path(), ec);
        note_copy_written(write->file, write_atomically(write->file, write->doc.to_text()));
    } else if (auto* remove = std::get_if<RecoveryJob::Remove>(&job.value)) {
        std::error_code ec;
        // fs::remove gives true only when there was a file to remove, so the folder is flushed
        // only after a real change.
        if (fs::remove(remove->file, ec)) sync_parent_dir(remove->file);
    } else if (auto* flush = std::get_if<RecoveryJob::Flush>(&job.value)) {
        flush->done.set_value();
    }
}

// A write is dropped when any later job in the batch names the same file; removals and flushes
// stay. Write A, Write B, Write A, Remove B gives 2 and 3: the first A yields to the second, and
// B's write to its removal.
std::vector<std::size_t> recovery_jobs_to_run(const std::vector<RecoveryJob>& batch) {
    std::vector<std::size_t> run;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        bool superseded = false;
        if (std::holds_alternative<RecoveryJob::Write>(batch[i].value)) {
            const fs::path& file = *job_file(batch[i]);
            for (std::size_t j = i + 1; j < batch.size() && !superseded; ++j)
                if (const fs::path* later = job_file(batch[j]))
                    superseded = paths_equal(*later, file);
        }
        if (!superseded) run.push_back(i);
    }
    return run;
}

// A hold stops only the taking of new batches; one already taken runs on. The notify makes the
// thread test its condition again once the hold ends.
void hold_recovery_thread(bool held) {
    RecoveryQueue& queue = recovery_queue();
    {
        std::lock_guard lock(queue.mutex);
        queue.held = held;
    }
    queue.ready.notify_all();
}

// Length in bytes, a colon, then the hash as 16 hex digits padded with zeros, so texts of
// different length differ even when their hashes agree.
std::string saved_text_stamp(std::string_view saved_text) {
    Fnv1a hash;
    hash.bytes(saved_text);
    return fmt::format("{}:{:016x}", saved_text.size(), hash.value());
}

Document recovery_snapshot(const Document& doc, std::size_t paragraph, std::size_t offset) {
    Document copy = doc;
    copy.metadata["cursor"] = fmt::format("{}:{}", paragraph, offset);
    return copy;
}

bool same_apart_from_cursor(const Document& a, const Document& b) {
    return without_cursor(a.metadata) == without_cursor(b.metadata) &&
           same_paragraphs(a.paragraphs, b.paragraphs);
}

void App::keep_recovery_copy(std::chrono::nanoseconds idle) {
    if (!modified || edit_count == recovery_edit_count || earlier_version) return;
    const SteadyTime now = monotonic_now();
    // While the writer types, at most one copy every 2 s; a pause of 0.3 s takes one at once.
    if (idle < std::chrono::milliseconds(300) &&
        std::chrono::duration_cast<std::chrono::seconds>(now - last_change_at) <
            std::chrono::seconds(2))
        return;
    // The copy's place is worked out from the piece's path, so an untitled piece must get one
    // first. If it can't, nothing is marked as copied and the next call tries again.
    if (!path) (void)save_untitled();
    if (!path) return;
    Document copy = recovery_snapshot(doc, cursor.paragraph, cursor.offset);
    copy.metadata[std::string(kMadeOverKey)] = saved_text_stamp(saved_text.value_or(""));
    queue_recovery_copy(*path, std::move(copy));
    // Noted when the copy is queued, so the next call does nothing until the edit count moves on.
    recovery_edit_count = edit_count;
    last_change_at = now;
}

std::optional<App::RecoveryCopy> App::read_recovery_copy() const {
    std::optional<RecoveryCopy> copy = read_recovery_file();
    if (!copy || same_apart_from_cursor(copy->doc, doc)) return std::nullopt;
    return copy;
}

// The recovery copy comes before the backup copy. The choice rests on which file exists: if the
// chosen one can't be read the result is empty, and the other isn't tried.
std::optional<App::RecoveryCopy> App::read_recovery_file() const {
    if (!path) return std::nullopt;
    std::optional<fs::path> file;
    struct stat st {};
    if (std::optional<fs::path> copy = recovery_copy_path(*path);
        copy && ::stat(copy->c_str(), &st) == 0) {
        file = copy;
    } else if (std::optional<fs::path> backup = backup_copy_path();
               backup && ::stat(backup->c_str(), &st) == 0) {
        file = backup;
    }
    if (!file) return std::nullopt;
    std::expected<std::string, int> text = read_utf8_file(*file);
    if (!text) return std::nullopt;
    Document copy = Document::parse(*text);
    std::optional<std::string> made_over;
    // The stamp is taken out of the metadata, or the copy would differ from the open piece by that
    // key alone.
    if (auto it = copy.metadata.find(std::string(kMadeOverKey)); it != copy.metadata.end()) {
        made_over = std::move(it->second);
        copy.metadata.erase(it);
    }
    std::optional<std::chrono::system_clock::time_point> taken_at;
    if (::stat(file->c_str(), &st) == 0)
        taken_at = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return RecoveryCopy{std::move(copy), taken_at, std::move(made_over)};
}

bool App::restore_unsaved() {
    std::optional<RecoveryCopy> copy = read_recovery_copy();
    if (!copy) {
        status = "No unsaved work to restore";
        return false;
    }
    if (newer_format || unreadable) {
        (void)refuse_read_only(*this);
        return false;
    }
    Document& restored = copy->doc;
    // The cursor's default place is the first paragraph, so there has to be one.
    if (restored.paragraphs.empty()) restored.paragraphs.push_back(Paragraph{});

    // A place inside a character goes back to the character's start.
    Position place;
    if (auto it = restored.metadata.find("cursor"); it != restored.metadata.end())
        if (std::optional<Position> p = parse_cursor_value(it->second);
            p && p->paragraph < restored.paragraphs.size()) {
            const std::string text = restored.paragraphs[p->paragraph].text();
            // A stored offset past the end stops at the text's length. In a paragraph holding only
            // a two-byte letter, 9 becomes 2, and 1 goes back to 0.
            std::size_t offset = std::min(p->offset, text.size());
            while (offset > 0 && !is_char_boundary(text, offset)) --offset;
            place = {p->paragraph, offset};
        }

    doc.metadata = std::move(restored.metadata);
    // The edit spans every paragraph the piece has now, and has to begin before they are replaced,
    // while the old text is still there to be kept for undo.
    if (!begin_edit(
            *this,
            EditStart{.first = 0, .touched = doc.paragraphs.size(), .kind = UndoKind::Other}))
        return false;
    doc.paragraphs = std::move(restored.paragraphs);
    finish_edit(*this, doc.paragraphs.size(), place);
    status = "Restored unsaved work  ·  Undo (Ctrl+Z)";
    return true;
}

}  // namespace qw
