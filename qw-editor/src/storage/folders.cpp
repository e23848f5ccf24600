/*
 * Works out the writing, data, config and home folders, compares and shortens paths, and keeps the
 * list of earlier writing folders. Comparison goes through path_components, which splits text into
 * names without asking the disk, while absolute_path and canonical_path follow links. Environment
 * variables are read afresh on each call, so nothing is cached here. The two functions that change
 * folders edit the caller's Settings and store the change through set_setting only when asked to
 * save.
 */
#include "qw/storage/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "qw/storage/text.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// An environment variable as the folder rules read it: unset when missing or not UTF-8.
std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

// With count 0 the result is "/" for an absolute path and empty for a relative one; callers test
// for empty to learn that no parent is left. count must not exceed names.size().
fs::path join_components(bool absolute, const std::vector<std::string_view>& names,
                         std::size_t count) {
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += '/';
        out += names[i];
    }
    return fs::path(out);
}

bool components_equal(const PathComponents& a, const PathComponents& b) {
    return a.absolute == b.absolute && a.names == b.names;
}

std::string join_texts(const std::vector<fs::path>& paths, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) out += sep;
        out += path_text(paths[i]);
    }
    return out;
}

bool list_holds(const std::vector<fs::path>& list, const fs::path& p) {
    return std::any_of(list.begin(), list.end(),
                       [&](const fs::path& e) { return paths_equal(e, p); });
}

// The last name of a path by components; none for the root or a path ending in "..".
std::optional<std::string_view> last_name(const PathComponents& c) {
    if (c.names.empty() || c.names.back() == "..") return std::nullopt;
    return c.names.back();
}

}  // namespace

// Looks at direct entries only, by extension, so an entry called just ".qw" does not count. A
// folder that can't be read counts as holding none.
bool holds_piece_file(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        if (it->path().extension() == ".qw") return true;
    }
    return false;
}

// HOME wins even when set to an empty string; USERPROFILE is asked only when HOME is missing.
std::optional<fs::path> home_dir() {
    if (const char* h = std::getenv("HOME")) return fs::path(h);
    if (const char* h = std::getenv("USERPROFILE")) return fs::path(h);
    return std::nullopt;
}

// Only a leading "~/" is expanded: "~" alone, "~ann/x", or any text when no home is known comes
// back as it was.
fs::path expand_tilde(std::string_view text) {
    if (text.size() >= 2 && text.starts_with("~/")) {
        if (auto home = home_dir()) return *home / fs::path(text.substr(2));
    }
    return fs::path(text);
}

