// Saving the open piece. The file on disk only ever holds the old text or the new: the new one
// reaches it by renaming a flushed temporary over it.
#include "qw/storage/save.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "qw/app.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/process.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/sync.hpp"
#include "qw/storage/text.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Writes the open piece to its file, and finds a file for a piece that has none. run_save_command
// and save_and_sync go through save_piece, which notes success or failure around write_piece. That
// one settles the target, follows a renamed file, checks what is on disk, writes and flushes a
// temporary and renames it over the target. Only then do the saved text and time change, the
// recovery copy go and a version get kept, so a failure before the rename leaves the target's text
// alone. The atomics here let a caller make a step fail or watch the steps pass.
std::atomic<AtomicWriteStep> g_fail_step{AtomicWriteStep::None};
std::atomic<int> g_fail_errno{0};
std::atomic<SaveStepHook> g_step_hook{nullptr};

// The hook runs on the saving thread between two steps, so the save stands still until it returns.
void reached(SaveStep step) {
    if (SaveStepHook hook = g_step_hook.load(std::memory_order_relaxed)) hook(step);
}

// Sets errno as a failed system call would, because the callers build their error text from errno
// either way.
bool injected(AtomicWriteStep step) {
    if (g_fail_step.load(std::memory_order_relaxed) != step) return false;
    errno = g_fail_errno.load(std::memory_order_relaxed);
    return true;
}

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Follows symbolic links. Any failure gives an empty result, not only a missing file.
std::optional<struct stat> stat_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// One write bit for owner, group or others is enough: mode 0444 gives false, 0464 true. It reads
// the mode and doesn't ask whether this user may write.
bool has_write_bit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Where the save goes: the file a symbolic link names, also when that file is missing.
fs::path save_target(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // With the links resolved, the later rename replaces the real file; aimed at the link, it
        // would put a plain file in the link's place.
        fs::path canonical = fs::canonical(path, ec);
        if (!ec) return canonical;
    }
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path link = fs::read_symlink(path, ec);
        // A relative link counts from the folder it lies in: a/b.qw pointing to ../c.qw gives
        // a/../c.qw. An absolute one stands alone, since joining drops the left side.
        if (!ec) return path.parent_path().empty() ? link : path.parent_path() / link;
    }
    return path;
}

// The temporary is written whole and flushed; on failure it is gone.
std::expected<void, std::string> write_temporary(const fs::path& tmp, std::string_view text) {
    // O_TRUNC empties a leftover of the same name, so no old tail can follow a shorter text.
    int fd = injected(AtomicWriteStep::Open)
                 ? -1
                 : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    reached(SaveStep::TemporaryOpened);
    auto give_up = [&]() -> std::expected<void, std::string> {
        // Kept before close and unlink, either of which may change errno.
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::unexpected(os_error_text(e));
    };
    if (injected(AtomicWriteStep::Write)) return give_up();
    // One write may take less than it was given: if 4 of 10 bytes go, the loop comes round with
    // the other 6. A call broken off by a signal is made again.
    for (std::string_view rest = text; !rest.empty();) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return give_up();
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    reached(SaveStep::TemporaryWritten);
    // The text must be on the disk before the rename, or a power cut could leave the piece's name
    // on a file without its words.
    if (injected(AtomicWriteStep::Sync) || ::fsync(fd) != 0) return give_up();
    // Closing can still report a failed write. The descriptor isn't closed a second time, as its
    // number may already belong to another file.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(os_error_text(e));
    }
    reached(SaveStep::TemporaryFlushed);
    return {};
}

