#include "qw/storage/settings.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "qw/commands/tour.hpp"
#include "qw/process.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

std::vector<std::string> name_list(std::string_view value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = value.find(',', start);
        std::string_view item = trim_white_space(value.substr(start, comma - start));
        if (!item.empty()) out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<fs::path> folder_list(std::string_view value) {
    std::vector<fs::path> out;
    constexpr std::string_view sep = " | ";
    std::size_t start = 0;
    for (;;) {
        std::size_t at = value.find(sep, start);
        std::string_view item = value.substr(start, at - start);
        if (!item.empty()) out.push_back(expand_tilde(item));
        if (at == std::string_view::npos) break;
        start = at + sep.size();
    }
    return out;
}

// The key of a line as the writer matches it: before the first "=", or the whole line, trimmed.
std::string_view line_key(std::string_view line) {
    return trim_white_space(line.substr(0, line.find('=')));
}

// A line as text: UTF-8 as it stands, else read as Windows-1252 as a piece's text is, so that one
// odd byte (a Latin-1 "é" in a comment) costs no other line.
std::string line_text(std::string_view bytes) {
    return is_valid_utf8(bytes) ? std::string(bytes) : decode_utf8_lenient(bytes);
}

// Set for the rest of the run once the file was there but couldn't be read: whatever it says
// about usage statistics (perhaps "off") is unknown, so none are sent.
std::atomic<bool> g_unreadable{false};
std::atomic<bool> g_unreadable_told{false};

std::mutex& settings_write_lock() {
    static auto* m = new std::mutex;  // never destroyed: background writers may outlive main
    return *m;
}

}  // namespace

std::optional<fs::path> settings_path() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / "settings";
}

Settings Settings::parse(std::string_view text) {
    Settings s;
    std::optional<LockSetting> lock_line;
    bool lock_on_leaving = false;
    std::optional<std::uint32_t> lock_after;
    for (std::string_view bytes : split_lines(text)) {
        const std::string decoded = line_text(bytes);
        std::string_view line = decoded;
        line = line.substr(0, line.find(" #"));
        line = trim_white_space(line);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim_white_space(line.substr(0, eq));
        std::string_view value = trim_white_space(line.substr(eq + 1));

        if (key == "sync") {
            if (!value.empty()) s.sync = std::string(value);
        } else if (key == "folder") {
            if (!value.empty()) s.folder = expand_tilde(value);
        } else if (key == "earlier") {
            s.earlier = folder_list(value);
        } else if (key == "author") {
            if (!value.empty()) s.author = std::string(value);
        } else if (key == "updates") {
            s.updates = is_true_word(value) ? "on" : std::string(value);
        } else if (key == "flourish") {
            s.flourish = value;
        } else if (key == "tour_met") {
            s.tour_met = name_list(value);
        } else if (key == "tour_away") {
            s.tour_away = name_list(value);
        } else if (key == "tour_ticked") {
            s.tour_ticked = name_list(value);
        } else if (key == "tour_shown") {
            s.tour_shown = name_list(value);
        } else if (key == "text_size") {
            s.text_size = value;
        } else if (key == "export_folder") {
            if (!value.empty()) s.export_folder = expand_tilde(value);
        } else if (key == "versions") {
            if (auto n = parse_unsigned(value)) s.versions = *n;
        } else if (key == "pages_turned") {
            s.pages_turned =
                static_cast<std::uint32_t>(parse_unsigned(value, UINT32_MAX).value_or(0));
        } else if (key == "git") {
            s.git = is_true_word(value);
        } else if (key == "autosave") {
            s.autosave = is_true_word(value);
        } else if (key == "slips") {
            s.slips = is_true_word(value);
        } else if (key == "name_asked") {
            s.name_asked = is_true_word(value);
        } else if (key == "usage") {
            s.usage = is_true_word(value);
        } else if (key == "usage_told") {
            s.usage_told = is_true_word(value);
        } else if (key == "lock") {
            lock_line = parse_lock_setting(value);
        } else if (key == "lock_on_leaving") {
            lock_on_leaving = is_true_word(value);
        } else if (key == "lock_after") {
            lock_after = static_cast<std::uint32_t>(parse_unsigned(value, UINT32_MAX).value_or(5));
        }
    }
    s.tour_ticked = migrate_tour_ticks(std::move(s.tour_ticked));
    if (lock_line)
        s.lock = *lock_line;
    else if (lock_on_leaving)
        s.lock = LockSetting::OnLeaving;
    else if (lock_after && *lock_after != 0)
        s.lock = LockSetting::AfterFiveMinutes;
    else
        s.lock = LockSetting::ByHand;
    return s;
}

Settings Settings::load() {
    Settings s;
    if (std::optional<fs::path> path = settings_path()) {
        // Only a regular file is read, so a FIFO or a device never holds up the start.
        std::expected<std::string, int> bytes = read_file_bytes(*path);
        if (bytes)
            s = parse(*bytes);
        else if (bytes.error() != ENOENT && bytes.error() != ENOTDIR)
            g_unreadable = true;
    }
    if (g_unreadable) s.usage = false;
    return s;
}

std::optional<std::string> unreadable_settings_notice() {
    if (!g_unreadable || g_unreadable_told.exchange(true)) return std::nullopt;
    return std::string(
        "Your settings file can't be read, so Quenwick keeps to its own settings this time and "
        "sends no usage statistics");
}

void forget_unreadable_settings_for_tests() {
    g_unreadable = false;
    g_unreadable_told = false;
}

bool setting_reads_back(std::string_view value) {
    // A line break would smuggle extra lines (and so other keys) into the file; the reader takes
    // " #" as the start of a comment, and so a "#" right after "= ".
    return value.find_first_of("\r\n") == std::string_view::npos &&
           value.find(" #") == std::string_view::npos && !value.starts_with('#');
}

std::expected<void, std::string> set_setting(std::string_view key, std::string_view value) {
    if (!setting_reads_back(value))
        return std::unexpected(
            std::string("a setting can't hold “ #”, begin with “#” or hold a line break"));

    std::lock_guard guard(settings_write_lock());
    auto path = settings_path();
    if (!path) return {};

    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (ec) return std::unexpected(os_error_text(ec.value()));
    // Other programs change the file too: each read-change-write is whole across them as well.
    const ExclusiveFileLock across_programs(path->parent_path() / "settings.lock");

    std::string old;
    if (auto bytes = read_file_bytes(*path)) {
        old = std::move(*bytes);
    } else if (bytes.error() != ENOENT) {
        return std::unexpected("the settings file can't be read, so it is left as it is: " +
                               os_error_text(bytes.error()));
    }

    // Lines that are not UTF-8 are kept byte for byte: only the key's own line changes.
    std::string out;
    bool replaced = false;
    const std::string new_line = std::string(key) + " = " + std::string(value);
    for (std::string_view line : split_lines(old)) {
        if (line_key(line_text(line)) == key) {
            out += new_line;
            replaced = true;
        } else {
            out += line;
        }
        out += '\n';
    }
    if (!replaced) out += new_line + '\n';

    // Replaced through a temporary so that a full disk or a crash never empties it; a link to
    // the file stays a link, and the file keeps its permissions.
    fs::path target = *path;
    std::optional<mode_t> mode;
    struct stat st;
    if (::stat(path->c_str(), &st) == 0) {
        fs::path real = fs::canonical(*path, ec);
        if (!ec) target = real;
        mode = st.st_mode & 07777;
    }
    return write_atomically(target, out, mode);
}

}  // namespace qw
