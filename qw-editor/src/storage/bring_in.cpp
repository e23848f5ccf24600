// Bringing outside files in: typed paths, the new piece's name and file, and the record of what
// each brought-in file became.
#include "qw/storage/bring_in.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <system_error>

#include "qw/app.hpp"
#include "qw/commands/settings_rows.hpp"
#include "qw/import.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/shape_limits.hpp"
#include "qw/storage/text.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// Read-modify-write of the record, so that two changes in this process never lose one another.
std::mutex& record_lock() {
    static auto* lock = new std::mutex;  // never destroyed: threads may outlive static teardown
    return *lock;
}

// Takes any run of either quote mark off both ends without checking that they pair, so `'"a b"'`
// becomes `a b`. The result is a view into the caller's text, which has to outlive it.
std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
    return text;
}

// A typed path without the white space and quotes around it, as a file manager may drop it.
std::string_view typed_text(std::string_view typed) {
    // White space goes first, since a quote mark is found only at the very end of the text: `  "My
    // play.docx"  ` becomes `My play.docx`. Spaces inside the quotes stay.
    return trim_quotes(trim_white_space(typed));
}

// lstat looks at the name itself and doesn't follow a link, so a link to a missing file still
// counts as existing. brought_in_piece_path needs this: such a name is taken, and an exclusive
// create would refuse it.
bool exists_at(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Kept in lower case and with the dot, because bringable compares them with a lower-cased
// extension().
constexpr std::array<std::string_view, 6> BRINGABLE = {".docx", ".fdx", ".fountain",
                                                       ".spmd", ".txt", ".md"};

// `Draft.DOCX` passes as `.docx`. A name without an extension gives an empty string, which is not
// in the list.
bool bringable(const fs::path& name) {
    const std::string extension = ascii_lower(name.extension().native());
    return std::ranges::find(BRINGABLE, extension) != BRINGABLE.end();
}

// A field of the record can't hold the record's own separators; a path with one is not kept
// rather than read back as other rows.
bool fits_a_field(const std::string& text) {
    // Tabs part the fields of a row and line ends part the rows. write_brought_in leaves out a row
    // that fails this test.
    return text.find_first_of("\t\n\r") == std::string::npos;
}

// The bytes of the longest common beginning, whole characters only.
std::size_t common_prefix_bytes(std::string_view a, std::string_view b) {
    // Steps by the characters of a and compares their bytes. "é" (C3 A9) and "è" (C3 A8) share
    // their first byte, yet the result is 0, so a cut made here never splits a character. If b
    // ends early, its shorter piece differs and the loop stops.
    std::size_t i = 0;
    while (i < a.size() && i < b.size()) {
        const std::size_t bytes = decode_utf8_at(a, i).bytes;
        if (a.substr(i, bytes) != b.substr(i, bytes)) break;
        i += bytes;
    }
    return i;
}

}  // namespace

// Gives the path to use and the folders that were searched for it. The list is empty when the
// typed text already fixes the place, by a home form or an absolute path; bring_in_candidates
// relies on that to tell the two cases apart.
std::pair<fs::path, std::vector<fs::path>> expand_home(std::string_view typed,
                                                       const fs::path& base) {
    const std::string_view text = typed_text(typed);
    const std::optional<fs::path> home = home_dir();
    // A home form that has no known home falls through and is treated like any other path.
    if (std::optional<TypedHome> start = typed_home_start(text); start && start->home)
        return {*start->home / start->rest, {}};
    const fs::path path(text);
    if (path.is_absolute()) return {path, {}};
    // The base comes before the home folder, so of two files with the same relative path the one
    // under the base wins.
    std::vector<fs::path> folders = {base};
    if (home) folders.push_back(*home);
    for (const fs::path& folder : folders) {
        if (exists_at(folder / path)) return {folder / path, folders};
    }
    // Nothing exists under either folder: the path under the base is returned, and the caller
    // finds it missing when it looks.
    return {base / path, folders};
}