// For "~ann/notes" the slash is at 4, so user is "ann" and rest is "notes". rest is a view into
// text, which must outlive the result. An unknown user leaves home unset.
std::optional<TypedHome> typed_home_start(std::string_view text) {
    if (!text.starts_with('~')) return std::nullopt;
    const std::size_t slash = text.find_first_of("/\\");
    TypedHome out;
    out.user = std::string(
        text.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    out.rest = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    while (!out.rest.empty() && (out.rest.front() == '/' || out.rest.front() == '\\'))
        out.rest.remove_prefix(1);
    if (out.user.empty()) {
        out.home = home_dir();
        return out;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // ERANGE means the entry did not fit: the buffer doubles and the lookup runs again, until it
    // has reached 1 MiB.
    while (::getpwnam_r(out.user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // pw_dir points into the local buffer, so it is copied into a path before returning.
    if (found != nullptr && found->pw_dir != nullptr) out.home = fs::path(found->pw_dir);
    return out;
}

fs::path writing_dir(const Settings& settings) {
    if (settings.folder) return *settings.folder;
    // A variable that is set but empty falls through to the default here.
    if (auto w = env_text("QW_WRITING_DIR"); w && !w->empty()) return fs::path(*w);
    return expand_tilde("~/Writing");
}

// Without this folder record_export_path records nothing and may_overwrite_export refuses a file
// that exists.
std::optional<fs::path> data_dir() {
    if (auto d = env_text("QW_DATA_DIR")) return fs::path(*d);
    if (auto home = home_dir()) return *home / ".local/share/quenwick";
    return std::nullopt;
}

std::optional<fs::path> config_dir() {
    if (auto d = env_text("QW_CONFIG_DIR")) return fs::path(*d);
    if (auto home = home_dir()) return *home / ".config/quenwick";
    return std::nullopt;
}

// The names are views into the given text, so it must stay alive and unchanged while they are
// used. "/a//b/./c/" gives an absolute path with a, b and c; ".." is kept as a name, not resolved.
PathComponents path_components(std::string_view path) {
    PathComponents c;
    c.absolute = path.starts_with('/');
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view name = path.substr(start, slash - start);
        const bool after_slash = start > 0;
        // A "." at the very start stays, so "./a" and "a" have different components.
        if (!name.empty() && !(name == "." && after_slash)) c.names.push_back(name);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return c;
}

bool paths_equal(const fs::path& a, const fs::path& b) {
    return components_equal(path_components(a.native()), path_components(b.native()));
}

// Whole names are compared, so "/a/bc" is not inside "/a/b". A folder counts as inside itself.
bool path_is_inside(const fs::path& path, const fs::path& folder) {
    PathComponents p = path_components(path.native());
    PathComponents f = path_components(folder.native());
    return p.absolute == f.absolute && p.names.size() >= f.names.size() &&
           std::equal(f.names.begin(), f.names.end(), p.names.begin());
}

// Also works for a path that doesn't exist yet, which canonical refuses. An empty path, or a
// relative one when the current folder can't be read, comes back unchanged.
fs::path absolute_path(const fs::path& path) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    if (!ec) return canon;
    if (path.empty()) return path;
    fs::path abs = path;
    if (path.is_relative()) {
        fs::path cwd = fs::current_path(ec);
        if (ec) return path;
        abs = cwd / path;
    }
    const std::string& text = abs.native();
    PathComponents c = path_components(text);
    // Tries ever shorter parents until one exists, then puts the missing names back. For
    // "/tmp/link/new/x" with link leading to "/data", "/tmp/link/new" fails, "/tmp/link" gives
    // "/data", and the result is "/data/new/x".
    for (std::size_t k = c.names.size(); k-- > 0;) {
        fs::path parent = join_components(c.absolute, c.names, k);
        if (parent.empty()) break;
        fs::path real = fs::canonical(parent, ec);
        if (ec) continue;
        for (std::size_t i = k; i < c.names.size(); ++i) real /= fs::path(c.names[i]);
        return real;
    }
    return abs;
}

fs::path canonical_path(const fs::path& path) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    return ec ? path : canon;
}

bool is_app_storage_path(std::string_view text) {
    return text.find("/Android/data/") != std::string_view::npos;
}

// With home "/home/ann", "/home/ann/Writing/Drafts" shows both names below home, while a folder
// outside home shows its last name alone. The root, or a path ending in "..", shows its full text.
std::string folder_display_name(const fs::path& folder) {
    const std::string text = path_text(folder);
    if (is_app_storage_path(text)) return "Quenwick's own folder on this device";
    PathComponents f = path_components(folder.native());
    if (auto home = home_dir(); home && path_is_inside(folder, *home)) {
        PathComponents h = path_components(home->native());
        if (f.names.size() == h.names.size()) return "your home folder";
        std::string out;
        for (std::size_t i = h.names.size(); i < f.names.size(); ++i) {
            if (i > h.names.size()) out += " \u203A ";
            out += utf8_lossy(f.names[i]);
        }
        return out;
    }
    if (auto name = last_name(f)) return utf8_lossy(*name);
    return text;
}

std::string display_path(const fs::path& file) {
    fs::path abs = absolute_path(file);
    PathComponents c = path_components(abs.native());
    if (c.names.empty()) return "its folder";
    fs::path folder = join_components(c.absolute, c.names, c.names.size() - 1);
    if (folder.empty()) return "its folder";
    std::string name = folder_display_name(folder);
    if (auto home = home_dir(); home && c.names.size() >= 2) {
        fs::path grand = join_components(c.absolute, c.names, c.names.size() - 2);
        // Only a folder directly in home gets this ending: for "/home/ann/Writing/a.qw" the path
        // two names up is home itself.
        if (!grand.empty() && paths_equal(grand, *home)) return name + ", in your home folder";
    }
    return name;
}

std::vector<fs::path> folder_suggestions_in(const std::vector<fs::path>& volume_folders) {
    std::vector<fs::path> out;
    for (const fs::path& base : volume_folders) {
        std::vector<fs::path> kept;
        std::error_code ec;
        fs::directory_iterator it(base, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // Has its own error code, so an entry that can't be examined is skipped without ending
            // the listing.
            std::error_code sec;
            // A link to a folder is not offered: only folders themselves.
            if (!it->is_directory(sec) || it->is_symlink(sec)) continue;
            const std::string name = it->path().filename().native();
            if (name.starts_with('.') || name.starts_with('_')) continue;
            if (path_text(it->path()).find("com.apple") != std::string::npos) continue;
            kept.push_back(it->path());
        }
        // Sorted within one base only; the bases keep the order they were given in.
        std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) {
            auto ca = path_components(a.native()), cb = path_components(b.native());
            return ca.names < cb.names;
        });
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
}

// The user's name is taken from the last part of the home path, so "/home/ann" leads to
// "/media/ann" and "/run/media/ann".
std::vector<fs::path> folder_suggestions() {
    auto home = home_dir();
    if (!home) return {};
    auto user = last_name(path_components(home->native()));
    if (!user) return {};
    return folder_suggestions_in({fs::path("/media") / *user, fs::path("/run/media") / *user});
}

void change_writing_folder(Settings& settings, const fs::path& folder, bool save) {
    // Must be read before settings.folder is set below, since writing_dir answers from it.
    const fs::path current = writing_dir(settings);
    if (!paths_equal(folder, current) &&
        (holds_piece_file(current) || holds_piece_file(current / "Waste paper")) &&
        !list_holds(settings.earlier, current))
        settings.earlier.push_back(current);
    // The folder in use must not also be listed as earlier. Moving from A, which holds pieces,
    // back to B turns the list B into B, A and then A.
    std::erase_if(settings.earlier, [&](const fs::path& e) { return paths_equal(e, folder); });
    if (save) {
        (void)set_setting("folder", path_text(folder));
        (void)set_setting("earlier", join_texts(settings.earlier, " | "));
    }
    settings.folder = folder;
}

// Unlike change_writing_folder, adds the folder without checking that it holds pieces.
void remember_earlier_folder(Settings& settings, const fs::path& folder, bool save) {
    if (paths_equal(folder, writing_dir(settings)) || list_holds(settings.earlier, folder)) return;
    settings.earlier.push_back(folder);
    if (save) (void)set_setting("earlier", join_texts(settings.earlier, " | "));
}

}  // namespace qw
