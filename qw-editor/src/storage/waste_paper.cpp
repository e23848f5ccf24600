// Waste paper: throwing a piece away, taking it back out, putting it back, the waste-paper list
// and the list place that carries Your writing over to the next App.
#include "qw/storage/waste_paper.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/text.hpp"
#include "qw/storage/writing_list.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// The hook lives in a function-local static, built at first use; set_free_name_hook fills it and
// move_to_free_name calls it.
std::function<void(const fs::path&)>& free_name_hook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

std::string errno_text(int errnum) {
    return std::error_code(errnum, std::generic_category()).message();
}

// Looks at the name itself without following a link, so a dangling link counts as taken. A look
// that fails counts as free.
bool name_taken(const fs::path& candidate) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(candidate, ec);
    return !ec && fs::exists(st);
}

// Moves `from` to `to` without ever replacing what has that name; 0, or the errno (EEXIST when
// the name is taken). A file system that refuses the no-replace rename gets a hard link and an
// unlink; one without hard links the plain rename after a last look.
int move_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int rename_error = errno;
    // These three mean the kernel or file system doesn't know the no-replace flag. Anything else,
    // such as EEXIST or EXDEV, is a real answer and goes back to the caller.
    if (rename_error != EINVAL && rename_error != ENOSYS && rename_error != ENOTSUP)
        return rename_error;
    // link() fails with EEXIST when the name exists, so this route replaces nothing either. For a
    // moment the file has both names; if the old one can't be removed, the new one is taken away
    // again and the file stays where it was.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        const int unlink_error = errno;
        (void)::unlink(to.c_str());
        return unlink_error;
    }
    const int link_error = errno;
    // Only errors that can mean hard links aren't to be had here lead on to the plain rename.
    if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP &&
        link_error != ENOSYS && link_error != EMLINK)
        return link_error;
    if (name_taken(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string stem_text(const fs::path& path) {
    return utf8_lossy(path.stem().native());
}

// "draft.qw" has its backup at ".draft.qw.backup" in the same folder.
fs::path backup_beside(const fs::path& piece) {
    return piece.parent_path() / ("." + piece.filename().native() + ".backup");
}

const Preset* named_preset(const Document& doc) {
    auto it = doc.metadata.find("preset");
    return it == doc.metadata.end() ? nullptr : Preset::by_name(it->second);
}

// One slot per thread, so the App that stores a place and the App that takes it must run on the
// same thread. A second store overwrites the first.
thread_local std::optional<ListPlace> list_place_slot;

}  // namespace

void set_free_name_hook(std::function<void(const fs::path&)> hook) {
    free_name_hook() = std::move(hook);
}

// Tries "Notes.qw", then "Notes (2).qw", "Notes (3).qw" and so on until a move succeeds, and
// returns the name it got. Only the last component of `wanted_name` counts; the folder comes from
// `folder` and is made if needed.
std::expected<fs::path, std::string> move_to_free_name(const fs::path& file, const fs::path& folder,
                                                       const std::optional<fs::path>& wanted_name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    const fs::path name = wanted_name ? wanted_name->filename() : file.filename();
    std::string stem = utf8_lossy(name.stem().native());
    if (stem.empty()) stem = "Untitled";
    std::string ext = utf8_lossy(name.extension().native());
    // extension() includes the dot, which the format string adds back; a file without an extension
    // gets "qw".
    ext = ext.empty() ? std::string("qw") : ext.substr(1);

    fs::path moved;
    for (std::uint64_t n = 1;; ++n) {
        const fs::path candidate = folder / (n == 1 ? fmt::format("{}.{}", stem, ext)
                                                    : fmt::format("{} ({}).{}", stem, n, ext));
        if (name_taken(candidate)) continue;
        // Runs between the look and the move, so a file the hook puts at the candidate makes the
        // move report EEXIST and the loop go on to the next number.
        if (free_name_hook()) free_name_hook()(candidate);
        const int error = move_without_replacing(file, candidate);
        if (error == EEXIST) continue;  // it appeared meanwhile: the next number
        if (error != 0) return std::unexpected(errno_text(error));
        moved = candidate;
        break;
    }
    // The hidden backup follows under the new name; the piece counts as moved either way.
    const fs::path backup = backup_beside(file);
    // Named after the name actually won: when "a.qw" became "a (2).qw", its backup becomes ".a
    // (2).qw.backup". If that is taken, the backup stays behind.
    if (name_taken(backup)) (void)move_without_replacing(backup, backup_beside(moved));
    return moved;
}

// Keeps the order list_pieces_in gives. Folder errors are dropped, so a folder that can't be read
// looks empty here.
std::vector<fs::path> waste_paper_of_folder(const fs::path& folder) {
    std::vector<FolderError> ignored;
    std::vector<fs::path> paths;
    for (auto& [time, file] : list_pieces_in(folder / kWastePaperFolder, ignored))
        paths.push_back(std::move(file));
    return paths;
}

std::string thrown_away_description(const fs::path& path, std::int64_t now, std::int64_t offset) {
    std::expected<std::string, int> text = read_utf8_file(path);
    const Document doc = Document::parse(text ? *text : std::string());
    const std::string_view kind = piece_kind_word(doc, named_preset(doc));
    const std::string words = count_with_noun(piece_word_count(doc), "word", "words");

    std::string when;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec >= 0) {
        const std::string label =
            when_label(st.st_mtim.tv_sec, std::max<std::int64_t>(0, now), offset);
        // A colon marks the label as a time of day, which reads "today at"; without one it is
        // taken as a date and reads "on".
        when = label.find(':') != std::string::npos ? fmt::format("today at {}", label)
                                                    : fmt::format("on {}", label);
    }

    // The opening words, up to the paragraph that takes them past 180 characters, then cut.
    constexpr std::size_t kMost = 180;
    // `chars` counts characters while `opening` grows in bytes, and a " / " between paragraphs
    // counts as 3. Paragraphs of 100 and 90 characters make 193, past 180, so the loop stops there
    // and the text is cut below.
    std::string opening;
    std::size_t chars = 0;
    for (const Paragraph& p : doc.paragraphs) {
        const std::string full = p.text();
        const std::string_view trimmed = trim_white_space(full);
        if (trimmed.empty()) continue;
        if (!opening.empty()) {
            opening += " / ";
            chars += 3;
        }
        opening += trimmed;
        chars += char_count(trimmed);
        if (chars > kMost) break;
    }
    if (chars > kMost) {
        std::size_t end = 0;
        // Steps over 180 whole characters to find the byte offset, so the cut can't split a
        // multi-byte character.
        for (std::size_t i = 0; i < kMost; ++i) end = next_char_boundary(opening, end);
        opening = opening.substr(0, end) + "…";
    }
    const std::string opening_text =
        opening.empty() ? std::string("Empty.") : fmt::format("“{}”", opening);
    return fmt::format("A {}, {}, last written {}. {} Enter puts it back in your writing folder.",
                       kind, words, when, opening_text);
}

