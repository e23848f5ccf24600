#include "qw/update/install.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "qw/process.hpp"
#include "qw/unicode.hpp"
#include "qw/update/own_program.hpp"
#include "qw/update/update_list.hpp"
#include "sodium_ready.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto poll_period = std::chrono::milliseconds(100);

struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int f) : fd(f) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    OwnedFd(OwnedFd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
};

std::unexpected<std::string> os_failure(int errnum = errno) {
    return std::unexpected(os_error_text(errnum));
}

// Opens a file to read without following a link in its place: what was checked is what is used.
std::expected<OwnedFd, std::string> open_no_follow(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return os_failure();
    return OwnedFd(fd);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies the whole of `from` into `fresh`, made anew beside `target` (a left-over one removed,
// never followed), with mode 0755, flushed, then renamed over `target` in one step. Writing into
// the running program would fail, and a half-written one must never take its place.
std::expected<void, std::string> replace_with(int from, const fs::path& fresh,
                                              const fs::path& target, bool mode_must_hold) {
    if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) return os_failure();
    OwnedFd out(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (out.fd < 0) return os_failure();
    const auto give_up = [&](int errnum) {
        ::unlink(fresh.c_str());
        return os_failure(errnum);
    };
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return give_up(errno);
        if (got == 0) break;
        if (!write_all(out.fd, buffer, static_cast<std::size_t>(got))) return give_up(errno);
        at += got;
    }
    if (::fchmod(out.fd, 0755) != 0 && mode_must_hold) return give_up(errno);
    if (::fsync(out.fd) != 0) return give_up(errno);
    if (::close(std::exchange(out.fd, -1)) != 0) return give_up(errno);
    if (::rename(fresh.c_str(), target.c_str()) != 0) return give_up(errno);
    sync_folder(target.parent_path());
    return {};
}

// A regular file that is there as itself, not through a link.
bool is_plain_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

std::expected<void, std::string> install_appimage(int package, const fs::path& location) {
    fs::path fresh = location;
    fresh.replace_extension("AppImage.new");
    return replace_with(package, fresh, location, true);
}

std::expected<void, std::string> install_packed(int package, const fs::path& location,
                                                const fs::path& staging) {
    if (::lseek(package, 0, SEEK_SET) < 0) return os_failure();
    ChildCommand tar;
    // As root, tar would give the files the archive's owners.
    tar.argv = {"tar", "--no-same-owner", "-xzf", "-", "-C", staging.string()};
    tar.in = ChildInput::of_descriptor(package);
    tar.out = ChildStream{ChildOutput::Capture};
    tar.err = ChildStream{ChildOutput::Capture};
    tar.capture_limit = curl_fetch_limit_bytes;
    std::expected<ChildResult, std::string> ran = run_child(tar);
    if (!ran) return std::unexpected(ran.error());
    if (!ran->ok()) return std::unexpected(one_line_error("tar", utf8_lossy(ran->err)));

    std::error_code ec;
    fs::directory_iterator listing(staging, ec);
    if (ec) return std::unexpected(ec.message());
    std::optional<fs::path> top;
    for (const fs::directory_entry& entry : listing) {
        std::error_code entry_ec;
        // A link is no folder here: nothing in the package may lead out of the staging folder.
        if (fs::is_directory(entry.symlink_status(entry_ec)) && !entry_ec) {
            top = entry.path();
            break;
        }
    }
    if (!top) return std::unexpected(std::string("the package is empty"));
    const fs::path folder = location.parent_path();
    if (folder.empty()) return std::unexpected(std::string("no folder"));

    const fs::path program = *top / "quenwick";
    std::expected<OwnedFd, std::string> opened = std::unexpected(std::string());
    if (is_plain_file(program)) opened = open_no_follow(program);
    if (!opened) return std::unexpected(fmt::format("{} isn't in the package", "quenwick"));
    if (auto done = replace_with(opened->fd, folder / ".quenwick.new", location, false); !done)
        return done;

    const fs::path second = *top / "qw";
    const fs::path second_target = folder / "qw";
    if (!is_plain_file(second) || !fs::exists(fs::symlink_status(second_target, ec))) return {};
    std::expected<OwnedFd, std::string> second_opened = open_no_follow(second);
    if (!second_opened) return std::unexpected(second_opened.error());
    return replace_with(second_opened->fd, folder / ".qw.new", second_target, false);
}

std::expected<void, std::string> install_from(int package, const fs::path& file_name,
                                              const fs::path& location, const fs::path& staging) {
    if (file_name.extension() == ".AppImage") return install_appimage(package, location);
    return install_packed(package, location, staging);
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) out += fmt::format("{:02x}", bytes[i]);
    return out;
}

