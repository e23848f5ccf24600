// Your writing: the list of pieces, newest first, with the posted letters and the thrown-away
// pieces below them. Built afresh from the disk every time it shows.
#include "qw/storage/writing_list.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/text.hpp"
#include "qw/storage/waste_paper.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

constexpr std::string_view kRenameOrThrow = "Rename (Ctrl+R)  ·  Throw away (Delete)";

// Converts to the system clock and rounds down to whole seconds; times before 1970 become 0.
std::int64_t whole_seconds(fs::file_time_type time) {
    const auto sys =
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time));
    return std::max<std::int64_t>(0, sys.time_since_epoch().count());
}

const Preset* named_preset(const Document& doc) {
    auto it = doc.metadata.find("preset");
    return it == doc.metadata.end() ? nullptr : Preset::by_name(it->second);
}

// Empty both when there is no title and when it is all white space, so callers test just for empty
// and fall back on the file name.
std::string trimmed_title(const Document& doc) {
    auto it = doc.metadata.find("title");
    return it == doc.metadata.end() ? std::string() : std::string(trim_white_space(it->second));
}

std::string stem_text(const fs::path& path) {
    return utf8_lossy(path.stem().native());
}

// True as soon as one run has a character, white space included, so it can hold for a piece whose
// word count is 0.
bool holds_text(const Document& doc) {
    return std::ranges::any_of(doc.paragraphs, [](const Paragraph& p) {
        return std::ranges::any_of(p.runs, [](const Run& r) { return !r.text.empty(); });
    });
}

std::vector<std::string> path_texts(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const fs::path& p : paths) out.push_back(path_text(p));
    return out;
}

// Runs the label disambiguation over rows[from..] with their own path list.
void tell_apart(std::vector<MenuEntry>& rows, std::size_t from,
                const std::vector<std::string>& paths) {
    // Moves the tail out, relabels it and appends it again, so rows before `from` keep their
    // labels. paths[i] has to belong to rows[from + i]; a heading row in between would shift the
    // pairs.
    std::vector<MenuEntry> group(std::make_move_iterator(rows.begin() + from),
                                 std::make_move_iterator(rows.end()));
    rows.erase(rows.begin() + from, rows.end());
    group = disambiguate_labels(std::move(group), paths);
    for (MenuEntry& row : group) rows.push_back(std::move(row));
}

// Builds one row of the list; `index` must be the place the entry will have in list_paths. The
// open piece is described from the document in memory, so its words and title include changes not
// yet saved, while other pieces are parsed from disk.
MenuEntry piece_row(App& app, const ShelfEntry& entry, std::size_t index,
                    const std::optional<fs::path>& open, std::int64_t now, std::int64_t offset) {
    const bool is_open = open && paths_equal(*open, entry.path);
    std::expected<std::string, std::string> text = read_text_file(entry.path);
    const bool readable = text.has_value();
    Document parsed;
    // Starts on the App's own document and switches to the local `parsed` for other pieces; that
    // local has to outlive the pointer, so it is declared outside the branch.
    const Document* doc = &app.doc;
    const Preset* preset = &app.preset();
    if (!is_open) {
        parsed = Document::parse(readable ? *text : std::string());
        doc = &parsed;
        preset = named_preset(parsed);
    }
    const std::string_view kind = piece_kind_word(*doc, preset);
    const std::size_t count = piece_word_count(*doc);
    const std::string words =
        count == 0 && holds_text(*doc) ? std::string("just begun") : word_count_label(count);
    // "just begun" is for a piece that has text but no word yet, such as one holding only spaces;
    // a truly empty one shows its count of 0.
    const std::int64_t written = whole_seconds(entry.written);
    std::string time;
    // This window is tested first, so the piece open here says "open now" without asking whether
    // another window holds it.
    if (is_open) {
        time = "open now";
    } else if (is_open_elsewhere(entry.path)) {
        time = "open elsewhere";
    } else {
        time = day_and_time_label(written, now, offset);
    }

    const std::string title = trimmed_title(*doc);
    MenuEntry row(title.empty() ? stem_text(entry.path) : shortened_title(title), "",
                  Command::with_index(Command::Tag::OpenFile, index));
    // An open piece keeps its details even when its file can't be read, since they come from
    // memory.
    row.detail = readable || is_open ? fmt::format("{} · {} · {}", kind, words, time)
                                     : std::string("can't be read as writing");
    if (entry.folder_label) {
        // Only pieces outside the list's own folder carry a folder label, and the label is what
        // sends them to the "Elsewhere" section.
        row.detail = fmt::format("{} · in {}", row.detail, *entry.folder_label);
        row.section = "Elsewhere";
    }
    if (is_open) {
        row.help = fmt::format("You're writing this one  ·  Back to it (↵)  ·  {}", kRenameOrThrow);
    } else if (readable) {
        row.help = fmt::format("Last written {}", last_written_label(written, offset));
    } else {
        row.help = std::string(kRenameOrThrow);
    }
    return row;
}

