#include "qw/storage/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "qw/process.hpp"
#include "qw/storage/text.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

std::atomic<AtomicWriteStep> g_fail_step{AtomicWriteStep::None};
std::atomic<int> g_fail_errno{0};

// True (with errno set) when a test asked this step to fail.
bool injected(AtomicWriteStep step) {
    if (g_fail_step.load(std::memory_order_relaxed) != step) return false;
    errno = g_fail_errno.load(std::memory_order_relaxed);
    return true;
}

// Opens the temporary without truncating it and holds its lock; reopens when another writer
// renamed or removed the file between our open and our lock.
int open_locked_temporary(const fs::path& tmp) {
    for (;;) {
        if (injected(AtomicWriteStep::Open)) return -1;
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        int rc;
        do rc = ::flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        // A file system without locks leaves writers to their own luck, as before.
        if (rc != 0) return fd;
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(tmp.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

// Moves the temporary to the path only when nothing has that name; a file system without the
// flag gets a hard link, which fails on a taken name just the same.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

// The folder's name limit; a folder not made yet takes that of the nearest one that is there.
long name_limit(const fs::path& folder) {
    fs::path at = folder.empty() ? fs::path(".") : folder;
    for (;;) {
        const long limit = ::pathconf(at.c_str(), _PC_NAME_MAX);
        if (limit > 0) return limit;
        fs::path up = at.parent_path();
        if (up.empty() || up == at) return -1;
        at = std::move(up);
    }
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void inject_atomic_write_failure(AtomicWriteStep step, int errnum) {
    g_fail_errno = errnum;
    g_fail_step = step;
}

std::expected<std::string, int> read_utf8_file(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (bytes && !is_valid_utf8(*bytes)) return std::unexpected(EILSEQ);
    return bytes;
}

std::string fit_file_name(std::string_view stem, std::string_view tail, const fs::path& folder) {
    const long limit = name_limit(folder);
    const std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    std::size_t keep = stem.size();
    if (stem.size() + tail.size() > most) {
        keep = tail.size() < most ? most - tail.size() : 0;
        // Never in the middle of a character: continuation bytes go with the one they follow.
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string name(stem.substr(0, keep));
    name += tail;
    return name;
}

bool replace_through(const fs::path& temporary, const fs::path& target, std::string_view bytes) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool written = write_all(fd, bytes);
    if (::close(fd) != 0) written = false;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

ExclusiveFileLock::ExclusiveFileLock(const fs::path& lock_file) {
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

void sync_parent_dir(const fs::path& path) {
    fs::path parent = path.parent_path();
    if (parent.empty()) return;
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void remove_abandoned_temporaries(const fs::path& folder) {
    constexpr std::string_view suffix = ".writing";
    bool removed = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (!entry.filename().native().ends_with(suffix)) continue;
        const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // A writer holds its temporary's lock from before the first byte until it is renamed or
        // removed: one we can lock at once is nobody's. Without locks nobody can tell: it stays.
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            S_ISREG(held.st_mode) && ::lstat(entry.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
            ::unlink(entry.c_str()) == 0)
            removed = true;
        ::close(fd);
    }
    if (removed) sync_parent_dir(folder / suffix);
}

std::expected<void, std::string> write_atomically(const fs::path& path, std::string_view bytes,
                                                  std::optional<mode_t> mode) {
    auto written = write_atomically(path, bytes, IfNameTaken::Replace, mode);
    if (!written) return std::unexpected(std::move(written.error().text));
    return {};
}

std::expected<void, AtomicWriteError> write_atomically(const fs::path& path, std::string_view bytes,
                                                       IfNameTaken taken,
                                                       std::optional<mode_t> mode) {
    fs::path tmp = path;
    tmp += ".writing";
    int fd = open_locked_temporary(tmp);
    if (fd < 0) {
        // Nothing of ours was created, unless a test failed the open after the fact.
        const int e = errno;
        return std::unexpected(AtomicWriteError{os_error_text(e), false, e});
    }
    bool placing = false;
    auto fail = [&]() -> std::expected<void, AtomicWriteError> {
        int e = errno;
        const bool name_taken = placing && taken == IfNameTaken::Refuse && e == EEXIST;
        // Removed while still locked, so a waiting writer sees it gone and starts afresh.
        ::unlink(tmp.c_str());
        ::close(fd);
        return std::unexpected(AtomicWriteError{os_error_text(e), name_taken, e});
    };
    if (::ftruncate(fd, 0) != 0) return fail();
    if (injected(AtomicWriteStep::Write) || !write_all(fd, bytes)) return fail();
    if (mode && ::fchmod(fd, *mode) != 0) return fail();
    if (injected(AtomicWriteStep::Sync) || ::fsync(fd) != 0) return fail();
    if (injected(AtomicWriteStep::Rename)) return fail();
    placing = true;
    const int placed = taken == IfNameTaken::Refuse ? rename_no_replace(tmp, path)
                                                    : ::rename(tmp.c_str(), path.c_str());
    if (placed != 0) return fail();
    ::close(fd);
    sync_parent_dir(path);
    return {};
}

}  // namespace qw
