// History: the versions of the open piece, looking through one beside the writing, and going
// back to one as a single undoable edit.
#include "qw/storage/history.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/sync.hpp"
#include "qw/text_format.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// The local minute: "2025-01-03 14:05".
std::string_view minute_of(const VersionEntry& v) {
    // The view borrows from the entry's label, so it must not outlive the entry. A label shorter
    // than 16 characters simply gives all it has.
    return std::string_view(v.label).substr(0, 16);
}

// Neighbours in one minute with one word count, told apart by their seconds.
bool twin_of(const VersionEntry& a, const VersionEntry& b) {
    // Equal seconds rule a pair out, because adding the seconds to both rows would still leave
    // them reading alike.
    return minute_of(a) == minute_of(b) && a.words == b.words && a.seconds != b.seconds;
}

// The counts are unsigned, so the smaller is always taken from the larger and the difference can't
// wrap: 1200 words against 1000 now is a surplus of 200, and the reverse a shortfall of 200.
std::string comparison(std::uint64_t words, std::uint64_t now) {
    if (words == now) return "same length as now";
    if (words > now) return fmt::format("{} more than now", format_count(words - now));
    return fmt::format("{} fewer than now", format_count(now - words));
}

// Cuts at a character boundary rather than after one byte, so a first letter of several bytes is
// raised whole.
std::string first_upper(std::string text) {
    if (text.empty()) return text;
    const std::size_t end = next_char_boundary(text, 0);
    return to_upper(std::string_view(text).substr(0, end)) + text.substr(end);
}

}  // namespace

// Hides a version only when the entry just above it in the list has the same minute, word count
// and bytes, so a run of identical copies shrinks to its first row. The entry the piece was opened
// at stays visible even when it repeats its neighbour.
bool version_row_visible(const std::vector<VersionEntry>& versions, std::size_t i,
                         std::optional<std::size_t> opened) {
    // An empty `opened` equals no index. The first entry has no neighbour above it, and returning
    // here keeps `i - 1` below from wrapping.
    if (i == 0 || i == opened) return true;
    if (i >= versions.size()) return false;
    const VersionEntry& v = versions[i];
    const VersionEntry& newer = versions[i - 1];
    // The cheap clauses first: the files are read only for neighbours of one minute and length.
    if (minute_of(v) != minute_of(newer) || v.words != newer.words) return true;
    const std::expected<std::string, int> a = read_file_bytes(v.path);
    const std::expected<std::string, int> b = read_file_bytes(newer.path);
    // A file that can't be read can't be shown to be a repeat, so the row stays if just one of the
    // two reads fails. If both fail, the next line hides it.
    if (a.has_value() != b.has_value()) return true;
    return a && *a != *b;
}

