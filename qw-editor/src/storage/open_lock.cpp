#include "qw/storage/open_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <bit>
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
    return text && lock_is_live(*text);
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
    if (auto text = read_utf8_file(*path); text && lock_is_live(*text))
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
    (void)write_lock_file(*path, content);
    // An older copy of the program claims without the guard: whatever stands in the file now
    // decides. A lock that couldn't be written leaves the piece simply unprotected.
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