// Reads the package once, from the descriptor it will be installed from: its size and digest
// must be the list's.
std::expected<void, std::string> check_package(int fd, const ListEntry& entry) {
    if (!sodium_ready()) return std::unexpected(std::string("no digest"));
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::uint64_t total = 0;
    unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return os_failure();
        if (got == 0) break;
        crypto_hash_sha256_update(&state, buffer, static_cast<unsigned long long>(got));
        total += static_cast<std::uint64_t>(got);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    if (total != entry.size || hex(digest, sizeof digest) != entry.sha256)
        return std::unexpected(fmt::format("{} isn't the file the list names", entry.location));
    return {};
}

std::uint64_t size_so_far(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

struct FetchFailure {
    std::string text;
    bool refused = false;  // the package came, and isn't the list's: fetching it again won't help
};

// What `curl` answers when the server announces more than --max-filesize allows.
constexpr int curl_file_too_large = 63;
// What `curl` answers when it can't write what came: past the file-size limit, or a full disk.
constexpr int curl_write_failed = 23;

// Runs `curl` into the file, handing over the fraction as it grows, and checks what came. A
// package growing past the listed size is cut off at once: no answer fills the disk.
std::expected<OwnedFd, FetchFailure> fetch_package(const ListEntry& entry, std::string_view url,
                                                   const fs::path& file,
                                                   const DownloadProgress& progress,
                                                   const CurlLimits& limits) {
    const std::string failed = fmt::format("couldn't fetch {}", entry.location);
    const FetchFailure not_the_file{fmt::format("{} isn't the file the list names", entry.location),
                                    true};
    std::vector<std::string> more;
    if (entry.size > 0) more = {"--max-filesize", fmt::format("{}", entry.size)};
    more.insert(more.end(), {"-o", file.string()});
    std::optional<ChildCommand> curl = update_curl_command(url, limits, std::move(more));
    if (!curl) return std::unexpected(FetchFailure{failed});
    // `curl`'s own complaint reaches the program's standard error.
    curl->out = ChildStream{ChildOutput::Inherit};
    curl->err = ChildStream{ChildOutput::Inherit};
    // A reply of unannounced length is stopped by the system at the listed size: no answer
    // fills the disk between two polls.
    curl->file_size_limit = entry.size;
    std::expected<pid_t, std::string> pid = spawn_child(*curl);
    if (!pid) return std::unexpected(FetchFailure{pid.error()});
    // A spawned child has no time-out of the helper's, so the same limit is kept here.
    const Clock::time_point deadline = Clock::now() + *curl->timeout;
    std::optional<ChildResult> ended;
    for (;;) {
        std::expected<std::optional<ChildResult>, std::string> polled = poll_child(*pid);
        if (!polled) return std::unexpected(FetchFailure{polled.error()});
        if (*polled) {
            ended = std::move(*polled);
            break;
        }
        const std::uint64_t arrived = size_so_far(file);
        const bool too_long = arrived > entry.size;
        if (too_long || Clock::now() >= deadline) {
            ::kill(*pid, SIGKILL);
            wait_child(*pid);
            if (too_long) return std::unexpected(not_the_file);
            return std::unexpected(FetchFailure{failed});
        }
        if (progress) progress(download_fraction(arrived, entry.size));
        std::this_thread::sleep_for(poll_period);
    }
    // Refused for its announced length, or stopped writing at the listed size with more to come.
    if (ended->exited &&
        (ended->exit_code == curl_file_too_large ||
         (ended->exit_code == curl_write_failed && size_so_far(file) >= entry.size)))
        return std::unexpected(not_the_file);
    if (!ended->exited || ended->exit_code != 0) return std::unexpected(FetchFailure{failed});
    if (progress) progress(download_fraction(size_so_far(file), entry.size));
    std::expected<OwnedFd, std::string> package = open_no_follow(file);
    if (!package) return std::unexpected(FetchFailure{package.error()});
    if (auto checked = check_package(package->fd, entry); !checked)
        return std::unexpected(FetchFailure{checked.error(), true});
    return std::move(*package);
}

// Room for the package where it is fetched to; a folder whose room can't be told passes, and
// the download finds out.
std::expected<void, std::string> room_for(const fs::path& folder, std::uint64_t bytes) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0 || info.f_frsize == 0) return {};
    const std::uint64_t blocks = bytes / info.f_frsize + (bytes % info.f_frsize != 0 ? 1 : 0);
    if (blocks > info.f_bavail)
        return std::unexpected(std::string("there isn't room for it on the disk"));
    return {};
}

