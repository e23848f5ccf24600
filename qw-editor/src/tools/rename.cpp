// Renaming a piece: its title and its file's name together, with its versions, hidden backup,
// brought-in record, scrapbook entries, one-window lock and, for the open piece, the editor's
// own path following it.
#include "qw/tools/rename.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/process.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/text.hpp"
#include "qw/storage/versions.hpp"
#include "qw/text_format.hpp"
#include "qw/tools/paths.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// Given both when the prompt would open and again when the typed name arrives, because another
// window can take the piece in between.
constexpr std::string_view kOpenInOther =
    "That one's open in another Quenwick window: rename it there";
constexpr std::string_view kCantChange =
    "This one can't be changed here, so it keeps its name. Save a copy (Ctrl+Shift+S) to rename it";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Looks at the name itself without following a link, so a link whose target is gone still counts
// as taken. A failed look counts as nothing there.
bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The open piece answers from the metadata in memory, which may be newer than its file; a closed
// one is read and parsed. A missing or blank title comes back as no value, so that start_rename
// can fall back on the file's name.
std::optional<std::string> title_of(const App& app, const fs::path& piece) {
    std::optional<std::string> title;
    if (app.is_open_piece(piece)) {
        if (const auto it = app.doc.metadata.find("title"); it != app.doc.metadata.end())
            title = it->second;
    } else if (std::expected<std::string, std::string> text = read_text_file(piece)) {
        const Document parsed = Document::parse(*text);
        if (const auto it = parsed.metadata.find("title"); it != parsed.metadata.end())
            title = it->second;
    }
    if (title) {
        title = std::string(trim_white_space(*title));
        if (title->empty()) title.reset();
    }
    return title;
}