std::string thrown_away_description(const fs::path& path) {
    return thrown_away_description(path, unix_seconds_now().value_or(0), local_utc_offset());
}

void store_list_place(ListPlace place) {
    list_place_slot = std::move(place);
}

// Hands over the stored place only to the App it was meant for: both paths absent, or both present
// and equal. On a mismatch the slot stays filled; on a match it is emptied, so a place is restored
// once.
std::optional<ListPlace> take_list_place(const std::optional<fs::path>& path) {
    if (!list_place_slot) return std::nullopt;
    const std::optional<fs::path>& next = list_place_slot->next;
    const bool for_this = (!next && !path) || (next && path && paths_equal(*next, *path));
    if (!for_this) return std::nullopt;
    return std::exchange(list_place_slot, std::nullopt);
}

// Throws away the piece at `index` in list_paths. An open piece with changes is saved first, so
// the file in the waste folder holds the latest text, and a failed save stops everything before
// the file has moved.
void App::throw_away_piece(std::size_t index) {
    if (index >= list_paths.size()) return;
    const fs::path piece = list_paths[index];
    const bool is_open = path && paths_equal(*path, piece) && !is_home;
    if (is_open) {
        if (modified) {
            if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
                status = fmt::format("Couldn't save it first, so it stays where it is: {}",
                                     error_text(saved.error()));
                return;
            }
        }
    } else if (is_open_elsewhere(piece)) {
        status = "That one's open in another Quenwick window: close it there first";
        return;
    }

    const fs::path destination = folder_of_piece() / kWastePaperFolder;
    std::error_code ec;
    // An error here isn't looked at because move_to_free_name makes the folder again and reports
    // why it couldn't.
    fs::create_directories(destination, ec);
    std::expected<fs::path, std::string> moved = move_to_free_name(piece, destination);
    if (!moved) {
        status = fmt::format("Couldn't throw it away: {}", error_text(moved.error()));
        return;
    }
    // Done only after the move succeeded, so a failed one leaves the piece open and locked. From
    // here the App no longer points at the old name, and `modified` is cleared since the text has
    // gone with the file.
    if (is_open) {
        piece_lock.release();
        clear_recovery_copy(piece);
        path.reset();
        modified = false;
        left_piece = true;
    }
    // Where the piece is now, then where it was; take_back_out and remember_list_place read it in
    // that order.
    last_thrown = std::pair{*moved, piece};

    // The label in the list may be the piece's title, so the message prefers it to the file name;
    // the stem serves when no row matches.
    std::string name = stem_text(piece);
    if (menu)
        for (const MenuEntry& row : menu->entries)
            if (row.command.eq(Command::with_index(Command::Tag::OpenFile, index))) {
                name = std::string(trim_white_space(row.label));
                break;
            }
    status = fmt::format("“{}” is in Deleted, at the foot  ·  Take it back out (Ctrl+Z)", name);
}

