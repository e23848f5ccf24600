// Small helpers the editor's modules share.
#include "qw/edit/utilities.hpp"

#include <fcntl.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <tuple>

#include "qw/app.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/crash_log.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"
#include "qw/view/help_tables.hpp"

namespace fs = std::filesystem;

namespace qw {

namespace {

// Gathers small, mostly independent helpers for text, menu rows, folders, quotations and releases.
// Searches give an index or an empty optional when nothing matches, and the two that look up typed
// letters walk the rows in a circle by taking the step modulo the row count. The one piece of
// state kept here is an atomic switch, false until set_desktop_mode changes it, which desktop_text
// and shortcut_labels consult through desktop_mode at each call, so it should be set before their
// texts are built. The switch is allocated once and not freed, so it can still be read while
// static objects are being destroyed.
std::atomic<bool>& desktop_switch() {
    static std::atomic<bool>* on = new std::atomic<bool>(false);
    return *on;
}

void remove_all(std::string& text, std::string_view what) {
    text = replace_all(text, what, "");
}

std::optional<std::size_t> position_of_command(const std::vector<MenuEntry>& entries,
                                               Command::Tag tag) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].command.eq(Command::plain(tag))) return i;
    return std::nullopt;
}

// A row that only divides a menu: it has no label to find.
bool is_separator(const MenuEntry& entry) {
    return trim_white_space(entry.label).empty();
}

// For these rows command.index is a position in app.list_paths, which next_closed_piece uses to
// find the file.
bool is_piece_row(const MenuEntry& entry) {
    return entry.command.tag == Command::Tag::OpenFile;
}

// Lines long out of copyright about parting, reading and writing, each with its author and, for
// most, the work; the order is fixed, one a day round the twelve.
constexpr std::array<Quotation, 12> quotations = {{
    {"Good night, good night! Parting is such sweet sorrow.",
     "William Shakespeare, Romeo and Juliet"},
    {"Reading maketh a full man; conference a ready man; and writing an exact man.",
     "Francis Bacon, Of Studies"},
    {"True ease in writing comes from art, not chance.", "Alexander Pope, An Essay on Criticism"},
    {"A word is dead when it is said, some say. I say it just begins to live that day.",
     "Emily Dickinson"},
    {"In every parting there is an image of death.", "George Eliot, Scenes of Clerical Life"},
    {"The reading of all good books is like a conversation with the finest men of past centuries.",
     "Ren\u00E9 Descartes, Discourse on the Method"},
    {"Since there\u2019s no help, come let us kiss and part.", "Michael Drayton, Idea"},
    {"Say not Good Night, but in some brighter clime bid me Good Morning.",
     "Anna Laetitia Barbauld, Life"},
    {"The pen is mightier than the sword.", "Edward Bulwer-Lytton, Richelieu"},
    {"Adieu, adieu! my native shore fades o\u2019er the waters blue.",
     "Lord Byron, Childe Harold\u2019s Pilgrimage"},
    {"Writing, when properly managed, is but a different name for conversation.",
     "Laurence Sterne, Tristram Shandy"},
    {"I cannot live without books.", "Thomas Jefferson"},
}};

}  // namespace

// ---- Texts and conversions ----

std::string error_text(std::string_view error) {
    // Drops the numeric tail of a system error: "Not found (os error 2)" becomes "Not found".
    // Without that tail find gives npos, and substr then keeps the whole text.
    return std::string(error.substr(0, error.find(" (os error")));
}

std::string os_str_to_string(std::optional<std::string_view> os, std::string_view fallback) {
    return os ? utf8_lossy(*os) : std::string(fallback);
}

std::string string_from_os_or(std::optional<std::string_view> os, const fs::path& folder) {
    return os ? utf8_lossy(*os) : folder_display_name(folder);
}