// Rows can be fewer than versions, so each command carries the index in `versions` and not the
// row's place in the menu. Whoever handles the command must look it up in the same list, in the
// same order.
std::vector<MenuEntry> history_rows(const std::vector<VersionEntry>& versions,
                                    std::optional<std::size_t> opened, std::uint64_t words_now,
                                    std::int64_t now, std::int64_t offset) {
    std::vector<MenuEntry> rows;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (!version_row_visible(versions, i, opened)) continue;
        const VersionEntry& v = versions[i];
        std::string label = first_upper(version_time_text(v, now, offset));
        // Twins are sought among the neighbours in the full list, hidden ones included, so a
        // visible row may show its seconds with no similar row beside it.
        const bool twin = (i > 0 && twin_of(versions[i - 1], v)) ||
                          (i + 1 < versions.size() && twin_of(versions[i + 1], v));
        if (twin) {
            // A floor modulo: second 0 with an offset west of UTC stays 0, never negative.
            const std::int64_t local = static_cast<std::int64_t>(v.seconds) + offset;
            label += fmt::format(":{:02}", ((local % 60) + 60) % 60);
        }
        if (i == opened) label += " (when you opened it)";
        MenuEntry row(std::move(label), "", Command::with_index(Command::Tag::VersionChoice, i));
        row.detail =
            fmt::format("{} words · {}", format_count(v.words), comparison(v.words, words_now));
        row.help =
            "Kept every ten minutes today, then hourly, daily and weekly. Look through it and "
            "copy pieces from it, or go back to it entirely.";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Fills `version_list`, which the choices menu, the reading view and the restoring all index by
// the number carried in the menu commands. Replacing the list while such a menu is open would make
// those numbers point at other versions.
void App::show_history() {
    if (!path) {
        status = "Save it first (Ctrl+S)";
        return;
    }
    version_list = list_versions(*path);
    const std::uint64_t words_now = doc.word_count();
    opened_version.reset();
    // Stops at the first entry no later than the opening. With the newest first, that is the last
    // version kept by then: for entries at 300, 200 and 100 and an opening at 250, index 1.
    for (std::size_t i = 0; i < version_list.size() && !opened_version; ++i)
        if (static_cast<std::int64_t>(version_list[i].seconds) <= opened_at) opened_version = i;
    qw::Menu list;
    list.title = "History";
    list.empty_text = "No saved versions yet. A version is kept every time you save.";
    list.entries = history_rows(version_list, opened_version, words_now,
                                unix_seconds_now().value_or(0), local_utc_offset());
    install_menu(std::move(list));
}

void App::version_choices(std::size_t row) {
    if (row >= version_list.size()) return;
    qw::Menu list;
    list.title = "This version";
    list.entries.push_back(
        MenuEntry(fmt::format("Look through it ({}) and copy pieces from it",
                              version_time_text(version_list[row])),
                  "", Command::with_index(Command::Tag::LookAtVersion, row))
            .with_help("Opens it as it was, just to read. Select a passage and press Ctrl+C to "
                       "keep it in the scrapbook; Esc brings you back to your writing to paste it "
                       "with Ctrl+V. Nothing here changes your writing."));
    list.entries.push_back(
        MenuEntry("Go back to it entirely", "",
                  Command::with_index(Command::Tag::RestoreVersion, row))
            .with_help("Your writing becomes this version. Nothing is lost: what you have now is "
                       "kept as an earlier version first, and Ctrl+Z brings it straight back."));
    install_menu(std::move(list));
}

// Swaps the whole App for one showing the old version, with the writer's App boxed inside it as
// `writing_app`. Unsaved writing is saved first, and a failed save or a failed opening returns
// before anything is swapped.
void App::read_old_version(std::size_t row) {
    if (row >= version_list.size()) return;
    const VersionEntry version = version_list[row];
    if (modified) {
        if (std::expected<void, std::string> saved = save_piece(SaveOptions::all()); !saved) {
            status = fmt::format("Couldn't save your writing first, so it stays open: {}",
                                 error_text(saved.error()));
            return;
        }
        autosaved_since_full_save = false;
    }

    // Opened as no one's piece: no lock, no version, no recovery copy, nothing to save over.
    App shown(Document{}, std::nullopt);
    // A successful opening replaces everything in `shown`, so the path, the version's label, the
    // settings flag and the scrapbook are set after it, or they would be lost.
    if (std::expected<void, std::string> opened = shown.open_piece(version.path, false); !opened) {
        status = fmt::format("That version couldn't be read: {}", error_text(opened.error()));
        return;
    }
    shown.path.reset();
    shown.earlier_version = version_time_text(version);
    shown.saves_settings = false;
    shown.scrapbook.entries = std::move(scrapbook.entries);
    scrapbook.entries.clear();
    // The reader starts at the same paragraph number where the version has one: from paragraph
    // index 40, a version of 12 paragraphs opens at index 11. The offset is always 0.
    const std::size_t last = shown.doc.paragraphs.empty() ? 0 : shown.doc.paragraphs.size() - 1;
    shown.set_cursor(std::min(cursor.paragraph, last), 0);

    // Done before this App is boxed, so that it holds the plain writing screen, not the History
    // menu, when it comes back.
    menu.reset();
    menu_stack.clear();
    screen = Screen::Writing{};
    // The writer's App keeps its lock, undo history and cursor in the box; nothing is assigned
    // over it while it holds the lock.
    shown.carry_lock_from(*this);
    // The order matters: this App must be moved into the box before `shown` is moved over it. The
    // status below is set last, so it lands in the App now on screen.
    shown.writing_app = std::make_unique<App>(std::move(*this));
    *this = std::move(shown);
    status =
        "Keep a passage in the scrapbook (select it, then Ctrl+C)  ·  Back to your writing (Esc)";
}

// Reads and parses the version before touching the piece, so an unreadable file changes nothing.
// The replacement then runs between `begin_edit` and `finish_edit`, which makes it a single step
// to undo.
void App::restore_version(std::size_t row) {
    if (row >= version_list.size()) return;
    const VersionEntry version = version_list[row];
    std::expected<std::string, int> text = read_utf8_file(version.path);
    if (!text) {
        status = "That version couldn't be read";
        return;
    }
    // An empty version is given one empty paragraph, so `size() - 1` below can't wrap and the
    // cursor has a paragraph to stand in.
    Document earlier = Document::parse(*text);
    if (earlier.paragraphs.empty()) earlier.paragraphs.push_back(Paragraph{});

    // What the writer has now goes into History first, as an ordinary version.
    if (path)
        (void)keep_version_and_sync(*path, doc.to_text(), settings, true,
                                    SaveOptions{.keep_version = true});

    // The cursor stays where it was as far as the version reaches.
    Position place = cursor;
    place.paragraph = std::min(place.paragraph, earlier.paragraphs.size() - 1);
    const std::string paragraph = earlier.paragraphs[place.paragraph].text();
    // After the clamp the offset may fall inside a character of several bytes, so it steps back to
    // that character's start: offset 5 within a character filling bytes 4 and 5 becomes 4.
    place.offset = std::min(place.offset, paragraph.size());
    while (!is_char_boundary(paragraph, place.offset)) --place.offset;

    // A read-only piece says so and keeps its paragraphs.
    if (!begin_edit(
            *this,
            EditStart{.first = 0, .touched = doc.paragraphs.size(), .kind = UndoKind::Other}))
        return;
    // Taken before the move, which leaves the source's size unreliable.
    const std::size_t count = earlier.paragraphs.size();
    // Only the paragraphs come from the version; the metadata in `doc` stays as it is now.
    doc.paragraphs = std::move(earlier.paragraphs);
    finish_edit(
        *this, count, place,
        EditEnd{.message = fmt::format("Back to how it was {}. What you had is kept too  ·  "
                                       "Bring it straight back (Ctrl+Z)",
                                       version_time_text(version))});
}

}  // namespace qw