// A process that has ended but not yet been reaped by its parent counts as ended.
bool process_is_running(pid_t pid) {
    // Signal 0 sends nothing and only tests for the process. EPERM means that it exists but
    // belongs to somebody else.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::expected<std::string, int> stat = read_file_bytes(fmt::format("/proc/{}/stat", pid));
    // With no way to read its state the process counts as running, which keeps its temporary.
    if (!stat) return true;
    // The program's name stands in brackets and may hold brackets of its own, so the last one
    // counts. In \"42 (a) b) Z 1\" the state letter is two places after it.
    const std::size_t end_of_name = stat->rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= stat->size() ||
           (*stat)[end_of_name + 2] != 'Z';
}

// An error text as it reads inside a sentence: its first letter small, when it is ASCII.
std::string lower_first(std::string text) {
    // The cast keeps a negative char away from tolower, and the ASCII test keeps the first byte of
    // a longer character whole.
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x80)
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// White space alone counts as blank, and so does a document with no paragraphs.
bool paragraphs_blank(const Document& doc) {
    for (const Paragraph& p : doc.paragraphs)
        if (!trim_white_space(p.text()).empty()) return false;
    return true;
}

}  // namespace

// Stays in force for every later save until it is called again with AtomicWriteStep::None.
void inject_piece_save_failure(AtomicWriteStep step, int errnum) {
    g_fail_errno = errnum;
    g_fail_step = step;
}

void set_save_step_hook(SaveStepHook hook) {
    g_step_hook = hook;
}

// The temporary lies in the target's own folder because a rename can't cross file systems. The
// process number in the suffix, .42.qw.saving for process 42, keeps two processes from writing to
// the same temporary.
fs::path saving_path(const fs::path& target, pid_t pid) {
    const fs::path folder = target.parent_path();
    const std::string stem =
        target.has_extension() ? target.stem().native() : target.filename().native();
    const std::string name =
        fit_file_name(stem, fmt::format(".{}.qw.saving", pid), folder.empty() ? "." : folder);
    return folder / name;
}

fs::path saving_path(const fs::path& target) {
    return saving_path(target, ::getpid());
}

void remove_stale_saving_files(const fs::path& piece) {
    constexpr std::string_view suffix = ".qw.saving";
    const fs::path target = save_target(piece);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    bool removed = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (!name.ends_with(suffix)) continue;
        // For Story.42.qw.saving the head is Story.42, and what follows its last dot, 42, is the
        // process number.
        const std::string_view head = std::string_view(name).substr(0, name.size() - suffix.size());
        const std::size_t dot = head.rfind('.');
        if (dot == std::string_view::npos) continue;
        // The limit keeps the number within pid_t. Zero is passed over because kill takes it to
        // mean the caller's whole process group.
        const std::optional<std::uint64_t> pid = parse_unsigned(head.substr(dot + 1), INT32_MAX);
        if (!pid || *pid == 0) continue;
        const auto owner = static_cast<pid_t>(*pid);
        // Only this piece's own temporaries: the name its save would give for that process.
        if (saving_path(target, owner).filename() != it->path().filename()) continue;
        // This process saves on one thread, so a temporary under its own number is a leftover
        // of an earlier process that had the same number.
        if (owner != ::getpid() && process_is_running(owner)) continue;
        std::error_code remove_ec;
        if (fs::remove(it->path(), remove_ec)) removed = true;
    }
    // One flush of the folder covers all the removals.
    if (removed) sync_parent_dir(target);
}

// A file that can't be read counts as different.
bool file_text_equals(const fs::path& path, std::string_view text) {
    std::expected<std::string, std::string> read = read_text_file(path);
    return read && *read == text;
}

// Gives every match and leaves it to the caller to insist on a single one.
std::vector<fs::path> find_renamed_piece(const std::vector<fs::path>& entries,
                                         std::string_view saved_text) {
    std::vector<fs::path> found;
    for (const fs::path& entry : entries) {
        if (entry.extension() != ".qw") continue;
        std::error_code ec;
        // The link's own status is asked for, so a symbolic link to a matching file is passed
        // over.
        if (!fs::is_regular_file(fs::symlink_status(entry, ec))) continue;
        const std::uintmax_t size = fs::file_size(entry, ec);
        // The size is compared first, so only files of exactly the right length are read.
        if (ec || size != saved_text.size()) continue;
        if (file_text_equals(entry, saved_text)) found.push_back(entry);
    }
    return found;
}