// Scans once from left to right and doesn't look again at what it put in: replacing "aa" with "b"
// in "aaa" gives "ba". The pattern must not be empty, since it would be found at 0 each time and
// the scan would not move on.
std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern)) {
        out.append(text.substr(0, at)).append(replacement);
        text.remove_prefix(at + pattern.size());
    }
    out.append(text);
    return out;
}

// Takes out passages that don't apply on the desktop. They are matched byte for byte, so rewording
// one in the help text means changing it here as well, or it will stay in.
std::string desktop_text(std::string_view text) {
    std::string out(text);
    if (!desktop_mode()) return out;
    remove_all(out, "; in a terminal, it goes beside your writing");
    remove_all(out, " On Android, Android asks once to let Quenwick install them.");
    return out;
}

std::vector<std::pair<std::string, std::string>> shortcut_labels(
    std::span<const std::pair<std::string_view, std::string_view>> shortcuts) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(shortcuts.size());
    for (const auto& [key, description] : shortcuts) {
        // Outside desktop mode the label Ctrl+Enter is shown as Alt+N; other keys pass through
        // unchanged.
        const bool swapped = key == "Ctrl+Enter" && !desktop_mode();
        out.emplace_back(swapped ? std::string("Alt+N") : std::string(key),
                         std::string(description));
    }
    return out;
}

bool names_contain_kind(const std::vector<std::string>& names, ParagraphKind kind) {
    // A kind without a name of its own is looked up as "Body".
    const std::string_view name = kind_name(kind).value_or("Body");
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The tests run in order and the first that holds wins, so a preset with article set gets the
// article help even if its id is "journal". The indexes depend on the table's order, and a preset
// that matches nothing gets the novel's entry.
const KindHelp& piece_kind_help(const Preset& preset) {
    const auto table = kind_help_table();  // novel, script, article, poems, journal, letter
    if (preset.screenplay) return table[1];
    if (preset.article) return table[2];
    if (preset.id == "journal") return table[4];
    if (preset.id == "poetry") return table[3];
    if (preset.letter) return table[5];
    return table[0];
}

// ---- Settings and start-up ----

void set_desktop_mode(bool on) {
    desktop_switch().store(on);
}

bool desktop_mode() {
    return desktop_switch().load();
}

std::string read_setting_or_on() {
    // Settings are loaded afresh at each call, and an empty value counts as "on".
    std::string updates = Settings::load().updates;
    return updates.empty() ? std::string("on") : updates;
}

void install_crash_hook(std::string_view version) {
    log_crashes(version);
}

std::optional<fs::path> first_writable_folder(const std::optional<fs::path>& first,
                                              const std::optional<fs::path>& second) {
    // Each folder is made first, as every writability test does.
    if (first && folder_is_writable(*first)) return first;
    // Reached when the first folder is absent or fails its test, so the second is not created
    // needlessly.
    if (second && folder_is_writable(*second)) return second;
    return std::nullopt;
}

// ---- Lists and searches ----

std::optional<std::size_t> position_of_menu_command(const std::vector<MenuEntry>& entries) {
    return position_of_command(entries, Command::Tag::Help);
}

std::optional<std::size_t> position_of_menu_command_in_list(const std::vector<MenuEntry>& entries) {
    return position_of_command(entries, Command::Tag::LookForUpdates);
}

std::optional<std::size_t> position_of_name(const std::vector<std::string>& names,
                                            std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return std::nullopt;
    return static_cast<std::size_t>(at - names.begin());
}

// Keys are compared exactly, case included, and the first of several equal keys wins.
std::optional<std::size_t> position_of_key(
    const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key) {
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].first == key) return i;
    return std::nullopt;
}

std::optional<std::size_t> position_of_text_size(std::string_view text_size,
                                                 const std::vector<std::string>& names) {
    return position_of_name(names, text_size);
}