// Completes a partly typed path. With no match the typed text comes back unchanged; with one match
// its whole name is filled in, with a "/" after a folder; with several the text grows to their
// common beginning and the names come back as choices.
std::pair<std::string, std::vector<std::string>> bring_in_candidates(std::string_view typed,
                                                                     const fs::path& base) {
    // The separator stays with the folder part, so that part can be put back in front of the
    // result exactly as typed: `~/plays/ha` splits into `~/plays/` and `ha`.
    const std::size_t cut = typed.find_last_of("/\\");
    const std::string_view folder_part =
        cut == std::string_view::npos ? std::string_view() : typed.substr(0, cut + 1);
    const std::string_view name_part =
        cut == std::string_view::npos ? typed : typed.substr(cut + 1);

    // Only the folder part is resolved. When there are several folders to search, the resolved
    // path is set aside and each is tried below, so a name that matches only under the home folder
    // can still be completed.
    const auto [resolved, candidates] = expand_home(folder_part, base);
    std::vector<fs::path> folders;
    if (candidates.empty()) {
        folders.push_back(resolved);
    } else {
        // Trimmed as expand_home trims it, so that a quote mark typed before the folder doesn't
        // become part of the path searched.
        for (const fs::path& c : candidates) folders.push_back(c / typed_text(folder_part));
    }

    struct Entry {
        std::string name;
        bool folder = false;
    };
    // Both sides are lower-cased, so `ha` finds `Hamlet.txt`. Letters outside ASCII have to match
    // as typed.
    const std::string wanted = ascii_lower(name_part);
    std::vector<Entry> entries;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // With the error code a folder that is missing or can't be read counts as empty instead of
        // throwing, and an error on the way ends the walk with what was found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().native();
            if (name.starts_with('.')) continue;
            // A separate error code: an entry whose type can't be read is passed over, while an
            // error in ec would end the whole walk.
            std::error_code type_ec;
            const bool is_folder = it->is_directory(type_ec);
            if (!is_folder && !(it->is_regular_file(type_ec) && bringable(name))) continue;
            if (!ascii_lower(name).starts_with(wanted)) continue;
            entries.push_back({name, is_folder});
        }
        // Matches from different folders are not mixed. The first folder with a match settles it,
        // because the returned text doesn't say which folder a name came from.
        if (!entries.empty()) break;
    }

    const std::string folder_text(folder_part);
    if (entries.empty()) return {std::string(typed), {}};
    if (entries.size() == 1) {
        return {folder_text + entries[0].name + (entries[0].folder ? "/" : ""), {}};
    }
    // A directory is read in no set order; sorting gives the same list each time.
    std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
        if (a.name != b.name) return a.name < b.name;
        return !a.folder && b.folder;
    });
    // Starts from the whole first name and shrinks with each further one: `Scene 1.txt` and `Scene
    // 2.txt` leave the 6 bytes of `Scene `.
    std::size_t common = entries[0].name.size();
    for (const Entry& e : entries) {
        common = std::min(common, common_prefix_bytes(entries[0].name, e.name));
    }
    const std::string_view beginning = std::string_view(entries[0].name).substr(0, common);
    std::vector<std::string> choices;
    for (const Entry& e : entries) choices.push_back(e.name);
    // Matching ignores case but the common beginning doesn't. For a typed `ha`, `Hamlet.txt` and
    // `hamlet.md` have no beginning in common, and the typed text is kept rather than shortened.
    const bool longer = char_count(beginning) > char_count(name_part);
    return {folder_text + std::string(longer ? beginning : name_part), std::move(choices)};
}

// Tries `Hamlet.qw`, then `Hamlet (2).qw`, `Hamlet (3).qw` and so on. The name is only found here,
// not reserved; create_piece_file opens with O_EXCL and so fails if another file has taken it by
// then.
fs::path brought_in_piece_path(const fs::path& folder, std::string_view name) {
    fs::path path = folder / fmt::format("{}.qw", name);
    for (std::uint64_t n = 2; exists_at(path); ++n) {
        path = folder / fmt::format("{} ({}).qw", name, n);
    }
    return path;
}

// source_fits_a_piece compares this text with "Word file", so a change of that wording has to be
// made in both places.
std::string_view source_kind_name(const fs::path& source) {
    const std::string extension = ascii_lower(source.extension().native());
    if (extension == ".docx") return "Word file";
    if (extension == ".fdx") return "Final Draft file";
    if (extension == ".fountain" || extension == ".spmd") return "Fountain file";
    return "file";
}