// Folders in order with any folder equal to the one before it left out.
std::vector<fs::path> without_repeats(std::vector<fs::path> folders) {
    std::vector<fs::path> kept;
    // Compares with the last folder kept, so A, A, B gives A, B but A, B, A stays as it is.
    // waste_paper_entries copes with the rest by comparing the files.
    for (fs::path& folder : folders)
        if (kept.empty() || !paths_equal(kept.back(), folder)) kept.push_back(std::move(folder));
    return kept;
}

}  // namespace

std::string folder_error_message(const FolderError& error) {
    return fmt::format("Quenwick can't look in {} just now ({}), so its writing isn't listed",
                       folder_display_name(error.first),
                       to_lower(error_text(error.second.message())));
}

// Up to 36 characters pass unchanged; a title of 37 is cut to 35 plus the ellipsis, so the result
// never exceeds 36 characters. The cut is found in whole characters, as `end` is a byte offset.
std::string shortened_title(std::string_view title) {
    if (char_count(title) <= 36) return std::string(title);
    std::size_t end = 0;
    for (int i = 0; i < 35; ++i) end = next_char_boundary(title, end);
    return std::string(title.substr(0, end)) + "…";
}

// A folder without "Posted letters" sets `ec` and is skipped without a message, and a file that
// doesn't read as a posted letter is left out.
std::vector<PostedLetter> posted_letters_in(const std::vector<fs::path>& folders) {
    std::vector<PostedLetter> letters;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(folder / "Posted letters", ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".qw") continue;
            if (std::optional<PostedLetter> letter = read_posted_letter(it->path()))
                letters.push_back(std::move(*letter));
        }
    }
    return letters;
}

// Latest posting first, then latest change, then the path in ascending order. The path as last key
// puts two entries for the same unchanged file side by side, which posted_letter_rows needs to
// drop the repeat.
bool posted_letter_order(const PostedLetter& a, const PostedLetter& b) {
    if (a.posted != b.posted) return a.posted > b.posted;
    if (a.modified_seconds != b.modified_seconds) return a.modified_seconds > b.modified_seconds;
    if (a.modified_nanos != b.modified_nanos) return a.modified_nanos > b.modified_nanos;
    return path_components(a.path.native()).names < path_components(b.path.native()).names;
}

// Returns a heading row and, when `open`, one row per letter. `paths` is cleared and refilled to
// match, and stays empty together with the rows when there are no letters.
std::vector<MenuEntry> posted_letter_rows(std::vector<PostedLetter> letters, bool open,
                                          const std::optional<std::string>& writer,
                                          std::int64_t now, std::int64_t offset,
                                          std::vector<fs::path>& paths) {
    paths.clear();
    std::ranges::stable_sort(letters, posted_letter_order);
    std::vector<PostedLetter> kept;
    // Comparing with the last kept letter is enough because the sort has brought repeats together.
    for (PostedLetter& letter : letters)
        if (kept.empty() || !paths_equal(kept.back().path, letter.path))
            kept.push_back(std::move(letter));
    std::vector<MenuEntry> rows;
    if (kept.empty()) return rows;
    rows.push_back(MenuEntry(fmt::format("{} {}", open ? "−" : "+",
                                         count_with_noun(kept.size(), "letter", "letters")),
                             "", Command::plain(Command::Tag::TogglePosted))
                       .with_help_and_extra("Posted letters",
                                            "Letters you've posted, kept here just as they went, "
                                            "newest first. Enter here shows them; Enter on one "
                                            "reads it."));
    const std::int64_t today = local_day(now, offset);
    for (std::size_t j = 0; j < kept.size(); ++j) {
        // Filled before the test for `open`, so the paths are complete even while the letters are
        // folded away. Index j in a ReadPosted command points into this vector.
        paths.push_back(kept[j].path);
        if (!open) continue;
        const auto [to, when] = posted_to_and_when(kept[j].doc, writer);
        const std::string title = trimmed_title(kept[j].doc);
        MenuEntry row(fmt::format("  {}", title.empty() ? stem_text(kept[j].path) : title), "",
                      Command::with_index(Command::Tag::ReadPosted, j));
        row.detail = fmt::format("  to {}", to);
        // A posting time of 0 leaves the date out of the row.
        if (kept[j].posted != 0)
            row.detail += fmt::format(" · {}", weekday_date_label(kept[j].posted, today));
        row.help = fmt::format("Posted to {}{}, kept here just as it went.  ·  Read it (↵)", to,
                               when ? fmt::format(" on {}", *when) : std::string());
        row.section = "Posted letters";
        rows.push_back(std::move(row));
    }
    // Starts at 1 to pass over the heading, so the first letter's row meets the first path.
    tell_apart(rows, 1, path_texts(paths));
    return rows;
}