// Looks at rows start + first_step to start + last_step, both included, wrapping past the end.
// With 5 rows, start 3 and steps 1 to 5, it visits 4, 0, 1, 2, 3, so the starting row comes last.
// Case is ignored, and empty typed text matches the first row that isn't a separator.
std::optional<std::size_t> find_in_range(const std::vector<MenuEntry>& entries, std::size_t start,
                                         std::size_t first_step, std::size_t last_step,
                                         std::string_view typed) {
    if (entries.empty()) return std::nullopt;
    const std::string wanted = to_upper(typed);
    for (std::size_t k = first_step; k <= last_step; ++k) {
        const std::size_t i = (start + k) % entries.size();
        const MenuEntry& entry = entries[i];
        if (is_separator(entry)) continue;
        std::string_view label = entry.label;
        // Leading angle marks and spaces are decoration and must not hide the label's first
        // letter. The mark takes several bytes in UTF-8, so its full size is removed to avoid
        // splitting it.
        while (label.starts_with("\u2039") || label.starts_with(' ')) {
            label.remove_prefix(label.front() == ' ' ? 1 : std::string_view("\u2039").size());
        }
        if (to_upper(label).starts_with(wanted)) return i;
        if (k == last_step) break;  // a last step of the largest size_t must not wrap
    }
    return std::nullopt;
}

// Works like find_in_range but considers piece rows alone and leaves end_step out. With 4 rows,
// start 2 and steps 1 to 4, it visits 3, 0, 1 and doesn't return to the starting row.
std::optional<std::size_t> next_in_cycle(const std::vector<MenuEntry>& rows, std::size_t start,
                                         std::size_t first_step, std::size_t end_step,
                                         std::string_view typed) {
    if (rows.empty()) return std::nullopt;
    const std::string wanted = to_upper(typed);
    for (std::size_t k = first_step; k < end_step; ++k) {
        const std::size_t i = (start + k) % rows.size();
        if (!is_piece_row(rows[i])) continue;
        if (to_upper(trim_white_space(rows[i].label)).starts_with(wanted)) return i;
    }
    return std::nullopt;
}

// Both ends are included, and a first above last gives 0.
std::uint64_t count_in_range(std::size_t first, std::size_t last,
                             const std::function<std::uint64_t(std::size_t)>& count) {
    std::uint64_t sum = 0;
    for (std::size_t i = first; i <= last; ++i) {
        sum += count(i);
        // Leaving before the increment keeps the loop finite when last is the largest size_t,
        // where i <= last would hold for every i.
        if (i == last) break;
    }
    return sum;
}

// Covers first up to but not including end, and asks for page texts one at a time, stopping at the
// first that differs from the blank page wording. That wording must equal what the callback
// returns for a blank page.
std::optional<std::size_t> first_non_blank_page(
    std::size_t first, std::size_t end, const std::function<std::string(std::size_t)>& text) {
    for (std::size_t i = first; i < end; ++i)
        if (text(i) != "A blank page") return i;
    return std::nullopt;
}

std::optional<std::size_t> lowest_rank(
    std::span<const std::pair<std::string, std::size_t>> ranked) {
    std::optional<std::size_t> best;
    // The strict comparison keeps the earlier item on a tie: ranks 4, 2, 2 give index 1. An empty
    // span gives no index.
    for (std::size_t i = 0; i < ranked.size(); ++i)
        if (!best || ranked[i].second < ranked[*best].second) best = i;
    return best;
}

std::optional<fs::path> next_closed_piece(const App& app, std::size_t from) {
    if (!app.menu) return std::nullopt;
    const auto& rows = app.menu->entries;
    for (std::size_t i = from; i < rows.size(); ++i) {
        // A row may carry an index beyond the list of paths; it is passed over so that the lookup
        // below stays in range.
        if (!is_piece_row(rows[i]) || rows[i].command.index >= app.list_paths.size()) continue;
        const fs::path piece = app.list_paths[rows[i].command.index];
        if (!is_open_elsewhere(piece)) return piece;
    }
    return std::nullopt;
}