// Without a data folder there is no record: read_brought_in then gives no rows and
// write_brought_in does nothing.
std::optional<fs::path> brought_in_path() {
    const std::optional<fs::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / "brought-in.tsv";
}

// Rows come back in file order, which is oldest first because record_brought_in appends. A line
// without two tabs or without a number at its start is skipped, and a missing file reads as an
// empty record.
std::vector<BroughtInRecord> read_brought_in() {
    const std::optional<fs::path> path = brought_in_path();
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<BroughtInRecord> rows;
    for (std::string_view line : split_lines(text)) {
        const std::size_t first = line.find('\t');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        const std::optional<std::uint64_t> when = parse_unsigned(line.substr(0, first));
        if (!when) continue;
        const std::string_view piece = line.substr(second + 1);
        // In `1700000000\t/a/x.docx\t/b/x.qw` the tabs are at 10 and 20, so the source is the 9
        // bytes from 11. A third tab ends the piece's path, and what follows it is ignored.
        rows.push_back({fs::path(std::string(line.substr(first + 1, second - first - 1))), *when,
                        fs::path(std::string(piece.substr(0, piece.find('\t'))))});
    }
    return rows;
}

// Writes the whole record anew from the rows given. It takes no lock itself: the functions that
// change the record hold record_lock from their read to this write, or a change made between the
// two would be lost.
void write_brought_in(const std::vector<BroughtInRecord>& rows) {
    const std::optional<fs::path> path = brought_in_path();
    if (!path) return;
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    std::string text;
    for (const BroughtInRecord& row : rows) {
        const std::string source = path_text(row.source);
        const std::string piece = path_text(row.piece);
        if (!fits_a_field(source) || !fits_a_field(piece)) continue;
        text += fmt::format("{}\t{}\t{}\n", row.when, source, piece);
    }
    // The process number is part of the name, as in `brought-in.tsv.4321.new`, so two running
    // processes don't write into the same temporary.
    fs::path temporary = *path;
    temporary.replace_extension(fmt::format("tsv.{}.new", ::getpid()));
    (void)replace_through(temporary, *path, text);
}

// Walks from the newest row back. A row whose piece no longer exists is passed over, so an older
// piece made from the same source can still be found.
std::optional<std::pair<fs::path, std::uint64_t>> find_brought_in(const fs::path& source) {
    const fs::path wanted = canonical_path(source);
    const std::vector<BroughtInRecord> rows = read_brought_in();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!paths_equal(it->source, wanted)) continue;
        std::error_code ec;
        if (fs::exists(it->piece, ec)) return std::pair{it->piece, it->when};
    }
    return std::nullopt;
}

void record_brought_in(const fs::path& source, const fs::path& piece) {
    const std::scoped_lock hold(record_lock());
    std::vector<BroughtInRecord> rows = read_brought_in();
    const std::int64_t now = unix_seconds_now().value_or(0);
    // The source is stored in canonical form, the form find_brought_in and forget_brought_in look
    // it up by. Earlier rows of the same source stay; the newest wins because the search runs
    // backwards.
    rows.push_back({canonical_path(source), static_cast<std::uint64_t>(now), piece});
    write_brought_in(rows);
}

void forget_brought_in(const fs::path& source) {
    const std::scoped_lock hold(record_lock());
    const fs::path wanted = canonical_path(source);
    std::vector<BroughtInRecord> rows = read_brought_in();
    // All rows of the source go, not just the newest, or find_brought_in would fall back on an
    // older one.
    std::erase_if(rows,
                  [&](const BroughtInRecord& row) { return paths_equal(row.source, wanted); });
    write_brought_in(rows);
}

void update_brought_in_after_rename(const fs::path& old_path, const fs::path& new_path) {
    const std::scoped_lock hold(record_lock());
    std::vector<BroughtInRecord> rows = read_brought_in();
    bool changed = false;
    for (BroughtInRecord& row : rows) {
        if (!paths_equal(row.piece, old_path)) continue;
        row.piece = new_path;
        changed = true;
    }
    // The file is left alone when no row named the renamed piece.
    if (changed) write_brought_in(rows);
}

