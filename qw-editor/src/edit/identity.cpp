// The piece's names, where new pieces beside it go, saving on request and the close request.
#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "qw/app.hpp"
#include "qw/fault.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// Well below the usual 255-byte limit of a file name, leaving room for " 12345" and ".qw".
constexpr std::size_t kMaxNameBytes = 200;

// The last name of a path as the folder rows show it; none for the root and for "..".
std::optional<std::string> last_name(const fs::path& folder) {
    const std::string text = path_text(folder);
    PathComponents parts = path_components(text);
    if (parts.names.empty() || parts.names.back() == "..") return std::nullopt;
    return std::string(parts.names.back());
}

}  // namespace

// Turns a name into one usable as a single file name, without ".qw". Separators and control
// characters become spaces, outer white space and leading dots go, and the rest is cut to the
// limit. "../notes" becomes ".. notes" and then "notes"; a name with nothing left, such as "...",
// becomes "Untitled". The result is not empty.
std::string safe_piece_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Char c = decode_utf8_at(name, i);
        i += c.bytes;
        const char32_t cp = c.code_point;
        // A name from outside (a letters server) must not become a path of its own.
        if (cp == U'/' || cp == U'\\' || cp < 0x20 || (cp >= 0x7f && cp <= 0x9f))
            out.push_back(' ');
        else
            append_utf8(out, cp);
    }
    // A view into `out`, which must not change from here on.
    std::string_view rest = out;
    // Taking dots away can uncover a space, and trimming can uncover another dot, so both are
    // repeated until the length stays the same.
    for (;;) {
        const std::size_t before = rest.size();
        rest = trim_white_space(rest);
        while (rest.starts_with('.')) rest.remove_prefix(1);
        if (rest.size() == before) break;
    }
    // The cut moves back to the start of a character: if a three-byte one begins at 199, offset
    // 200 lies inside it and the name ends at 199. Trimming again removes a space the cut left at
    // the end.
    if (rest.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (!is_char_boundary(rest, cut)) --cut;
        rest = trim_white_space(rest.substr(0, cut));
    }
    if (rest.empty()) return "Untitled";
    return std::string(rest);
}

// Gives "untitled" also for a path that ends in a separator, which has no file name.
std::string App::file_name() const {
    if (!path) return "untitled";
    const fs::path name = path->filename();
    if (name.empty()) return "untitled";
    return path_text(name);
}

// Takes off ".qw" alone: "notes.txt" stays whole and so does a file named just ".qw".
std::string App::file_stem() const {
    std::string name = file_name();
    if (name.size() > 3 && name.ends_with(".qw")) name.resize(name.size() - 3);
    return name;
}

// A title that is not blank wins and is returned as written, untrimmed. The file name without its
// last extension comes next, so here "notes.txt" gives "notes", unlike file_stem. A piece with
// neither has no title.
std::optional<std::string> App::piece_title() const {
    if (auto it = doc.metadata.find("title");
        it != doc.metadata.end() && !trim_white_space(it->second).empty())
        return it->second;
    if (path) {
        const fs::path stem = path->stem();
        if (!stem.empty()) return path_text(stem);
    }
    return std::nullopt;
}

// The second string is empty while the piece has no path.
std::pair<std::string, std::string> App::piece_name_and_path() const {
    return {file_name(), path ? path_text(absolute_path(*path)) : std::string()};
}

fs::path App::writing_dir() const {
    // The qualified name reaches the free function; without `qw::` the call would find this
    // method.
    return qw::writing_dir(settings);
}

// Where new pieces go. A piece lying directly in one of the earlier folders sends them to the
// present writing folder, and this is tested before the rest. So do a chosen folder, a piece
// without a path and the home piece; otherwise they go beside the piece.
fs::path App::folder_of_piece() const {
    if (path) {
        const fs::path parent = path->parent_path();
        for (const fs::path& earlier : settings.earlier)
            if (paths_equal(parent, earlier)) return writing_dir();
    }
    if (folder_chosen || !path || is_home) return writing_dir();
    fs::path parent = path->parent_path();
    // A bare file name has an empty parent, which stands for the current directory.
    return parent.empty() ? fs::path(".") : parent;
}

// Although const, this may create the folder on disk. The name comes back without ".qw", numbered
// from 2 when taken: "Draft", then "Draft 2", "Draft 3".
std::string App::free_piece_name(std::string_view name) const {
    const fs::path folder = folder_of_piece();
    std::error_code ec;
    // A folder that can't be made leaves the failure to the save, which reports it.
    fs::create_directories(folder, ec);
    const std::string base = safe_piece_name(name);
    auto is_free = [&](const std::string& candidate) {
        std::error_code status_ec;
        // Not following links: a dangling link is not a free name, it would write elsewhere.
        return !fs::exists(fs::symlink_status(folder / (candidate + ".qw"), status_ec));
    };
    if (is_free(base)) return base;
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = fmt::format("{} {}", base, n);
        if (is_free(candidate)) return candidate;
    }
}

fs::path App::free_piece_path(std::string_view name) const {
    const fs::path folder = folder_of_piece();
    fs::path result = folder / (free_piece_name(name) + ".qw");
    // A last check on the rule safe_piece_name keeps: joined to the folder, the name must still
    // lie directly inside it.
    if (!paths_equal(result.parent_path(), folder))
        internal_fault("a new piece's name left its folder");
    return result;
}