std::string save_error_message(std::string_view error, const std::optional<fs::path>& piece) {
    std::string folder = "its folder";
    if (piece) {
        const fs::path parent = absolute_path(*piece).parent_path();
        if (parent.has_filename()) folder = fmt::format("“{}”", path_text(parent.filename()));
    }
    // Errors arrive as text, so they are told apart by comparing with the text os_error_text gives
    // for the same number. Wording added to an error on its way here would send it to the general
    // message at the end.
    if (error == os_error_text(ENOENT))
        return fmt::format("Couldn't save: {} isn't there any more. Save a copy (Ctrl+Shift+S)",
                           folder);
    if (error == kFolderNeverThere)
        return fmt::format("Couldn't save: {} isn't there. Save a copy (Ctrl+Shift+S)", folder);
    if (error == os_error_text(EACCES) || error == os_error_text(EPERM))
        return fmt::format("Couldn't save: Quenwick can't write in {}. Save a copy (Ctrl+Shift+S)",
                           folder);
    return fmt::format("Couldn't save ({}). Save a copy (Ctrl+Shift+S)",
                       lower_first(error_text(error)));
}

std::string version_time_text(const VersionEntry& version, std::int64_t now, std::int64_t offset) {
    std::string label =
        relative_date_label(static_cast<std::int64_t>(version.seconds), now, offset);
    if (label.find(':') != std::string::npos) return label;
    // A label with a colon already shows a time. Otherwise five characters from position 11 are
    // added, which is HH:MM in a label laid out as YYYY-MM-DD HH:MM; a label under 16 characters
    // adds none.
    const std::string_view time = version.label.size() >= 16
                                      ? std::string_view(version.label).substr(11, 5)
                                      : std::string_view();
    return fmt::format("{} {}", label, time);
}

std::string version_time_text(const VersionEntry& version) {
    return version_time_text(version, unix_seconds_now().value_or(0), local_utc_offset());
}

std::expected<void, std::string> App::save_piece(SaveOptions options) {
    std::expected<void, std::string> saved = write_piece(options);
    save_failed = !saved;
    return saved;
}

