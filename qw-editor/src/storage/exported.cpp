// The list of exported files and the choice of an export's path.
#include "qw/storage/exported.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "qw/fnv1a.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// Every read and rewrite of the list in this process takes turns here; the atomic writer takes
// turns between processes.
std::mutex& list_mutex() {
    static std::mutex* held = new std::mutex;
    return *held;
}

std::function<void(const fs::path&)>& write_hook() {
    static auto* hook = new std::function<void(const fs::path&)>;
    return *hook;
}

std::string key_of(std::uint64_t hash, std::uint64_t length) {
    return fmt::format("{:016x}{:x}", hash, length);
}

// The list's lines, the empty tail after the last "\n" left out; none when it can't be read.
// A missing list is an empty one.
std::optional<std::vector<std::string>> read_list(const fs::path& list) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(list, ec))) return std::vector<std::string>{};
    auto text = read_file_bytes(list);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// The key and the path of a line; none for a line without a tab.
std::optional<std::pair<std::string_view, std::string_view>> split_line(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    return std::pair{line.substr(0, tab), line.substr(tab + 1)};
}

bool holds_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string export_key(std::string_view bytes) {
    Fnv1a hash;
    hash.bytes(bytes);
    return key_of(hash.value(), bytes.size());
}

std::optional<std::string> export_key_of_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Fnv1a hash;
    std::uint64_t length = 0;
    std::array<char, 1 << 16> block{};
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        hash.bytes(std::string_view(block.data(), static_cast<std::size_t>(n)));
        length += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return key_of(hash.value(), length);
}

std::string exported_line(const fs::path& path) {
    return utf8_lossy(absolute_path(path).native());
}

bool may_overwrite_export(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;  // nothing there
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), R_OK) != 0) return false;

    const std::optional<fs::path> data = data_dir();
    if (!data) return false;
    const std::string line_path = exported_line(path);
    // The keys listed for the path whose length is the file's: only then is hashing worth it.
    const std::string length = fmt::format("{:x}", static_cast<std::uint64_t>(info.st_size));
    std::vector<std::string> keys;
    {
        std::lock_guard lock(list_mutex());
        const auto lines = read_list(*data / "exported");
        if (!lines) return false;
        for (const std::string& line : *lines)
            if (auto parts = split_line(line); parts && parts->second == line_path &&
                                               parts->first.size() > 16 &&
                                               parts->first.substr(16) == length)
                keys.emplace_back(parts->first);
    }
    if (keys.empty()) return false;
    const std::optional<std::string> key = export_key_of_file(path);
    if (!key) return false;
    for (const std::string& k : keys)
        if (k == *key) return true;
    return false;
}

void record_export_path(const fs::path& path, std::string_view bytes) {
    const std::optional<fs::path> data = data_dir();
    if (!data) return;
    const std::string line_path = exported_line(path);
    // Its line would split in two: the file then counts as the writer's.
    if (holds_line_break(line_path)) return;
    const std::string key = export_key(bytes);

    std::lock_guard lock(list_mutex());
    const fs::path list = *data / "exported";
    std::vector<std::string> lines = read_list(list).value_or(std::vector<std::string>{});
    std::erase_if(lines, [&](const std::string& line) {
        auto parts = split_line(line);
        return parts && parts->second == line_path;
    });
    lines.push_back(fmt::format("{}\t{}", key, line_path));
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    std::error_code ec;
    fs::create_directories(*data, ec);
    (void)write_atomically(list, text);
}

ExportPath find_export_path(const fs::path& wanted, std::uint64_t from) {
    const fs::path folder = wanted.parent_path();
    const std::string name = path_text(wanted.filename());
    const std::string extension =
        wanted.has_extension() ? path_text(wanted.extension()).substr(1) : std::string();
    std::string stem = path_text(wanted.stem());
    if (name.empty()) stem = "Untitled";
    for (std::uint64_t n = from < 1 ? 1 : from;; ++n) {
        fs::path candidate = wanted;
        if (n > 1) {
            const std::string numbered = extension.empty()
                                             ? fmt::format("{} ({})", stem, n)
                                             : fmt::format("{} ({}).{}", stem, n, extension);
            candidate = folder / numbered;
        }
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0) {
            struct stat link {};
            // A link to nowhere still holds the name: only a name nothing holds is free.
            return ExportPath{candidate, n, ::lstat(candidate.c_str(), &link) != 0};
        }
        if (may_overwrite_export(candidate)) return ExportPath{candidate, n, false};
    }
}

fs::path export_path_for(const fs::path& wanted) {
    return find_export_path(wanted).path;
}

void set_export_write_hook(std::function<void(const fs::path&)> hook) {
    write_hook() = std::move(hook);
}

void run_export_write_hook(const fs::path& path) {
    if (write_hook()) write_hook()(path);
}

}  // namespace qw