// Depends on how relative_date_label begins its text: whatever follows "today" or "yesterday" is
// dropped, and any other label gets "on " before it.
std::string brought_in_day_text(std::uint64_t when, std::int64_t now, std::int64_t offset) {
    const std::string label = relative_date_label(static_cast<std::int64_t>(when), now, offset);
    if (label.starts_with("today")) return "today";
    if (label.starts_with("yesterday")) return "yesterday";
    return "on " + label;
}

std::string brought_in_day_text(std::uint64_t when) {
    return brought_in_day_text(when, unix_seconds_now().value_or(0), local_utc_offset());
}

bool write_probe_succeeds(const fs::path& folder) {
    const fs::path probe = folder / ".quenwick-can-write";
    // O_EXCL: a file of that name that was already there is never taken over or removed.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // When the probe's name is already taken, creating it proves nothing either way, so the
    // folder's permissions are asked instead.
    if (fd < 0) return errno == EEXIST && ::access(folder.c_str(), W_OK) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Asking creates the folder if it isn't there, with its parents, and it stays afterwards. One that
// already exists is no error.
bool folder_is_writable(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    return write_probe_succeeds(folder);
}

namespace {

std::unexpected<std::string> too_big_to_bring_in(const fs::path& source, std::uint64_t bytes) {
    return std::unexpected(fmt::format(
        "{}: it would make a piece of {} MB, more than the {} MB a piece can hold",
        path_text(source), megabytes_rounded_up(bytes), largest_piece_bytes / (1024 * 1024)));
}

}  // namespace

// An early test on the file's size alone. A file that can't be examined or isn't a regular one
// passes, as does one of exactly largest_piece_bytes. brought_in_text_fits measures the text that
// comes out of it.
std::expected<void, std::string> source_fits_a_piece(const fs::path& source) {
    // A Word file is packed: only the text it holds can tell.
    if (source_kind_name(source) == "Word file") return {};
    struct stat st {};
    // Its own size, not a piece's: what the piece would come to is not known unread.
    if (::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > largest_piece_bytes)
        return std::unexpected(
            fmt::format("{}: it's {} MB, more than the {} MB a piece can hold", path_text(source),
                        megabytes_rounded_up(static_cast<std::uint64_t>(st.st_size)),
                        largest_piece_bytes / (1024 * 1024)));
    return {};
}

std::expected<void, std::string> brought_in_text_fits(const fs::path& source,
                                                      std::string_view piece_text) {
    // The byte count comes first, so text that is far too big is refused without its shape being
    // worked out.
    if (piece_text.size() > largest_piece_bytes)
        return too_big_to_bring_in(source, piece_text.size());
    if (std::expected<void, std::string> fits = shape_fits(text_shape(piece_text, true)); !fits)
        return std::unexpected(fmt::format("{}: {}", path_text(source), fits.error()));
    return {};
}

namespace {

std::atomic<int> g_piece_file_failure{0};

}  // namespace

void inject_piece_file_failure(int errnum) {
    g_piece_file_failure.store(errnum, std::memory_order_relaxed);
}

// Creates the file and writes all of the text, or leaves no file of its own behind. On failure
// error_number, if given, receives the errno value; on success it is left untouched, so a caller
// that reads it should set it beforehand.
std::expected<void, std::string> create_piece_file(const fs::path& path, std::string_view text,
                                                   int* error_number) {
    const auto failed = [&](int error) {
        if (error_number != nullptr) *error_number = error;
        return std::unexpected(std::generic_category().message(error));
    };
    // The exchange clears the stored number, so one injected failure hits one call. It comes
    // before the open, and no file is made.
    if (const int injected = g_piece_file_failure.exchange(0, std::memory_order_relaxed))
        return failed(injected);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    int error = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // Interrupted before anything was written: the same bytes are tried again. A write that
        // took only some of them goes round the loop with the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        // A write that makes no progress would repeat forever, so it is turned into an error.
        if (n == 0) {
            error = EIO;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only on close. An error that came earlier is kept,
    // since it is nearer the cause.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // The file is this call's own (it was created exclusively): a piece that couldn't be
        // written would only show as a broken one in the writer's list.
        ::unlink(path.c_str());
        return failed(error);
    }
    return {};
}

}  // namespace qw