// Failures return before saved_text, saved_at and saved_depth change, so the piece doesn't pass
// for saved. The path may have changed by then, through save_untitled or through following a
// renamed file.
std::expected<void, std::string> App::write_piece(SaveOptions options) {
    (void)save_untitled();
    if (!path) return fail(kNoFileName);
    fs::path target = save_target(*path);

    if (newer_format || unreadable) {
        // With nothing to write, a piece that can't be changed here counts as saved; only real
        // changes are refused.
        if (!modified) return {};
        return fail(unreadable ? kPartUnreadable : kNewerFormat);
    }

    // Renamed or deleted outside: follow the one file that holds exactly what was last saved.
    if (saved_text && !stat_of(target)) {
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        std::vector<fs::path> candidates = find_renamed_piece(entries, *saved_text);
        bool followed = false;
        // Two files with the same text give no way to tell which one is the piece, so neither is
        // followed and the old name is written again.
        if (candidates.size() == 1) {
            const fs::path& found = candidates.front();
            // A copy of the lock is moved, so piece_lock stays as it was when the move fails, and
            // the file is then not followed.
            PieceLock lock = piece_lock ? *piece_lock : PieceLock{};
            if (move_piece_lock(lock, found)) {
                // Assigned as a plain value: the old lock is already released.
                static_cast<std::optional<PieceLock>&>(piece_lock) = lock;
                // The old name, the versions and the recovery copy are all reached through the old
                // path, so they are dealt with before path changes.
                const auto before = piece_name_and_path();
                copy_versions(*path, found);
                clear_recovery_copy(*path);
                path = found;
                scrapbook.piece_renamed(before, piece_name_and_path());
                status =
                    fmt::format("Now writing in {} (it was renamed)", path_text(found.filename()));
                target = found;
                followed = true;
            }
        }
        if (!followed)
            status = fmt::format("{} had gone, so it was saved again here",
                                 target.has_filename() ? path_text(target.filename()) : "");
    }

    doc.metadata["format"] = std::to_string(doc.verse_mode());
    std::optional<struct stat> target_stat = stat_of(target);
    // A rename asks for leave to write in the folder, not in the file, so without this test a
    // read-only file would be replaced.
    if (target_stat && !has_write_bit(*target_stat)) return fail(kReadOnlyFile);
    doc.metadata["cursor"] = fmt::format("{}:{}", cursor.paragraph, cursor.offset);
    const fs::path tmp = saving_path(target);
    // Made once, after the metadata is set, so the file, saved_text and the kept version all hold
    // the same bytes.
    const std::string text = doc.to_text();

    // What is on disk now: never overwrite a newer program's text, and keep anybody else's.
    if (std::expected<std::string, std::string> on_disk = read_text_file(target)) {
        // Unseen means that the disk holds something other than the last saved text, or that there
        // is no saved text to compare with.
        const bool unseen = !saved_text || *on_disk != *saved_text;
        if (unseen && Document::parse(*on_disk).format_version() >= 3) return fail(kNewerOnDisk);
        // Blank text, such as the empty file save_untitled makes, isn't worth a version, and text
        // equal to the new one loses nothing.
        if (unseen && !trim_white_space(*on_disk).empty() && *on_disk != text) {
            // If the outside text can't be kept the save stops here, because the rename would
            // destroy it.
            if (!keep_version(target, *on_disk)) return fail(kChangedOutsideNotKept);
            status = std::string(kChangedOutsideKept);
        }
    }

    if (std::expected<void, std::string> written = write_temporary(tmp, text); !written) {
        // Never on disk: its folder did not go, it was never there.
        if (!saved_at && written.error() == os_error_text(ENOENT)) return fail(kFolderNeverThere);
        return written;
    }
    // Done before the rename, so the file never stands under its own name with the temporary's
    // mode. The mask keeps the permission bits and drops the file type.
    if (target_stat) (void)::chmod(tmp.c_str(), target_stat->st_mode & 07777);
    reached(SaveStep::ModeGiven);
    if (injected(AtomicWriteStep::Rename) || ::rename(tmp.c_str(), target.c_str()) != 0)
        return std::unexpected(os_error_text(errno));
    reached(SaveStep::Renamed);
    // The new name lasts through a power cut only when the folder is flushed as well as the file.
    sync_parent_dir(target);
    reached(SaveStep::FolderFlushed);

    // The new text is in place, so the saved state may follow it. Nothing below turns the save
    // into a failure.
    saved_text = text;
    saved_at = unix_seconds_now().value_or(0);
    saved_depth = undo_stack.size();
    always_modified = false;
    mark_modified();
    // The copy goes before the save reports success; a copy still queued behind it goes with the
    // removal queued after it, and one the process did not live to remove is known by its stamp.
    if (std::optional<fs::path> copy = recovery_copy_path(*path)) {
        std::error_code ec;
        if (fs::remove(*copy, ec)) sync_parent_dir(*copy);
    }
    forget_recovery_copies();
    reached(SaveStep::RecoveryCopyRemoved);
    std::string no_version;
    sync_report =
        keep_version_and_sync(target, text, settings, wait_for_sync, options, &no_version);
    // Cleared first, so an earlier save's trouble doesn't outlive a save that kept its version.
    version_failure.reset();
    if (!no_version.empty()) version_failure = std::move(no_version);
    reached(SaveStep::VersionKept);
    const SteadyTime now = monotonic_now();
    // Each time moves on only when this save was asked to do that part.
    if (options.keep_version) last_version_at = now;
    if (options.run_sync) last_sync_at = now;
    return {};
}