// Reads the change time of the file's status, not of its contents. On the usual Linux file systems
// a rename updates it and leaves the modification time alone, so for a thrown-away piece it tells
// when it was thrown away.
std::optional<std::int64_t> path_with_change_time(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::max<std::int64_t>(0, st.st_ctim.tv_sec);
}

// Gathers thrown-away pieces from all the folders, the latest change first. A missing waste folder
// is skipped, and so is a file that has gone by the time it is looked at.
std::vector<fs::path> waste_paper_entries(const std::vector<fs::path>& folders) {
    std::vector<std::pair<std::int64_t, fs::path>> found;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(folder / kWastePaperFolder, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".qw") continue;
            const std::optional<std::int64_t> changed = path_with_change_time(file);
            if (!changed) continue;
            // The same folder reached twice lists its pieces once.
            if (std::ranges::any_of(found,
                                    [&](const auto& f) { return paths_equal(f.second, file); }))
                continue;
            found.emplace_back(*changed, file);
        }
    }
    // Sorts on the time alone, largest first; pieces with the same second keep the order in which
    // they were found.
    std::ranges::stable_sort(found, std::greater<>{}, &std::pair<std::int64_t, fs::path>::first);
    std::vector<fs::path> paths;
    for (auto& [changed, file] : found) paths.push_back(std::move(file));
    return paths;
}