std::pair<std::vector<Letter>, std::vector<Letter>> partition_letters(std::vector<Letter> letters) {
    std::pair<std::vector<Letter>, std::vector<Letter>> out;
    // Letters whose id starts with "post:" go to the first list and the rest to the second; each
    // list keeps the incoming order.
    for (Letter& letter : letters) {
        (letter.id.starts_with("post:") ? out.first : out.second).push_back(std::move(letter));
    }
    return out;
}

std::optional<fs::path> visible_folder_entry(const fs::directory_entry& entry) {
    std::error_code ec;
    // An error while asking counts as not being a folder, so an unreadable entry is left out and
    // nothing is thrown.
    if (!entry.is_directory(ec) || ec) return std::nullopt;
    const std::string name = entry.path().filename().native();
    if (name.starts_with('_') || name.starts_with('.')) return std::nullopt;
    // Matched anywhere in the name, unlike the leading underscore and dot above.
    if (name.find("com.apple") != std::string::npos) return std::nullopt;
    return entry.path();
}

std::optional<std::pair<fs::path, fs::file_time_type>> path_with_modified_time(
    const fs::path& path) {
    std::error_code ec;
    // The error_code form reports failure without throwing, so a file that vanished after being
    // listed gives an empty result.
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::pair{path, time};
}

void extend_rows_with_folder(std::vector<MenuEntry>& rows, std::vector<MenuEntry> folder_rows,
                             std::string_view folder_name) {
    rows.reserve(rows.size() + folder_rows.size());
    for (MenuEntry& row : folder_rows) {
        // Any detail the row already had is overwritten with the folder's name.
        row.detail = std::string(folder_name);
        rows.push_back(std::move(row));
    }
}

// ---- The quotation of the day and the releases ----

Quotation quote_of_the_day(std::int64_t seconds_since_1970) {
    // 86400 seconds make a day, so the quotation changes at midnight UTC. Day 13 (1123200 seconds)
    // gives 13 % 12 = 1, the second quotation. Times before 1970 count as day 0, which keeps the
    // index from going negative; the 12 must match the array's size.
    const std::int64_t days = seconds_since_1970 > 0 ? seconds_since_1970 / 86400 : 0;
    return quotations[static_cast<std::size_t>(days % 12)];
}

Quotation quote_of_the_day() {
    // Without a clock reading the first quotation is shown.
    return quote_of_the_day(unix_seconds_now().value_or(0));
}

// Returns releases newer than last and up to and including running, oldest first. From 1.2.0 to
// 1.4.0, a list of 1.4.0, 1.3.0, 1.2.0 gives 1.3.0, 1.4.0. If either bound can't be parsed the
// result is empty, and a release whose own version can't be parsed is skipped.
std::vector<ReleaseEntry> releases_between(std::string_view last, std::string_view running,
                                           const std::vector<ReleaseEntry>& releases) {
    const auto from = parse_semantic_version(last);
    const auto to = parse_semantic_version(running);
    if (!from || !to) return {};
    // The parsed version travels with its release so that sorting need not parse it again.
    std::vector<std::pair<SemanticVersion, ReleaseEntry>> kept;
    for (const ReleaseEntry& release : releases) {
        const auto v = parse_semantic_version(release.version);
        if (!v) continue;
        if (compare_versions(*v, *from) > 0 && compare_versions(*v, *to) <= 0)
            kept.emplace_back(*v, release);
    }
    // A stable sort leaves releases that compare equal in the order of the list.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return compare_versions(a.first, b.first) < 0;
    });
    std::vector<ReleaseEntry> out;
    out.reserve(kept.size());
    for (auto& [v, release] : kept) out.push_back(std::move(release));
    return out;
}

std::vector<ReleaseEntry> releases_between(std::string_view last, std::string_view running) {
    return releases_between(last, running, release_list());
}

}  // namespace qw
