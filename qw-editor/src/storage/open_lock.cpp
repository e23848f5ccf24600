#include "qw/storage/open_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "qw/hash.hpp"
#include "qw/process.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

std::atomic<std::uint64_t> g_next_token{1};

// What `ps` prints for the process with the given columns, trimmed; none when it prints nothing.
std::optional<std::string> ps_columns(pid_t pid, std::vector<std::string> columns, bool portable) {
    ChildCommand ps;
    ps.argv = {"ps"};
    for (std::string& column : columns) {
        ps.argv.push_back("-o");
        ps.argv.push_back(std::move(column));
    }
    ps.argv.push_back("-p");
    ps.argv.push_back(std::to_string(pid));
    if (portable) ps.env = {{"LC_ALL", "C"}, {"TZ", "UTC0"}};
    ps.timeout = std::chrono::seconds(10);
    auto r = run_child(ps);
    if (!r || !r->ok()) return std::nullopt;
    std::string out = utf8_lossy(r->out);
    std::string_view t = trim_white_space(out);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

std::optional<std::string> start_time(pid_t pid, bool portable) {
    return ps_columns(pid, {"lstart="}, portable);
}

// The process's start time, or none when it has ended: a process that has exited but is not yet
// reaped by its parent still has a start time, and holds nothing. Its state comes from the same
// `ps` run as the time, so the two describe one process.
std::optional<std::string> running_start_time(pid_t pid, bool portable) {
    const std::optional<std::string> out = ps_columns(pid, {"stat=", "lstart="}, portable);
    if (!out) return std::nullopt;
    const std::size_t gap = out->find_first_of(" \t");
    if (gap == std::string::npos) return std::nullopt;
    if (out->front() == 'Z' || out->front() == 'X') return std::nullopt;
    std::string_view started = trim_white_space(std::string_view(*out).substr(gap));
    if (started.empty()) return std::nullopt;
    return std::string(started);
}

std::string own_pid_text() {
    return std::to_string(::getpid());
}

std::string first_line_trimmed(std::string_view text) {
    auto lines = split_lines(text);
    return lines.empty() ? std::string() : std::string(trim_white_space(lines[0]));
}

// This process's start time, learned once and kept with the process id it belongs to, so that a
// forked child learns its own. A failure is not kept: the next claim asks again.
std::string own_start_time() {
    static auto* guard = new std::mutex;  // never destroyed: claims may come late at exit
    static pid_t learned_for = 0;
    static auto* learned = new std::string;
    const std::scoped_lock hold(*guard);
    const pid_t me = ::getpid();
    if (learned_for == me) return *learned;
    std::string started = process_start_time_utc(me).value_or("");
    if (!started.empty()) {
        learned_for = me;
        *learned = started;
    }
    return started;
}

// The path as the lock's second line: one line, whatever the name holds.
std::string lock_path_line(const fs::path& piece) {
    std::string out;
    for (char c : path_text(piece)) {
        if (c == '\r' || c == '\n')
            append_utf8(out, replacement_character);
        else
            out.push_back(c);
    }
    return out;
}

// Where no lock file can be written (a read-only data folder), a claim is held by a listening
// socket in the abstract namespace, named after the lock file: it needs no folder, and it goes
// with the process however that ends. Other windows on this computer find it taken.
struct HeldMark {
    pid_t pid;  // a forked child inherits the list, not the claims in it
    std::uint64_t token;
    std::string name;
    int fd;
};

std::mutex& marks_guard() {
    static auto* m = new std::mutex;  // never destroyed: claims may come late at exit
    return *m;
}
std::vector<HeldMark>& held_marks() {
    static auto* marks = new std::vector<HeldMark>;
    return *marks;
}

std::string mark_name(const fs::path& lock) {
    return fmt::format("quenwick-open-{:016x}", lock_name_hash(lock.native()));
}

sockaddr_un mark_address(std::string_view name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The leading zero byte puts the name in the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

bool holds_mark_named(std::string_view name) {
    for (const HeldMark& m : held_marks())
        if (m.pid == ::getpid() && m.name == name) return true;
    return false;
}

// Whether another process holds the piece's mark: a connection is accepted into its queue (or
// the queue is full). Never takes the name itself, so it can't make a claim elsewhere fail.
bool mark_held_elsewhere(const fs::path& lock) {
    const std::string name = mark_name(lock);
    {
        const std::scoped_lock hold(marks_guard());
        if (holds_mark_named(name)) return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = mark_address(name, length);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    const bool held = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return held;
}

enum class Marked : unsigned char { Held, Taken, Impossible };

Marked hold_mark(const fs::path& lock, std::uint64_t token) {
    const std::string name = mark_name(lock);
    const std::scoped_lock hold(marks_guard());
    if (holds_mark_named(name)) {
        for (HeldMark& m : held_marks())
            if (m.pid == ::getpid() && m.name == name) m.token = token;
        return Marked::Held;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Marked::Impossible;
    socklen_t length = 0;
    const sockaddr_un address = mark_address(name, length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 1) != 0) {
        const bool taken = errno == EADDRINUSE;
        ::close(fd);
        return taken ? Marked::Taken : Marked::Impossible;
    }
    held_marks().push_back(HeldMark{::getpid(), token, name, fd});
    return Marked::Held;
}

// Drops this process's mark of the lock: the one of that claim, or with no token whichever.
void drop_mark(const fs::path& lock, std::optional<std::uint64_t> token) {
    const std::string name = mark_name(lock);
    const std::scoped_lock hold(marks_guard());
    std::erase_if(held_marks(), [&](const HeldMark& m) {
        if (m.pid != ::getpid() || m.name != name || (token && m.token != *token)) return false;
        ::close(m.fd);
        return true;
    });
}

}  // namespace

ExclusiveFileLock hold_claim_guard(const fs::path& open_folder) {
    return ExclusiveFileLock(open_folder / ".claim");
}

bool write_lock_file(const fs::path& lock, std::string_view content) {
    fs::path temporary = lock;
    temporary += fmt::format(".{}.new", ::getpid());
    // A full disk leaves the old lock as it was, never an empty or partial one.
    return replace_through(temporary, lock, content);
}

std::uint64_t lock_name_hash(std::string_view absolute_path_text) {
    SipHasher13 h;
    std::uint64_t count = 0;
    for (std::string_view name : path_components(absolute_path_text).names) {
        h.write(name);
        count = std::rotr(count + name.size(), 2);
    }
    h.write_u64_le(count);
    return h.finish();
}

std::optional<fs::path> open_lock_path(const fs::path& piece) {
    auto data = data_dir();
    if (!data) return std::nullopt;
    return *data / "open" / fmt::format("{:016x}", lock_name_hash(absolute_path(piece).native()));
}

std::optional<std::string> process_start_time(pid_t pid) {
    return start_time(pid, false);
}
std::optional<std::string> process_start_time_utc(pid_t pid) {
    return start_time(pid, true);
}

bool lock_is_live(std::string_view text) {
    auto lines = split_lines(text);
    if (lines.size() < 3) return false;
    auto pid = parse_unsigned(trim_white_space(lines[0]), UINT32_MAX);
    if (!pid) return false;
    std::string_view recorded = trim_white_space(lines[2]);
    if (recorded.empty()) return false;
    if (*pid == static_cast<std::uint64_t>(::getpid())) return false;
    // pid_t is signed: a number above its range names no process.
    if (*pid > static_cast<std::uint64_t>(INT32_MAX)) return false;
    const auto p = static_cast<pid_t>(*pid);
    // Locks written by copies that recorded the start time in their own zone still count.
    if (auto utc = running_start_time(p, true); utc && *utc == recorded) return true;
    auto local = running_start_time(p, false);
    return local && *local == recorded;
}

bool is_open_elsewhere(const fs::path& piece) {
    auto path = open_lock_path(piece);
    if (!path) return false;
    auto text = read_utf8_file(*path);
    return (text && lock_is_live(*text)) || mark_held_elsewhere(*path);
}

std::expected<std::uint64_t, std::string> claim_open_lock(const fs::path& piece) {
    auto path = open_lock_path(piece);
    if (!path) return 0;
    // Learned before the guard is taken: `ps` is the slow part.
    const std::string started = own_start_time();

    const fs::path folder = path->parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Two claims at once take turns from reading the lock to writing it, so only one wins.
    const ExclusiveFileLock guard = hold_claim_guard(folder);
    if (auto text = read_utf8_file(*path);
        (text && lock_is_live(*text)) || mark_held_elsewhere(*path))
        return std::unexpected(std::string(kOpenElsewhere));

    // A process holds one lock at a time: its earlier lock files go.
    const std::string me = own_pid_text();
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (paths_equal(it->path(), *path)) continue;
        auto text = read_utf8_file(it->path());
        if (text && !text->empty() && first_line_trimmed(*text) == me) {
            std::error_code rec;
            fs::remove(it->path(), rec);
        }
    }

    const std::uint64_t token = g_next_token.fetch_add(1);
    const std::string content =
        fmt::format("{}\n{}\n{}\n{}\n", me, lock_path_line(piece), started, token);
    if (!write_lock_file(*path, content)) {
        // Two windows that both find the folder closed meet at the mark: the second is refused.
        // Without even that, the piece is simply unprotected, and the opening says so.
        if (hold_mark(*path, token) == Marked::Taken)
            return std::unexpected(std::string(kOpenElsewhere));
        return token;
    }
    drop_mark(*path, std::nullopt);  // the lock file holds it now
    // An older copy of the program claims without the guard: whatever stands in the file now
    // decides.
    if (auto back = read_utf8_file(*path); back && *back != content && lock_is_live(*back))
        return std::unexpected(std::string(kOpenElsewhere));
    return token;
}

namespace {

// The lock file of the piece when it still names this process and token.
std::optional<fs::path> own_lock_file(const fs::path& piece, std::uint64_t token) {
    auto path = open_lock_path(piece);
    if (!path) return std::nullopt;
    auto text = read_utf8_file(*path);
    if (!text) return std::nullopt;
    auto lines = split_lines(*text);
    if (lines.size() < 4 || trim_white_space(lines[0]) != own_pid_text() ||
        trim_white_space(lines[3]) != std::to_string(token))
        return std::nullopt;
    return path;
}

}  // namespace

void release_open_lock(const fs::path& piece, std::uint64_t token) {
    if (std::optional<fs::path> lock = open_lock_path(piece)) drop_mark(*lock, token);
    if (std::optional<fs::path> path = own_lock_file(piece, token)) {
        std::error_code ec;
        fs::remove(*path, ec);
    }
}

bool holds_open_lock(const PieceLock& lock) {
    return lock.path && lock.token != 0 && own_lock_file(*lock.path, lock.token).has_value();
}

std::expected<void, std::string> move_piece_lock(PieceLock& lock, const fs::path& new_path) {
    auto token = claim_open_lock(new_path);
    if (!token) return std::unexpected(token.error());
    PieceLock old = lock;
    lock.path = new_path;
    lock.token = *token;
    // Harmless when both paths name one lock file: the old token no longer matches it.
    if (old.path) release_open_lock(*old.path, old.token);
    return {};
}

}  // namespace qw