// The rows of the folder list, with their labels. The folder of the piece goes in first, and
// index_of_current_folder relies on that when it answers 0. The folder chosen goes in last, so it
// has a row even if no other source names it.
std::vector<std::pair<std::string, fs::path>> App::folder_choices() const {
    std::vector<fs::path> folders{folder_of_piece()};
    if (std::optional<fs::path> home_folder = home_dir()) {
        folders.push_back(*home_folder / "Desktop");
        folders.push_back(*home_folder / "Documents");
    }
    if (folder_purpose == FieldKind::SaveCopy)
        for (fs::path& suggestion : folder_suggestions()) folders.push_back(std::move(suggestion));
    if (chosen_folder) folders.emplace_back(*chosen_folder);

    std::vector<std::pair<std::string, fs::path>> rows;
    for (fs::path& folder : folders) {
        // The first of two equal folders stays, so a chosen folder that is already listed keeps
        // its earlier place.
        if (std::ranges::any_of(rows,
                                [&](const auto& row) { return paths_equal(row.second, folder); }))
            continue;
        // The label is made before the folder is moved into its row. The root and ".." have no
        // last name and take the display name.
        std::string label = last_name(folder).value_or(folder_display_name(folder));
        rows.emplace_back(std::move(label), std::move(folder));
    }
    return rows;
}

std::size_t App::index_of_current_folder(
    const std::vector<std::pair<std::string, fs::path>>& rows) const {
    // Nothing chosen, or a choice missing from `rows`, selects the first row, which in
    // folder_choices is the folder of the piece.
    if (!chosen_folder) return 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (paths_equal(rows[i].second, *chosen_folder)) return i;
    return 0;
}

// Gives the first word of the author setting, so "Mary Ann" yields "Mary"; an unset or blank
// setting yields nothing.
std::optional<std::string> App::author_words() const {
    if (!settings.author) return std::nullopt;
    const std::vector<std::string_view> words = split_white_space(*settings.author);
    if (words.empty()) return std::nullopt;
    return std::string(words.front());
}

std::optional<fs::path> endpapers_path() {
    std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "endpapers";
}

// Does nothing for the home piece or one without a path. A piece without changes is not written
// again but still gets the message that it is saved.
void App::save_now() {
    if (is_home || !path) return;
    bool saved = true;
    if (modified) {
        if (save_piece(SaveOptions::all())) {
            // A save that worked ends the state of a failed autosave.
            autosave_failed_at.reset();
        } else {
            // The save keeps nothing itself: the words go to History, as the message says.
            saved = false;
            (void)keep_version(*path, doc.to_text());
        }
    }
    const std::string name = piece_title().value_or(file_stem());
    status = saved
                 ? fmt::format("“{}” is saved and safe", name)
                 : fmt::format("“{}” couldn't be saved just now; it's kept safe in History", name);
}

// Returns the screen to go to: Closing leaves the program, another one keeps it open. The cases
// are tried in order, and while locked it saves and leaves before letters or an open version are
// looked at.
Screen App::close_requested() {
    if (!lock_state.is_open()) {
        save_before_leaving();
        return Screen::Closing{};
    }
    // The second close request, made while the letters shown at closing are open. It leaves
    // without offering letters again.
    if (letters_at_closing && letter_app) {
        save_before_leaving();
        // The id of a sealed letter is dropped before put_letters_away runs, so that call no
        // longer finds it set.
        if (letter_app->seal_state.kind == SealState::Kind::Sealed) open_letter_id.reset();
        put_letters_away();
        letters_at_closing = false;
        return Screen::Closing{};
    }
    if (writing_app) {
        // The writer's own App comes back, with every clip, also those copied from the version.
        App writing = std::move(*writing_app);
        // What must survive is taken from this App before it is overwritten. The writer's App was
        // moved to a local first, because the assignment also replaces `writing_app`, which held
        // it.
        writing.scrapbook = std::move(scrapbook);
        writing.carry_lock_from(*this);
        *this = std::move(writing);
    }
    // Unless the closing screen is already up, the request starts from the writing screen, with
    // the menus closed.
    if (!screen.is<Screen::Closing>()) {
        screen = Screen::Writing{};
        menu.reset();
        menu_stack.clear();
    }
    return letters_or_screen(rescue_unsaved_words());
}

// Passes the requested screen through unless the program is about to close, letters may be shown,
// the lock is open and no letter is open or pending.
Screen App::letters_or_screen(Screen requested) {
    if (!requested.is<Screen::Closing>() || !may_show_letters || !lock_state.is_open() ||
        letter_app || pending_letter)
        return requested;
    std::vector<Letter> letters = load_letters();
    // Letters already seen in this run don't hold up the closing again.
    std::erase_if(letters, [](const Letter& l) { return seen_this_run(l.id); });
    if (letters.empty()) return requested;
    screen = Screen::Writing{};
    open_letters(std::move(letters));
    // The flag lets the next close_requested leave. Returning the writing screen in place of the
    // closing one is what keeps the program open now.
    letters_at_closing = true;
    return Screen::Writing{};
}

}  // namespace qw
