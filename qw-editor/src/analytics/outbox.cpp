/*
 * Finds the outbox in the data folder, locks it and adds lines at its end. An append goes from
 * path to descriptor to lock to write, and closing the descriptor ends it. Without a data folder,
 * an open file or the lock, the line is dropped and the caller isn't told.
 */
#include "outbox.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "qw/analytics/identity.hpp"
#include "qw/storage/folders.hpp"

namespace fs = std::filesystem;

namespace qw {

std::optional<fs::path> outbox_path() {
    std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "counts-outbox.jsonl";
}

bool lock_outbox(int fd, std::optional<std::chrono::milliseconds> limit) {
    // LOCK_NB makes a held lock fail at once instead of blocking, so that try_for can give up when
    // the limit is over.
    if (limit) return try_for(*limit, [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; });
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno == ENOLCK || errno == EINVAL;  // no locks here: go on
    }
    return true;
}

void append_to_outbox(std::string_view line, std::optional<std::chrono::milliseconds> limit) {
    const std::optional<fs::path> path = outbox_path();
    if (!path) return;
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (lock_outbox(fd, limit)) {
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t wrote = ::write(fd, rest.data(), rest.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            // A write may take only part of the line: the next round goes on from the first byte
            // not yet written.
            rest.remove_prefix(static_cast<std::size_t>(wrote));
        }
    }
    ::close(fd);  // releases the lock
}

}  // namespace qw