// Undoes the last throw. The record is emptied before the move, so a second call does nothing,
// even when the first one failed.
void App::take_back_out() {
    const std::optional<std::pair<fs::path, fs::path>> thrown =
        std::exchange(last_thrown, std::nullopt);
    if (!thrown) return;
    const auto& [now_at, before] = *thrown;
    // Back under its old name when that is still free, so its versions stay its own.
    std::expected<fs::path, std::string> moved =
        move_to_free_name(now_at, before.parent_path(), before.filename());
    status = moved ? std::string("Back out of Deleted")
                   : fmt::format("Couldn't take it back out: {}", error_text(moved.error()));
}

// The piece returns to the folder that holds its waste folder, which can differ from the current
// writing folder when it was thrown away in an earlier one. If that folder is gone, the current
// piece's folder takes its place.
void App::put_back_piece(std::size_t row) {
    if (row >= waste_entries.size()) return;
    const fs::path piece = waste_entries[row];
    const fs::path waste = piece.parent_path();
    const fs::path holder = waste.parent_path();
    std::error_code ec;
    fs::path destination;
    if (fs::is_directory(waste, ec) && fs::is_directory(holder, ec)) {
        destination = holder;
    } else {
        destination = folder_of_piece();
        fs::create_directories(destination, ec);
    }
    // The recorded throw may be the very piece that moves now, so it is forgotten and
    // take_back_out can't act on a stale path.
    last_thrown.reset();
    std::expected<fs::path, std::string> moved = move_to_free_name(piece, destination);
    status = moved ? fmt::format("{} is back in your writing", stem_text(*moved))
                   : fmt::format("Couldn't put it back: {}", error_text(moved.error()));
}

void App::show_waste_paper() {
    const fs::path folder = folder_of_piece();
    std::error_code ec;
    fs::create_directories(folder, ec);
    waste_entries = waste_paper_of_folder(folder);
    qw::Menu list;
    list.title = "Deleted: pieces thrown away";
    list.empty_text = "Nothing thrown away. Delete twice on a piece in Your writing puts it here.";
    // Row k carries index k into waste_entries, which put_back_piece looks up later, so the vector
    // has to keep this order while the menu shows.
    for (std::size_t k = 0; k < waste_entries.size(); ++k)
        list.entries.push_back(MenuEntry(stem_text(waste_entries[k]), "",
                                         Command::with_index(Command::Tag::PutBack, k))
                                   .with_help(thrown_away_description(waste_entries[k])));
    list.selected = 0;
    install_menu(std::move(list));
}

// Picks the piece to show after a throw and stores the list's state for the next App. It needs
// last_thrown to be set, and without it does nothing.
DesktopAction App::remember_list_place(std::size_t row) {
    if (!last_thrown) return DesktopAction::none();
    std::optional<fs::path> next;
    if (menu) {
        const std::vector<MenuEntry>& rows = menu->entries;
        auto candidate = [&](std::size_t r) -> std::optional<fs::path> {
            const Command& c = rows[r].command;
            if (c.tag != Command::Tag::OpenFile || c.index >= list_paths.size())
                return std::nullopt;
            fs::path piece = list_paths[c.index];
            if (is_open_elsewhere(piece)) return std::nullopt;
            return piece;
        };
        // Looks from `row` downwards first, then upwards from the row just above: with five rows
        // and row 3 the order is 3, 4, 2, 1, 0. Rows that open no piece, or one held by another
        // window, are passed over.
        for (std::size_t r = row; r < rows.size() && !next; ++r) next = candidate(r);
        for (std::size_t r = std::min(row, rows.size()); r > 0 && !next; --r)
            next = candidate(r - 1);
    }
    // A missing status travels as empty text, which restore_list_place turns back into none.
    store_list_place(ListPlace{status.value_or(std::string()), last_thrown->first,
                               last_thrown->second, next, show_deleted});
    return next ? DesktopAction::open(*next) : DesktopAction::home();
}

// Picks up what remember_list_place stored, if it was meant for this App's piece or for the home
// screen.
void App::restore_list_place() {
    const std::optional<fs::path> mine = is_home ? std::nullopt : path;
    std::optional<ListPlace> place = take_list_place(mine);
    if (!place) return;
    last_thrown = std::pair{place->thrown, place->before};
    // Set before the menu command below, since building the list reads show_deleted to decide
    // whether the thrown-away pieces get rows.
    show_deleted = place->show_deleted;
    menu.reset();
    menu_stack.clear();
    saved_screen.reset();
    screen = Screen::Writing{};
    (void)run_command(Command::plain(Command::Tag::OpenMenu));
    if (mine && menu) {
        for (std::size_t i = 0; i < list_paths.size(); ++i) {
            if (!paths_equal(list_paths[i], *mine)) continue;
            if (std::optional<std::size_t> r =
                    row_of_command(*menu, Command::with_index(Command::Tag::OpenFile, i)))
                menu->selected = *r;
            break;
        }
    }
    // Comes last because building the list may set a status of its own when a folder can't be
    // read.
    if (place->status.empty()) {
        status.reset();
    } else {
        status = std::move(place->status);
    }
}

}  // namespace qw