// True only when the piece has just been given a path. With a path already set, an earlier version
// open or nothing but white space, it does nothing.
bool App::save_untitled() {
    if (path || earlier_version || paragraphs_blank(doc)) return false;
    const fs::path configured = qw::writing_dir(settings);
    // Tried in this order: the folder from the settings, the default one, then one under the data
    // folder. The first that exists or can be made is taken.
    std::vector<fs::path> folders{configured, qw::writing_dir(Settings{})};
    if (std::optional<fs::path> data = data_dir()) folders.push_back(*data / "Writing");
    std::optional<fs::path> folder;
    for (const fs::path& candidate : folders) {
        std::error_code ec;
        fs::create_directories(candidate, ec);
        if (!ec && fs::is_directory(candidate, ec)) {
            folder = candidate;
            break;
        }
    }
    if (!folder) return false;

    const std::string base = "Untitled " + todays_date_text();
    std::string name = base;
    fs::path file = *folder / (base + ".qw");
    bool made = false;
    for (int n = 1; n <= 999 && !made; ++n) {
        name = n == 1 ? base : fmt::format("{} {}", base, n);
        file = *folder / (name + ".qw");
        // O_EXCL makes the call fail when the name is taken, so looking and claiming are one step
        // and no existing file is opened. The second try adds \" 2\" to the name, the third \"
        // 3\".
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            made = true;
        }
    }
    if (!made) {
        name = base;
        file = *folder / (base + ".qw");
    }
    if (paths_equal(*folder, configured))
        status = fmt::format("Kept as {}, in {}", name, folder_display_name(*folder));
    else
        status = fmt::format("{} isn't there, so this is kept as {} in {}",
                             folder_display_name(configured), name, folder_display_name(*folder));
    path = file;
    read_only_file = false;
    is_home = false;
    return true;
}

void App::run_save_command() {
    if (newer_format || unreadable || read_only_file) {
        status = "This one can't be changed here: Save a copy (Ctrl+Shift+S)";
        return;
    }
    // Cleared first, so what the save itself says below is this save's own.
    status.reset();
    // The checks below run from the gravest news to the mildest, and each returns, so the closing
    // message appears only when none of them had anything to say.
    if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
        status = save_error_message(saved.error(), path);
        return;
    }
    autosaved_since_full_save = false;
    // The outside words have left the piece: that they are in History is what the writer must
    // read, not that everything's safe.
    if (status == kChangedOutsideKept) return;
    if (version_failure) {
        status = fmt::format("Saved, but no earlier version could be kept: {}",
                             lower_first(error_text(*version_failure)));
        return;
    }
    if (std::optional<std::string> why = path ? recovery_copy_failure(*path) : std::nullopt) {
        status = fmt::format("Saved, but no recovery copy could be kept as you write: {}",
                             lower_first(error_text(*why)));
        return;
    }
    if (piece_lock && !holds_open_lock(*piece_lock)) {
        status = "Saved, but it couldn't be marked as open here, so another window could open it";
        return;
    }
    const std::int64_t now = unix_seconds_now().value_or(0);
    status = fmt::format("Saved at {}. Everything's safe", when_label(now, now));
}

std::expected<void, std::string> App::save_and_sync() {
    if (modified) {
        std::expected<void, std::string> saved = save_piece(SaveOptions::all());
        if (!saved) return saved;
        autosaved_since_full_save = false;
        return {};
    }
    // An autosave has already put the text in the file, so only the version and the sync are made
    // up for here, without writing the piece again.
    if (autosaved_since_full_save && path) {
        sync_report = keep_version_and_sync(*path, doc.to_text(), settings, wait_for_sync,
                                            SaveOptions::all());
        autosaved_since_full_save = false;
    }
    return {};
}

}  // namespace qw
