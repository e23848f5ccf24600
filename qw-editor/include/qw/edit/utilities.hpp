#pragma once
// Small helpers the editor's modules share: texts for the writer, the desktop switch and the
// texts it changes, list searches of the key handler and the command runner, the quotation of
// the day, the releases for What's new, and the crash hook's installation.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/document.hpp"
#include "qw/letters/letters.hpp"
#include "qw/preset.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/view/releases.hpp"

namespace qw {

struct KindHelp;

struct App;

// ---- Texts and conversions ----

// The error's text without an operating system's " (os error N)" tail.
std::string error_text(std::string_view error);
// The OS string as text (ill-formed bytes become U+FFFD), else the default.
std::string os_str_to_string(std::optional<std::string_view> os, std::string_view fallback);
// The OS string as text, else the folder as the writer is shown it.
std::string string_from_os_or(std::optional<std::string_view> os,
                              const std::filesystem::path& folder);
// Every occurrence of the pattern replaced, left to right, without overlaps (the pattern is not
// empty; an empty replacement removes it).
std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement);
// With the desktop switch on, a help text without its terminal and Android asides.
std::string desktop_text(std::string_view text);
// The shortcut list's (key label, description) pairs as shown: "Ctrl+Enter" is "Alt+N" outside
// the desktop.
std::vector<std::pair<std::string, std::string>> shortcut_labels(
    std::span<const std::pair<std::string_view, std::string_view>> shortcuts);
// Whether the list holds the name of the kind.
bool names_contain_kind(const std::vector<std::string>& names, ParagraphKind kind);

// The help of the kind of piece a preset writes: script, article, journal, poems, letter or
// novel.
const KindHelp& piece_kind_help(const Preset& preset);

// ---- Settings and start-up ----

// Set once by the windowed program at start-up; help and labels then use their desktop wording.
void set_desktop_mode(bool on);
bool desktop_mode();
// The "updates" setting, "on" when it is empty.
std::string read_setting_or_on();
// Installs the crash hook for the running version; it writes the crash log, then hands on to
// the hook it replaced.
void install_crash_hook(std::string_view version);
// The first of the two folders that can be made and written in; none when neither.
std::optional<std::filesystem::path> first_writable_folder(
    const std::optional<std::filesystem::path>& first,
    const std::optional<std::filesystem::path>& second);

// ---- Lists and searches ----

std::optional<std::size_t> position_of_menu_command(const std::vector<MenuEntry>& entries);
std::optional<std::size_t> position_of_menu_command_in_list(const std::vector<MenuEntry>& entries);
std::optional<std::size_t> position_of_name(const std::vector<std::string>& names,
                                            std::string_view name);
std::optional<std::size_t> position_of_key(
    const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key);
// The index of the text size ("smallest" … "largest") among the names.
std::optional<std::size_t> position_of_text_size(std::string_view text_size,
                                                 const std::vector<std::string>& names);
// Type-to-find in a menu: for k from `first_step` to `last_step` (inclusive), the entry at
// (start + k) modulo the count that is no separator and whose label begins with `typed`; both
// compared in full Unicode upper case.
std::optional<std::size_t> find_in_range(const std::vector<MenuEntry>& entries, std::size_t start,
                                         std::size_t first_step, std::size_t last_step,
                                         std::string_view typed);
// Type-to-find in Your writing: for k in [first_step, end_step), the piece row at
// (start + k) modulo the count whose label begins with `typed`, both in full upper case.
std::optional<std::size_t> next_in_cycle(const std::vector<MenuEntry>& rows, std::size_t start,
                                         std::size_t first_step, std::size_t end_step,
                                         std::string_view typed);
// The sum of `count` over the indexes from `first` to `last` (inclusive).
std::uint64_t count_in_range(std::size_t first, std::size_t last,
                             const std::function<std::uint64_t(std::size_t)>& count);
// Among [first, end), the first page whose print-preview text is not "A blank page".
std::optional<std::size_t> first_non_blank_page(
    std::size_t first, std::size_t end, const std::function<std::string(std::size_t)>& text);
// Of (text, rank) pairs, the one with the smallest rank, the first of equal ranks.
std::optional<std::size_t> lowest_rank(std::span<const std::pair<std::string, std::size_t>> ranked);
// From row `from` on, the next piece row of the open menu whose piece is open in no other
// window: its path.
std::optional<std::filesystem::path> next_closed_piece(const App& app, std::size_t from);
// The letters from the letters server (ids beginning "post:"), and the rest; orders kept.
std::pair<std::vector<Letter>, std::vector<Letter>> partition_letters(std::vector<Letter> letters);
// A folder listing's entry as a volume to offer: a folder not named "_…" or ".…" and not a
// "com.apple" one.
std::optional<std::filesystem::path> visible_folder_entry(
    const std::filesystem::directory_entry& entry);
std::optional<std::pair<std::filesystem::path, std::filesystem::file_time_type>>
path_with_modified_time(const std::filesystem::path& path);
// Appends one folder's rows to the Your writing list, each carrying the folder's name.
void extend_rows_with_folder(std::vector<MenuEntry>& rows, std::vector<MenuEntry> folder_rows,
                             std::string_view folder_name);

// ---- Style flags: the toggles are handed one of these ----

template <class Style>
bool& bold_flag(Style& style) {
    return style.bold;
}
template <class Style>
bool& italic_flag(Style& style) {
    return style.italic;
}
template <class Style>
bool& underline_flag(Style& style) {
    return style.underline;
}

// ---- The quotation of the day and the releases ----

struct Quotation {
    std::string_view text;
    std::string_view attribution;
};
// The same quotation all day, the next one the next day, round the twelve.
Quotation quote_of_the_day(std::int64_t seconds_since_1970);
Quotation quote_of_the_day();

// The releases newer than `last` and not newer than `running`, oldest first; none when either
// is not a version.
std::vector<ReleaseEntry> releases_between(std::string_view last, std::string_view running,
                                           const std::vector<ReleaseEntry>& releases);
std::vector<ReleaseEntry> releases_between(std::string_view last, std::string_view running);

}  // namespace qw