// The staging folders of this process's installations under way, so that the program's end
// can take them away; and whether installations may still start.
struct StagingInUse {
    std::mutex mutex;
    bool stopped = false;
    std::vector<fs::path> folders;
};

StagingInUse& staging_in_use() {
    // Never destroyed: the update threads may still install while the process ends.
    static StagingInUse* const s = new StagingInUse;
    return *s;
}

fs::path staging_folder_of(const fs::path& location) {
    return location.parent_path() / ".quenwick-update";
}

// A staging folder another running copy holds: its lock is taken. A link in its place is no
// folder of anyone's.
bool held_elsewhere(const fs::path& staging) {
    OwnedFd fd(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return false;
    return ::flock(fd.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The staging folder of one installation, locked for as long as it is in use, so that another
// copy's start leaves it alone.
struct ClaimedStaging {
    fs::path path;
    OwnedFd lock;
};

std::expected<ClaimedStaging, InstallFailure> claim_staging_folder(const fs::path& location) {
    using Step = InstallFailure::Step;
    StagingInUse& in_use = staging_in_use();
    std::lock_guard guard(in_use.mutex);
    if (in_use.stopped) return std::unexpected(InstallFailure{Step::Busy, "Quenwick is closing"});
    if (!location.parent_path().empty() && held_elsewhere(staging_folder_of(location)))
        return std::unexpected(
            InstallFailure{Step::Busy, "another Quenwick is installing it already"});
    std::expected<fs::path, std::string> made = make_staging_folder(location);
    if (!made) return std::unexpected(InstallFailure{Step::Staging, made.error()});
    ClaimedStaging claimed{
        *made, OwnedFd(::open(made->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))};
    if (claimed.lock.fd >= 0) (void)::flock(claimed.lock.fd, LOCK_EX | LOCK_NB);
    in_use.folders.push_back(*made);
    return claimed;
}

void release_staging_folder(ClaimedStaging& claimed) {
    StagingInUse& in_use = staging_in_use();
    std::lock_guard guard(in_use.mutex);
    std::error_code ec;
    fs::remove_all(claimed.path, ec);
    std::erase(in_use.folders, claimed.path);
}

bool same_package(const ListEntry& a, const ListEntry& b) {
    return a.location == b.location && a.sha256 == b.sha256 && a.size == b.size;
}

}  // namespace

std::string platform_key() {
    return appimage_path() ? "linux-x86_64-appimage" : "linux-x86_64";
}

std::expected<fs::path, std::string> make_staging_folder(const fs::path& location) {
    const fs::path folder = location.parent_path();
    if (folder.empty()) return std::unexpected(std::string("no folder"));
    const fs::path staging = folder / ".quenwick-update";
    std::error_code ec;
    fs::remove_all(staging, ec);  // a left-over one, or a link planted in its place
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    // Made by this installation alone and for this process's user only, so nothing in it was put
    // there by anyone else.
    if (::mkdir(staging.c_str(), 0700) != 0) return os_failure();
    return staging;
}

std::expected<std::string, std::string> package_file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    bool control = false;
    for (std::size_t at = 0; at < name.size() && !control;) {
        const Utf8Char c = decode_utf8_at(name, at);
        control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F);
        at += c.bytes;
    }
    if (name.empty() || name == "." || name == ".." || control)
        return std::unexpected(fmt::format("{} isn't a file name to fetch", path));
    return std::string(name);
}

float download_fraction(std::uint64_t bytes_so_far, std::uint64_t size) {
    const double whole = size == 0 ? 1.0 : static_cast<double>(size);
    return static_cast<float>(std::min(1.0, static_cast<double>(bytes_so_far) / whole));
}