// ---------------------------------------------------------------- the editor's side

namespace qw {

namespace fs = std::filesystem;

// Returns the path to open, or nothing after showing the card for a file brought in before or
// setting the status for one that isn't there.
std::optional<fs::path> App::bring_in_file(const fs::path& file) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
        if (auto before = find_brought_in(file)) {
            screen = Screen::BroughtInBefore{file, before->first,
                                             brought_in_day_text(before->second), 0};
            return std::nullopt;
        }
        return save_then_open(file);
    }
    std::string where = folder_short_text(file);
    while (where.ends_with('/')) where.pop_back();
    status = fmt::format("Couldn't find {}", where);
    return std::nullopt;
}

DesktopAction App::brought_in_before_key(const KeyEvent& key) {
    const auto* card = std::get_if<Screen::BroughtInBefore>(&screen.value);
    if (card == nullptr) return DesktopAction::none();
    // A copy, because card points into the screen value, which the cases below replace while they
    // still need its paths.
    const Screen::BroughtInBefore shown = *card;
    switch (key.key.tag) {
        case Key::Tag::Enter:
            // Enter takes the earlier piece. If it is the one already open, the card just closes;
            // if another window has it, the status says so; otherwise the current piece is saved
            // first, and without a path from save_then_open no switch is asked for.
            if (shown.byte == 1 || (path && paths_equal(*path, shown.piece) && !is_home)) {
                screen = Screen::Writing{};
            } else if (is_open_elsewhere(shown.piece)) {
                screen = Screen::Writing{};
                status = "That one's open in another Quenwick window";
            } else if (std::optional<fs::path> next = save_then_open(shown.piece)) {
                switch_to = path_text(*next);
            }
            break;
        case Key::Tag::Tab:
            // Brought in again as a new piece.
            forget_brought_in(shown.file);
            if (std::optional<fs::path> next = save_then_open(shown.file)) {
                switch_to = path_text(*next);
            }
            break;
        case Key::Tag::Esc:
        case Key::Tag::F: {
            if (key.key.tag == Key::Tag::F && key.key.number != 7) break;  // F7 only, like Esc
            const bool menu_open = menu.has_value();
            screen = menu_open ? Screen(Screen::Menu{}) : Screen(Screen::Writing{});
            const bool letters_open = letter_app != nullptr;
            // With the home page showing and neither a menu nor the letters open, leaving the card
            // goes to the New submenu instead of the writing screen.
            if (is_home && !menu_open && !letters_open) {
                return run_command(Command::open_submenu(Submenu::New));
            }
            break;
        }
        default:
            break;
    }
    return DesktopAction::none();
}

// The kinds of "Start something new", each now giving the brought-in piece its layout; leaving
// without a choice keeps it a novel.
void App::ask_what_it_is() {
    qw::Menu chooser;
    chooser.title = "What is it?";
    chooser.entries = new_piece_entries();
    for (MenuEntry& entry : chooser.entries) {
        // The entries are built for starting a new document. The same index is passed on to
        // SetPreset, so the choice changes the open piece instead; both commands have to number
        // the kinds alike.
        if (entry.command.tag == Command::Tag::NewDocumentAs)
            entry.command = Command::with_index(Command::Tag::SetPreset, entry.command.index);
        // Cuts the help from that sentence on, as it tells of a question that belongs to starting
        // a new piece. The match is on the exact words, so rewording the help would leave it in.
        if (const std::size_t at = entry.help.find(" You'll be asked"); at != std::string::npos)
            entry.help.erase(at);
    }
    // Found by its label, so that it starts out selected wherever it stands in the list. Without
    // such an entry the first one is selected.
    const auto novel = std::ranges::find(chooser.entries, std::string_view("Novel"),
                                         [](const MenuEntry& e) { return std::string_view(e.label); });
    chooser.selected =
        novel == chooser.entries.end() ? 0 : static_cast<std::size_t>(novel - chooser.entries.begin());
    show_menu();
    install_menu(std::move(chooser));
}

}  // namespace qw
