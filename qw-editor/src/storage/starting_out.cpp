// Making a new piece's file and switching to it, and the letter row of "Start something new".
#include "qw/storage/starting_out.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "qw/analytics/events.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letters.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/paths.hpp"

namespace qw {

namespace fs = std::filesystem;

// The tests run in order and the first match wins, so the flags and ids checked above take
// precedence over those below. A letter has a tour only when there is a correspondent, an article
// has none, and every layout not caught earlier counts as a novel.
std::optional<TourKind> new_piece_tour_kind(const Preset& preset, bool correspondent) {
    if (preset.screenplay) return TourKind::Script;
    if (preset.id == "poetry") return TourKind::Poems;
    if (preset.id == "journal") return TourKind::Journal;
    if (preset.letter) return correspondent ? std::optional(TourKind::Letter) : std::nullopt;
    if (preset.article) return std::nullopt;
    return TourKind::Novel;
}

// The flag settles the label, the paper named in the help and the correspondent: entry 1 of
// CORRESPONDENTS when true, entry 0 when false. The preset's place travels in the command as its
// index.
MenuEntry letter_choice_entry(bool corrans_copy, bool tour_may_show, std::size_t preset_place) {
    std::string help = fmt::format(
        "A letter, set as one on {}: your address and the date, Dear…, what you have to say, and "
        "your name beneath the closing. See it as {} will (Ctrl+L), and post it from there. "
        "You'll be asked for its name.",
        corrans_copy ? "a sheet of A5 notepaper" : "a sheet of A4",
        CORRESPONDENTS[corrans_copy ? 1 : 0].name);
    if (tour_may_show)
        help +=
            " The first time, a few things to try sit in the corner as you write: do them in any "
            "order, or put them away.";
    return MenuEntry(corrans_copy ? "Love letter" : "Letter", "",
                     Command::with_index(Command::Tag::NewDocumentAs, preset_place))
        .with_help_and_extra("Start something new", std::move(help));
}

void App::new_piece_choices(std::vector<MenuEntry>& rows) const {
    const auto [may_write_letters, place] = new_letter_preset();
    if (may_write_letters)
        rows.push_back(letter_choice_entry(copy_is_corran(settings.author), tours_allowed(), place));
}

// A name already taken asks only for another name. The other messages name the folder and point to
// Settings, and an error with no case of its own, 0 included, gets the general wording.
std::string new_piece_failure(int error, std::string_view folder) {
    static constexpr std::string_view then = "Choose another in Settings, under Kept in.";
    switch (error) {
        case EEXIST:
            return "There's one with that name there already: another name";
        case EACCES:
        case EPERM:
        case EROFS:
            return fmt::format("Quenwick isn't allowed to write in “{}”. {}", folder, then);
        case ENOSPC:
        case EDQUOT:
            return fmt::format("There's no room left in “{}”. {}", folder, then);
        default:
            return fmt::format("It couldn't be made in “{}”. {}", folder, then);
    }
}

// Looks through all the lines, not just the header, and the first with the prefix wins. A trailing
// "\r" is dropped, so "% title: Fen\r\n" gives "Fen". A prefix with nothing after it gives an
// empty value, not nullopt. The result is a view into the text, which must outlive it.
std::optional<std::string_view> header_line_value(std::string_view text, std::string_view prefix) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(prefix)) return line.substr(prefix.size());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// The file is made before anything else changes. If that fails, the piece now open stays open and
// only the status and the screen differ; the switch to the new file is the last step.
void App::create_new_piece(const fs::path& file, std::string_view text) {
    int error = 0;
    if (!create_piece_file(file, text, &error)) {
        const std::string folder =
            file.has_parent_path() ? folder_name(file.parent_path()) : std::string();
        status = new_piece_failure(error, folder);
        // The prompt comes back with the piece's title, for another name.
        const std::optional<std::string_view> titled = header_line_value(text, "% title: ");
        const std::string title = titled ? std::string(*titled) : path_text(file.stem());
        screen = Screen::Field{Field::with_text(title), FieldKind::NewDocument, 0};
        return;
    }

    record_document_started(version.value_or("unknown"), "new");
    // The exchange empties chosen_folder as it reads it, so a choice counts for one piece only. As
    // this comes after the file was made, a failed try keeps the choice for the next name.
    if (std::optional<std::string> folder = std::exchange(chosen_folder, std::nullopt))
        remember_earlier_folder(settings, fs::path(*folder), saves_settings);

    // Text without a preset line is taken as "a4-manuscript". A name that matches no preset just
    // skips the tour step, and the piece still opens.
    const std::string_view preset_id =
        header_line_value(text, "% preset: ").value_or("a4-manuscript");
    if (const Preset* preset = Preset::by_name(preset_id)) {
        const std::optional<TourKind> kind =
            new_piece_tour_kind(*preset, new_letter_preset().first);
        const std::optional<std::string_view> name =
            kind ? tour_kind_name(*kind) : std::optional<std::string_view>();
        // The kind is added only if it is not in the list yet, so the setting gathers no
        // duplicates. The result of saving it is dropped, so a settings file that can't be written
        // does not stop the switch.
        if (name && tours_allowed() &&
            std::find(settings.tour_met.begin(), settings.tour_met.end(), *name) ==
                settings.tour_met.end()) {
            settings.tour_met.emplace_back(*name);
            (void)save_list_setting(saves_settings, "tour_met", settings.tour_met);
        }
    }
    save_before_switching(file);
}

}  // namespace qw