// Whether a closed piece's file is one this program must leave as it is.
bool closed_piece_is_fixed(const fs::path& piece) {
    // Three separate grounds, each enough alone: broken UTF-16, a format version above 2, or no
    // write permission. A file that can't be read skips the first two and is judged by its mode
    // only.
    if (std::expected<std::string, int> bytes = read_file_bytes(piece)) {
        const std::string_view b = *bytes;
        const bool utf16 = b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF");
        // Either byte order mark announces UTF-16; only text that then fails the check is fixed,
        // so well-formed UTF-16 goes on to the tests below.
        if (utf16 && !utf16_is_well_formed(b)) return true;
    }
    if (std::expected<std::string, std::string> text = read_text_file(piece))
        if (Document::parse(*text).format_version() > 2) return true;
    struct stat st {};
    // Looks for a write bit for owner, group or others: mode 0444 is fixed, 0644 is not. It
    // doesn't ask whether this user is the one allowed to write.
    if (::stat(piece.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return true;
    return false;
}

// Moves the file to a name nothing holds, never over one that appeared meanwhile; a plain rename
// only where both names are one file (a change of letter case where case is ignored).
int move_without_replacing(const fs::path& from, const fs::path& to) {
    // Here the new name already leads to the old file, so the no-replace rename below would refuse
    // it as taken.
    if (same_file(from, to)) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors lead on to the link method. Any other, EEXIST included, is the real
    // answer and goes back for rename_piece to word.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a new link fails on a taken name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // If the old name can't be removed, the new link is taken away again so that the piece isn't
    // left under two names. The error is saved first because the second unlink may overwrite
    // errno.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        (void)::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

// The home screen counts as having no open piece, even if path still holds one.
bool App::is_open_piece(const fs::path& piece) const {
    return !is_home && path && paths_equal(*path, piece);
}

// Lets the writer amend a refused name: the text returns exactly as typed, with the cursor at its
// end. rename_path is left set, so the next answer still finds its piece.
void reopen_rename_field(App& app, std::string_view typed, std::string message) {
    app.status = std::move(message);
    Field field;
    field.text = std::string(typed);
    field.cursor = field.text.size();
    app.screen = Screen::Field{std::move(field), FieldKind::Rename, 0};
}

// Leaves the prompt for good, whether the rename worked or not: back to the rebuilt list when the
// prompt came from it, otherwise to the page. The message is stored last, so a status set while
// the list is rebuilt can't replace it.
void finish_rename(App& app, const fs::path& renamed, std::string message) {
    app.status.reset();
    if (app.menu && app.menu->title == "Your writing") {
        (void)app.writing_list();
        if (app.menu) {
            // The rebuilt list may have a new order, so the row is found by path through each
            // command's index into list_paths. Without a match the selection stays as writing_list
            // left it.
            for (std::size_t i = 0; i < app.menu->entries.size(); ++i) {
                const Command& c = app.menu->entries[i].command;
                if (c.tag == Command::Tag::OpenFile && c.index < app.list_paths.size() &&
                    paths_equal(fs::path(app.list_paths[c.index]), renamed)) {
                    app.menu->selected = i;
                    break;
                }
            }
        }
    } else {
        app.screen = Screen::Writing{};
    }
    app.status = std::move(message);
}

// Sits beside the piece: "notes/Tale.qw" has "notes/.Tale.qw.backup".
fs::path hidden_backup_path(const fs::path& piece) {
    return piece.parent_path() / ("." + path_text(piece.filename()) + ".backup");
}

// Follows links and compares device and inode together, since inode numbers are unique only within
// one file system. If either path can't be examined the answer is no.
bool same_file(const fs::path& a, const fs::path& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::pair<std::string, std::string> name_and_absolute_path(const fs::path& piece) {
    return {path_text(piece.filename()), path_text(absolute_path(piece))};
}

// Replaces the first title line in the header, the unbroken run of lines starting with '%' at the
// top, and copies the rest byte for byte. "% Title : Old" becomes "% title: New", since the key is
// compared trimmed and in lower case.
std::string rewrite_title_line(std::string_view text, std::string_view title) {
    std::string out;
    // The mark has to stay the first bytes of the file, and with it in place the first line
    // wouldn't start with '%', so it is copied out before the search.
    if (text.starts_with(kByteOrderMark)) {
        out += kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t at = 0;
    bool in_header = true;
    while (in_header && at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        const std::string_view whole = text.substr(at, end - at);
        std::string_view line = whole;
        if (line.ends_with('\n')) line.remove_suffix(1);
        const bool crlf = line.ends_with('\r');
        if (crlf) line.remove_suffix(1);
        // The first empty or ordinary line ends the header, so a "% title:" further down belongs
        // to the text and is left alone.
        if (line.empty() || !line.starts_with('%')) break;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            to_lower(trim_white_space(line.substr(1, colon - 1))) == "title") {
            // The old line goes together with its line ending, and the new one brings its own,
            // keeping CRLF where it was used. A title on an unterminated last line gains a
            // newline.
            out += text.substr(0, at);
            out += fmt::format("% title: {}{}", title, crlf ? "\r\n" : "\n");
            out += text.substr(end);
            return out;
        }
        at = end;
    }
    // No title in the header, so one goes in as the first line; an empty text becomes that line
    // alone.
    out += fmt::format("% title: {}\n", title);
    out += text;
    return out;
}

// The row reaches a piece in two steps, menu entry to command and command index to list_paths.
// Rows that open no file, or whose index is out of range, do nothing.
void App::start_rename(std::size_t row) {
    // 1.
    if (!menu || row >= menu->entries.size()) return;
    const Command& command = menu->entries[row].command;
    if (command.tag != Command::Tag::OpenFile || command.index >= list_paths.size()) return;
    const fs::path piece(list_paths[command.index]);
    // 2.
    if (!is_open_piece(piece) && is_open_elsewhere(piece)) {
        status = std::string(kOpenInOther);
        return;
    }
    // A piece without a title offers its file name without the extension: "Tale.qw" gives "Tale".
    std::string title = title_of(*this, piece).value_or(path_text(piece.stem()));
    // 3. All of it selected: typing replaces it.
    rename_path = path_text(piece);
    screen = Screen::Field{Field::with_text(std::move(title)), FieldKind::Rename, 0};
}

// Refusals come first, while nothing has changed; then the save, the kept version, the move with
// all that follows the file, and last the title. Once the file has moved, later failures no longer
// undo the rename.
void App::rename_piece(std::string_view typed) {
    // 1.
    if (!rename_path) {
        screen = menu ? Screen(Screen::Menu{}) : Screen(Screen::Writing{});
        return;
    }
    // 2.
    std::string_view name_view = trim_white_space(typed);
    // A typed extension is dropped because one is added below, and the second trim clears what
    // stood before it: "Tale .qw" gives "Tale".
    if (name_view.ends_with(".qw")) name_view.remove_suffix(3);
    const std::string name(trim_white_space(name_view));
    if (name.empty()) {
        reopen_rename_field(*this, typed, "It needs a name  ·  Back (Esc)");
        return;
    }
    const fs::path old_path(*rename_path);
    const bool open = is_open_piece(old_path);
    // 3. A piece that must not be changed; and a closed one that another window opened while
    // the prompt showed, which would go on writing under the old name.
    if (!open && is_open_elsewhere(old_path)) {
        rename_path.reset();
        finish_rename(*this, old_path, std::string(kOpenInOther));
        return;
    }
    // The open piece's state is already known in memory; a closed one has to be examined on disk.
    const bool fixed =
        open ? (newer_format || read_only_file || unreadable) : closed_piece_is_fixed(old_path);
    if (fixed) {
        rename_path.reset();
        finish_rename(*this, old_path, std::string(kCantChange));
        return;
    }
    // 4.
    const fs::path folder = old_path.has_parent_path() ? old_path.parent_path() : fs::path(".");
    const fs::path new_path = folder / (file_stem_for_title(name) + ".qw");
    // A new title can lead to the file name the piece already has. Then no file moves and only the
    // title changes.
    const bool same = paths_equal(new_path, old_path);
    // 5.
    const std::string taken =
        fmt::format("There's already a piece called “{}” in {}: another name, please", name,
                    folder_display_name(folder));
    // A name that leads to the piece itself isn't taken, as with "tale.qw" to "Tale.qw" where case
    // is ignored. This check answers early; the move in step 8 still guards against a name that
    // appears later.
    if (!same && exists_at(new_path) && !same_file(old_path, new_path)) {
        reopen_rename_field(*this, typed, taken);
        return;
    }
    // 6.
    if (open && modified) {
        // Unsaved edits go into the old file first, so the version kept next and the file being
        // moved both hold them. On failure nothing has been renamed yet.
        if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
            reopen_rename_field(*this, typed,
                                fmt::format("Couldn't save it first, so it keeps its name: {}",
                                            error_text(saved.error())));
            return;
        }
    }
    // 7. A safety copy that thinning never removes.
    if (std::expected<std::string, std::string> text = read_text_file(old_path))
        (void)keep_version(old_path, *text);
    // 8.
    if (!same) {
        // Scrapbook entries are matched by the old absolute path, so both parts of the old
        // identity are kept for piece_renamed below.
        const PieceIdentity before = name_and_absolute_path(old_path);
        if (const int error = move_without_replacing(old_path, new_path); error != 0) {
            // The name was taken after the check in step 5, so the writer gets the same message as
            // there.
            if (error == EEXIST || error == ENOTEMPTY)
                reopen_rename_field(*this, typed, taken);
            else
                reopen_rename_field(
                    *this, typed,
                    fmt::format("Couldn't rename it ({})", error_text(os_error_text(error))));
            return;
        }
        if (const fs::path backup = hidden_backup_path(old_path); exists_at(backup))
            (void)::rename(backup.c_str(), hidden_backup_path(new_path).c_str());
        // The followers move only after the file itself has, so a refused move leaves versions,
        // record and scrapbook under the old name.
        move_versions(old_path, new_path);
        update_brought_in_after_rename(old_path, new_path);
        scrapbook.piece_renamed(before, name_and_absolute_path(new_path));
    }
    // 9.
    rename_path.reset();
    // 10.
    if (open) {
        if (!same) {
            // Works on a copy and stores it back only when the lock has moved; on failure
            // piece_lock stays as it was.
            PieceLock lock = piece_lock ? *piece_lock : PieceLock{};
            if (move_piece_lock(lock, new_path))
                static_cast<std::optional<PieceLock>&>(piece_lock) = lock;
            // The recovery copy is cleared under the old name, and path must be the new one before
            // save_piece below, which is given no path.
            clear_recovery_copy(old_path);
            path = new_path;
        }
        // Giving the title the piece already has makes no edit.
        if (const auto it = doc.metadata.find("title");
            it == doc.metadata.end() || it->second != name) {
            doc.metadata["title"] = name;
            always_modified = true;
            mark_modified();
            after_edit();
        }
        if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
            // The file already has its new name, so this reports a partial success and passes
            // new_path for the list to select.
            finish_rename(*this, new_path,
                          fmt::format("Renamed, but the new title couldn't be saved yet: {}",
                                      error_text(saved.error())));
            return;
        }
    } else {
        // 11. Best effort: the file keeps its new name whatever happens to its title line.
        if (std::expected<std::string, int> text = read_utf8_file(new_path)) {
            const std::string rewritten = rewrite_title_line(*text, name);
            // A file whose title line is already right isn't written again.
            if (rewritten != *text) {
                struct stat st {};
                // The present permission bits are handed to the write so that the replaced file
                // can keep them; if they can't be read, no mode is passed.
                std::optional<mode_t> mode;
                if (::stat(new_path.c_str(), &st) == 0) mode = st.st_mode & 07777;
                (void)write_atomically(new_path, rewritten, mode);
            }
        }
    }
    // 12 and 13.
    if (same)
        finish_rename(*this, new_path, fmt::format("Renamed: {}", name));
    else
        finish_rename(*this, new_path,
                      fmt::format("Renamed: {}, in {}. Its earlier versions came with it", name,
                                  folder_name(folder)));
}

}  // namespace qw