// Builds the whole list and installs it as the menu. Row commands carry positions in list_paths,
// posted_entries and waste_entries, so rows and vectors are filled together and must stay in step.
// `now` and `offset` come in once, so the labels agree on the moment. The return value is the
// message for a folder that couldn't be read, if there was one.
std::optional<std::string> writing_list_at(App& app, std::int64_t now, std::int64_t offset) {
    // 1-3. A preview is made afresh for whichever row is chosen; posted letters lying among the
    // pieces go to their own folder first.
    app.preview.reset();
    // On the home screen no piece counts as open, even if a path is still set.
    const std::optional<fs::path> open = app.is_home ? std::nullopt : app.path;
    (void)file_posted_letters(letter_folders(app), app.settings.author, open);

    // 4-5. The list's own folder, then the others not already taken.
    const fs::path own = app.folder_of_piece();
    std::error_code ec;
    fs::create_directories(own, ec);
    std::vector<fs::path> others;
    std::vector<fs::path> candidates{app.writing_dir()};
    candidates.insert(candidates.end(), app.settings.earlier.begin(), app.settings.earlier.end());
    for (const fs::path& folder : candidates) {
        // The own folder is left out of the others, or its pieces would be listed twice and the
        // second time under "Elsewhere".
        if (same_folder(folder, own)) continue;
        if (std::ranges::any_of(others, [&](const fs::path& o) { return same_folder(o, folder); }))
            continue;
        others.push_back(folder);
    }

    // 6-7.
    std::vector<FolderError> errors;
    std::vector<ShelfEntry> shelf;
    for (auto& [time, file] : list_pieces_in(own, errors))
        shelf.push_back({std::move(file), time, std::nullopt});
    for (const fs::path& folder : others)
        for (auto& [time, file] : list_pieces_in(folder, errors))
            shelf.push_back({std::move(file), time, folder_display_name(folder)});
    // The open piece may lie outside the listed folders, as when it was opened by its path. It
    // then goes to the front, with a folder label unless its folder is the list's own.
    if (open && std::ranges::none_of(
                    shelf, [&](const ShelfEntry& e) { return paths_equal(e.path, *open); })) {
        // A bare file name such as "draft.qw" has no parent, so the current directory stands in
        // for it.
        const fs::path parent = open->has_parent_path() ? open->parent_path() : fs::path(".");
        std::error_code time_ec;
        const fs::file_time_type written = fs::last_write_time(*open, time_ec);
        std::optional<std::string> label;
        if (!same_folder(parent, own)) label = folder_display_name(parent);
        shelf.insert(shelf.begin(),
                     ShelfEntry{*open, time_ec ? fs::file_time_type{} : written, std::move(label)});
    }

    // 8.
    std::optional<std::string> message;
    if (!errors.empty()) {
        // Several folders may have failed; the first one alone is reported.
        message = folder_error_message(errors.front());
        app.status = message;
    }

    // 9-10.
    app.list_paths.clear();
    std::vector<MenuEntry> rows;
    for (const ShelfEntry& entry : shelf) {
        // The size before the push is the index this entry gets: the third piece is built with 2
        // and then stored at list_paths[2].
        rows.push_back(piece_row(app, entry, app.list_paths.size(), open, now, offset));
        app.list_paths.push_back(path_text(entry.path));
    }
    // Done before the fixed rows are put in front, while rows and list_paths still match one to
    // one.
    rows = disambiguate_labels(std::move(rows), app.list_paths);

    // 11.
    std::vector<MenuEntry> all;
    all.push_back(MenuEntry("Start something new…", "Ctrl+N", Command::open_submenu(Submenu::New))
                      .with_help_and_extra("Your writing",
                                           "A journal, a novel, a screenplay, poems or an "
                                           "article: choose which, then give it a name."));
    all.push_back(MenuEntry("Bring in a file…", "", Command::plain(Command::Tag::BringIn))
                      .with_help_and_extra("Your writing",
                                           "Makes a new piece from a Word (.docx), Final Draft "
                                           "(.fdx), Fountain or text file, kept with your "
                                           "writing. The file itself is left as it was."));
    for (MenuEntry& row : rows) all.push_back(std::move(row));

    // 12.
    app.posted_entries.clear();
    if (copy_is_correspondent(app.settings.author)) {
        for (MenuEntry& row :
             posted_letter_rows(posted_letters_in(letter_folders(app)), app.show_posted,
                                app.settings.author, now, offset, app.posted_entries))
            all.push_back(std::move(row));
    }

    // 13.
    std::vector<fs::path> waste_folders{own, app.writing_dir()};
    waste_folders.insert(waste_folders.end(), app.settings.earlier.begin(),
                         app.settings.earlier.end());
    app.waste_entries = waste_paper_entries(without_repeats(std::move(waste_folders)));
    if (!app.waste_entries.empty()) {
        // Position of the heading about to be added; the thrown-away pieces start at from + 1.
        const std::size_t from = all.size();
        all.push_back(
            MenuEntry(fmt::format("{} {} thrown away", app.show_deleted ? "−" : "+",
                                  count_with_noun(app.waste_entries.size(), "piece", "pieces")),
                      "", Command::plain(Command::Tag::ToggleDeleted))
                .with_help_and_extra("Deleted",
                                     "Pieces thrown away (Delete twice on one above). Nothing is "
                                     "destroyed: Enter here shows them, and Enter on one puts it "
                                     "back."));
        if (app.show_deleted) {
            // Same numbering as show_waste_paper: row k puts back waste_entries[k].
            for (std::size_t k = 0; k < app.waste_entries.size(); ++k) {
                const fs::path& file = app.waste_entries[k];
                std::expected<std::string, int> text = read_utf8_file(file);
                const Document doc = Document::parse(text ? *text : std::string());
                const std::string title = trimmed_title(doc);
                MenuEntry row(fmt::format("  {}", title.empty() ? stem_text(file) : title), "",
                              Command::with_index(Command::Tag::PutBack, k));
                row.detail = fmt::format("  {}  ·  {}", piece_kind_word(doc, named_preset(doc)),
                                         count_with_noun(piece_word_count(doc), "word", "words"));
                row.help = thrown_away_description(file, now, offset);
                row.section = "Deleted";
                all.push_back(std::move(row));
            }
            // Takes everything from the first thrown-away piece to the end of `all`, so it has to
            // run before other rows are added after them.
            tell_apart(all, from + 1, path_texts(app.waste_entries));
        }
    }

    // 15. The first other piece that no other window holds; else Bring in a file.
    std::optional<std::size_t> open_index;
    if (open)
        for (std::size_t i = 0; i < app.list_paths.size() && !open_index; ++i)
            if (paths_equal(app.list_paths[i], *open)) open_index = i;
    std::optional<std::size_t> selected;
    // If the first piece is open here and the second is held by another window, the third is
    // chosen. Posted and thrown-away rows carry other commands and are never picked.
    for (std::size_t r = 0; r < all.size() && !selected; ++r) {
        const Command& c = all[r].command;
        if (c.tag != Command::Tag::OpenFile || c.index >= app.list_paths.size()) continue;
        if (open_index && c.index == *open_index) continue;
        if (!is_open_elsewhere(app.list_paths[c.index])) selected = r;
    }
    // With no other piece to open, the choice falls on the row for bringing in a file.
    for (std::size_t r = 0; r < all.size() && !selected; ++r)
        if (all[r].command.tag == Command::Tag::BringIn) selected = r;

    // 16.
    app.show_menu();
    qw::Menu list;
    list.title = "Your writing";
    list.entries = std::move(all);
    list.selected = selected.value_or(0);
    list.empty_text = "No writing yet.";
    app.install_menu(std::move(list));
    return message;
}

// Reads the clock and the UTC offset once for the whole list; without a clock reading the time
// counts as 0.
std::optional<std::string> App::writing_list() {
    return writing_list_at(*this, unix_seconds_now().value_or(0), local_utc_offset());
}

}  // namespace qw