std::expected<void, std::string> download_with_progress_within(const ListEntry& entry,
                                                               std::string_view url,
                                                               const fs::path& file,
                                                               const DownloadProgress& progress,
                                                               const CurlLimits& limits) {
    std::expected<OwnedFd, FetchFailure> package =
        fetch_package(entry, url, file, progress, limits);
    if (!package) return std::unexpected(std::move(package.error().text));
    return {};
}

std::expected<void, std::string> download_with_progress(const ListEntry& entry,
                                                        const fs::path& file,
                                                        const DownloadProgress& progress) {
    return download_with_progress_within(entry, package_url(entry.location), file, progress,
                                         package_download_limits);
}

std::expected<void, std::string> install_update(const fs::path& file, const fs::path& location,
                                                const fs::path& staging) {
    std::expected<OwnedFd, std::string> package = open_no_follow(file);
    if (!package) return std::unexpected(package.error());
    return install_from(package->fd, file.filename(), location, staging);
}

InstallRoad& installation_road() {
    // Never destroyed: the update threads may still install while the process ends.
    static InstallRoad* const road = new InstallRoad;
    return *road;
}

std::expected<void, InstallFailure> install_release(InstallRoad& road,
                                                    const SemanticVersion& version,
                                                    const ListEntry& entry,
                                                    const fs::path& location,
                                                    const DownloadProgress& progress,
                                                    const CurlLimits& limits, bool wait_for_road) {
    using Step = InstallFailure::Step;
    std::unique_lock lock(road.mutex, std::defer_lock);
    if (wait_for_road)
        lock.lock();
    else if (!lock.try_lock())
        return std::unexpected(InstallFailure{Step::Busy, "another installation is under way"});
    if (road.installed && compare_update_order(version, *road.installed) <= 0) return {};
    for (const RefusedPackage& refused : road.refused)
        if (same_package(refused.entry, entry))
            return std::unexpected(InstallFailure{Step::Download, refused.error});
    std::expected<ClaimedStaging, InstallFailure> staging = claim_staging_folder(location);
    if (!staging) return std::unexpected(staging.error());
    std::expected<void, InstallFailure> result;
    if (std::expected<std::string, std::string> name = package_file_name(entry.location); !name) {
        result = std::unexpected(InstallFailure{Step::Download, name.error()});
    } else if (std::expected<void, std::string> room = room_for(staging->path, entry.size); !room) {
        result = std::unexpected(InstallFailure{Step::Download, room.error()});
    } else {
        const fs::path file = staging->path / *name;
        std::expected<OwnedFd, FetchFailure> package =
            fetch_package(entry, package_url(entry.location), file, progress, limits);
        if (!package) {
            if (package.error().refused) road.refused.push_back({entry, package.error().text});
            result = std::unexpected(InstallFailure{Step::Download, package.error().text});
        } else if (auto installed =
                       install_from(package->fd, file.filename(), location, staging->path);
                   !installed) {
            result = std::unexpected(InstallFailure{Step::Install, installed.error()});
        } else {
            road.installed = version;
        }
    }
    release_staging_folder(*staging);
    return result;
}

void remove_left_staging_folder(const fs::path& location) {
    if (location.parent_path().empty()) return;
    const fs::path staging = staging_folder_of(location);
    StagingInUse& in_use = staging_in_use();
    std::lock_guard guard(in_use.mutex);
    if (std::find(in_use.folders.begin(), in_use.folders.end(), staging) != in_use.folders.end())
        return;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(staging, ec)) || held_elsewhere(staging)) return;
    fs::remove_all(staging, ec);
}

void stop_installations() {
    StagingInUse& in_use = staging_in_use();
    std::lock_guard guard(in_use.mutex);
    in_use.stopped = true;
    for (const fs::path& folder : in_use.folders) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

std::string one_line_error(std::string_view program, std::string_view text) {
    const std::string prefix = fmt::format("{}: ", program);
    std::string joined;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        std::string_view line = trim_white_space(text.substr(0, feed));
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        while (line.starts_with(prefix)) line = trim_white_space(line.substr(prefix.size()));
        if (line.empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += line;
    }
    return prefix + joined;
}

}  // namespace qw
