// Enter in the one-line prompt: new pieces, the folders they and copies go to, the writer's
// name, copies of the open piece, pages, the commissioned length, the backup folder, the writing
// folder, bringing files in, renaming and notes for the makers.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "qw/analytics/feedback.hpp"
#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/card.hpp"
#include "qw/tools/paths.hpp"
#include "qw/tools/prompt.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

using K = FieldKind;

// The largest length a writer can be commissioned for, in words.
constexpr double kLongestCommission = 1'000'000.0;

// Shown in the status line when a new piece's name comes to nothing; prompt_enter opens a blank
// name field along with it.
constexpr std::string_view kNeedsName = "It needs a name  ·  Back (Esc)";

// Builds the field for a prompt that opens with text already in it. The cursor is a byte offset
// equal to the text's length, and it is read before the move because a moved-from string's size
// can't be relied on.
Field field_at_end(std::string text) {
    Field field;
    field.cursor = text.size();
    field.text = std::move(text);
    return field;
}

// Repeats until the ending is gone, so "draft.qw.qw" gives "draft" and ".qw" gives an empty view.
// The result points into the caller's text and must not outlive it.
std::string_view without_trailing_qw(std::string_view text) {
    while (text.ends_with(".qw")) text.remove_suffix(3);
    return text;
}

// Looks at the name itself and does not follow a link, so a link whose target is gone still counts
// as taken. Passing the error code keeps a failed lookup from throwing.
bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Each search resumes where the last removal happened, not at the start of the text, so a match
// formed by joining the two sides of a removal is left in place.
void erase_all(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// Writes a setting to disk when this App is allowed to. A failed write is ignored, so callers
// update their own copy in settings themselves and the session goes on with the new value.
void save_setting_if(const App& app, std::string_view key, std::string_view value) {
    if (app.saves_settings) (void)set_setting(key, value);
}

// Gives nothing both for a missing name and for one made of white space. The word is copied out
// because the split yields views into the name.
std::optional<std::string> first_word(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::vector<std::string_view> words = split_white_space(*name);
    if (words.empty()) return std::nullopt;
    return std::string(words.front());
}

std::string replace_first(std::string text, std::string_view from, std::string_view to) {
    if (const std::size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The home folder as typed folders read it: "~" and relative texts lie under it.
fs::path typed_writing_folder(std::string_view typed) {
    const std::optional<fs::path> home = home_dir();
    if (home && typed.starts_with('~')) {
        std::string_view rest = typed.substr(1);
        // Joining a path that starts with a slash would discard the home folder, so the separators
        // after "~" go first: with home at /home/me, "~/Drafts" becomes /home/me/Drafts, and "~"
        // or "~/" is the home folder itself.
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
            rest.remove_prefix(1);
        return rest.empty() ? *home : *home / fs::path(rest);
    }
    const fs::path as_typed{std::string(typed)};
    // When no home folder is known, both "~" and relative texts fall through and are used exactly
    // as typed.
    if (home && as_typed.is_relative()) return *home / as_typed;
    return as_typed;
}

}  // namespace

// Tells your_name_entered whether the title page should follow a change of name. The same name
// again gives false, so an unchanged answer doesn't mark the piece as modified. A piece with no
// author entry gives false too.
bool piece_author_is_old_name(std::string_view name, const Metadata& metadata,
                              std::string_view old_name) {
    if (name == old_name) return false;
    const auto it = metadata.find("author");
    return it != metadata.end() && it->second == old_name;
}

// Reads lengths such as "1,500 words" (1500) or "2.5K" (2500). Gives nothing for text that isn't a
// number, for negative results and for those above kLongestCommission; zero is valid, and
// length_entered takes it as removing the length.
std::optional<std::uint64_t> parse_commissioned_length(std::string_view typed) {
    std::string text = to_lower(trim_white_space(typed));
    std::erase(text, ' ');
    std::erase(text, ',');
    // The plural has to go before the singular: taking "word" out of "500words" first would leave
    // "500s", which fails as a number. Spaces went earlier, so "5 k words" is "5k" by the time the
    // suffix is tested.
    erase_all(text, "words");
    erase_all(text, "word");
    double scale = 1.0;
    if (text.ends_with('k')) {
        text.pop_back();
        scale = 1000.0;
    }
    std::string_view number = text;
    // std::from_chars does not accept a leading plus sign, so it is taken off here.
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [stop, error] =
        std::from_chars(number.data(), end, value, std::chars_format::general);
    // The whole text must be used up: "12abc" stops at the "a" and is refused.
    if (error != std::errc() || stop != end) return std::nullopt;
    // Rounding comes after scaling, so "1.2345k" gives 1235 and not 1000. The general format also
    // reads "inf" and "nan", which the finite test below turns away before the cast to an integer.
    const double rounded = std::round(value * scale);
    if (!std::isfinite(rounded) || rounded < 0.0 || rounded > kLongestCommission)
        return std::nullopt;
    return static_cast<std::uint64_t>(rounded);
}

// Acts on a finished answer by handing it to the handler for its kind. prompt_key has already put
// the earlier screen back before calling, so a branch that wants to ask again must set the Field
// screen itself. The order of the tests matters: the kinds that treat an empty answer specially
// are dealt with before the general rule that an empty answer does nothing.
void App::prompt_enter(FieldKind kind, std::uint8_t line, std::string_view answer) {
    const std::string_view trimmed = trim_white_space(answer);
    // 1.
    if (kind == K::NewDocument && trim_white_space(without_trailing_qw(trimmed)).empty()) {
        // An answer such as "  " or ".qw" holds no name once the ending and spaces are gone, so
        // the prompt opens again.
        screen = Screen::Field{Field{}, K::NewDocument, 0};
        status = std::string(kNeedsName);
        return;
    }
    // 2.
    if (kind == K::PiecePlace && trimmed.empty()) {
        // No place typed means going back to the prompt that asked for one. folder_purpose says
        // which kind that was and prompt_reply holds what had been typed there. Moving out of an
        // optional leaves it engaged, hence the reset.
        std::string kept = std::move(prompt_reply).value_or("");
        prompt_reply.reset();
        screen = Screen::Field{field_at_end(std::move(kept)), folder_purpose, 0};
        return;
    }
    // 3.
    if (kind == K::Rename) {
        // Comes ahead of the empty test, so rename_piece receives empty answers as well, and the
        // text untrimmed.
        rename_piece(answer);
        return;
    }
    // 4.
    const bool goes_on_empty = kind == K::ReplaceWith || kind == K::MetaTitle ||
                               kind == K::MetaAuthor || kind == K::MetaContact ||
                               kind == K::MetaDraft || kind == K::NewAuthor || kind == K::YourName;
    // This looks at the untrimmed answer, so spaces alone pass it and each handler must cope with
    // them. The exempted kinds have a use for an empty answer: for NewAuthor it creates the piece
    // without an author line.
    if (answer.empty() && !goes_on_empty) return;
    // 5.
    switch (kind) {
        case K::Find:
        case K::ReplaceFind:
        case K::ReplaceWith:
            find_prompt_enter(kind, answer);
            break;
        case K::NewDocument:
            new_piece_named(answer);
            break;
        case K::NewAuthor:
            new_piece_author(answer);
            break;
        case K::YourName:
            your_name_entered(answer);
            break;
        case K::PiecePlace:
            piece_place_entered(answer);
            break;
        case K::SaveCopy:
            save_copy_named(answer);
            break;
        case K::GotoPage: {
            std::string_view digits = trimmed;
            std::optional<std::uint64_t> page = parse_unsigned(digits);
            // Anything that doesn't parse as a number goes to page 1; go_to_page deals with zero
            // and with numbers past the end.
            go_to_page(page.value_or(1));
            break;
        }
        case K::Length:
            length_entered(answer);
            break;
        case K::CloudFolder:
            backup_folder_entered(answer);
            break;
        case K::WritingFolder:
            use_writing_folder(typed_writing_folder(trimmed));
            // A waiting reply means the folder was asked for in the middle of naming a new piece,
            // so the name prompt returns with its text intact.
            if (prompt_reply) {
                screen = Screen::Field{field_at_end(std::move(*prompt_reply)), K::NewDocument, 0};
                prompt_reply.reset();
            }
            break;
        case K::BringIn:
            bring_in_entered(answer);
            break;
        case K::Feedback:
            queue_feedback_note(answer);
            break;
        default:
            // The title page's fields never come here: their card takes every key.
            (void)line;
            break;
    }
}

// First half of making a piece: settles title, file and preset, and refuses before anything is
// written. A letter is created at once; other presets wait in pending_new_piece until
// new_piece_author has a name, whether from settings, from an earlier refusal to give one, or from
// a further prompt.
void App::new_piece_named(std::string_view text) {
    // 1.
    const std::string title(without_trailing_qw(trim_white_space(text)));
    // A refusal reopens the prompt with the text as typed, so the writer can correct it instead of
    // starting over.
    const auto refuse = [&](std::string message) {
        screen = Screen::Field{field_at_end(std::string(text)), K::NewDocument, 0};
        status = std::move(message);
    };
    // 2 and 3.
    const std::string stem = file_stem_for_title(text);
    // A folder picked for this piece wins over the one the open piece would give.
    const fs::path folder = chosen_folder ? fs::path(*chosen_folder) : folder_of_piece();
    // 4.
    if (std::optional<std::string> message = folder_check_message(
            folder, naming_word(*this), "Choose another in Settings, under Kept in.")) {
        refuse(std::move(*message));
        return;
    }
    // 5.
    const fs::path file = folder / (stem + ".qw");
    if (exists_at(file)) {
        refuse(
            fmt::format("{} already exists: another name  ·  Open it from the list (Esc)", stem));
        return;
    }
    // 6.
    std::string preset_id;
    // The index is checked against the list, so a stale choice falls through to the defaults:
    // a4-manuscript from the home screen, otherwise the preset of the open piece.
    if (new_piece_preset && *new_piece_preset < new_piece_presets.size())
        preset_id = new_piece_presets[*new_piece_preset];
    else if (is_home)
        preset_id = "a4-manuscript";
    else
        preset_id = preset().id;
    // From here on the local variable hides the member function of the same name called just
    // above. It is null when the id names no preset, and the piece then takes the ordinary path.
    const Preset* preset = Preset::by_name(preset_id);
    // 7.
    if (preset != nullptr && preset->letter) {
        // Letters get neither title nor author in their header, so the author prompt is skipped.
        create_new_piece(file, fmt::format("% preset: {}\n", preset_id));
        return;
    }
    // 8.
    pending_new_piece = PendingNewPiece{file, preset_id, title};
    // pending_new_piece must be filled before any of these branches, because new_piece_author
    // returns at once without it.
    if (settings.author && !settings.author->empty()) {
        // prompt_enter takes a view and new_piece_author assigns settings.author, so a copy is
        // passed on to keep the answer independent of the setting.
        const std::string name = *settings.author;
        prompt_enter(K::NewAuthor, 0, name);
    } else if (settings.name_asked) {
        // The writer was asked before and gave no name; the empty answer gets through because
        // NewAuthor is among the kinds that go on empty.
        prompt_enter(K::NewAuthor, 0, "");
    } else {
        screen = Screen::Field{Field{}, K::NewAuthor, 0};
    }
}

// Second half of making a piece: builds the text header and creates the file. An empty name is a
// valid answer and leaves the author line out.
void App::new_piece_author(std::string_view text) {
    // 1.
    if (!pending_new_piece) return;
    // Taken out and cleared at the start, so a second answer can't create the same piece again.
    const PendingNewPiece piece = std::move(*pending_new_piece);
    pending_new_piece.reset();
    const std::string name(trim_white_space(text));
    const Preset* preset = Preset::by_name(piece.preset_id);
    // 2.
    std::string header = fmt::format("% preset: {}\n% title: {}\n", piece.preset_id, piece.title);
    // 3.
    const bool ornaments =
        preset != nullptr && (preset->two_sided || preset->id == "journal") && !preset->letter;
    // Two-sided presets and the journal carry the writer's chosen ornament; letters and unknown
    // presets don't, nor does a setting that is empty or "none".
    if (ornaments && !settings.flourish.empty() && settings.flourish != "none")
        header += fmt::format("% chapter_ornament: {}\n", settings.flourish);
    if (name.empty()) {
        // 4. Asked once: not again.
        if (!settings.name_asked) {
            settings.name_asked = true;
            save_setting_if(*this, "name_asked", "on");
        }
    } else {
        // 5.
        header += fmt::format("% author: {}\n", name);
        // Compared before the assignment below. With no author set the comparison counts as
        // different, so a first name is recorded too, while repeating the stored name is not.
        const bool changed = settings.author != name;
        settings.author = name;
        save_setting_if(*this, "author", name);
        if (changed) record_named(version.value_or("unknown"));
    }
    // 6 and 7.
    if (preset != nullptr && preset->article)
        header += fmt::format("% cursor: 1:0\n{{Headline}}{}\n{{Standfirst}}\n{{Byline}}{}\n\n",
                              piece.title, name);
    else if (piece.preset_id == "poetry")
        header += "% cursor: 0:0\n{Chapter}\n";
    // 8.
    create_new_piece(piece.path, header);
}

// Stores the writer's name, carries it to the open piece's title page where that fits, then
// returns to wherever the question came from. An empty answer is accepted: it clears the author
// and still counts as having been asked.
void App::your_name_entered(std::string_view text) {
    const std::string name(trim_white_space(text));
    // Copied before settings.author changes, since the title page test needs the name as it was.
    const std::optional<std::string> old_name = settings.author;
    // 1 and 2.
    if (saves_settings) {
        (void)set_setting("author", name);
        (void)set_setting("name_asked", "on");
        record_named(version.value_or("unknown"));
    }
    settings.name_asked = true;
    if (name.empty())
        settings.author.reset();
    else
        settings.author = name;
    // 3. The title page follows the new name when it carried the old one; a piece this program
    // may not change is left as it is.
    bool piece_changed = false;
    if (!name.empty() && old_name && !newer_format && !unreadable &&
        piece_author_is_old_name(name, doc.metadata, *old_name)) {
        doc.metadata["author"] = name;
        always_modified = true;
        mark_modified();
        after_edit();
        piece_changed = true;
    }
    // 4.
    if (name_from_settings) {
        // Asked from the settings, so control returns to that menu without a greeting; the status
        // changes when the title page did.
        name_from_settings = false;
        (void)open_more_menu();
        if (piece_changed) status = fmt::format("{} on this piece's title page too", name);
        return;
    }
    // 5.
    screen = menu ? Screen(Screen::Menu{}) : Screen(Screen::Writing{});
    // "Ada Lovelace" is greeted as "Hello, Ada"; with the author cleared there is no word and the
    // status stays as it was.
    if (const std::optional<std::string> word = first_word(settings.author))
        status = fmt::format("Hello, {}", *word);
}

// Checks a typed folder and keeps it in chosen_folder, where new_piece_named and save_copy_named
// look first. When the folder is refused, prompt_reply is left alone, so the text of the earlier
// prompt survives another try.
void App::piece_place_entered(std::string_view text) {
    // 1 and 2.
    const fs::path folder = resolve_typed_folder(trim_white_space(text));
    if (std::optional<std::string> message =
            folder_check_message(folder, naming_word(*this), "Type another place, or Back (Esc)")) {
        screen = Screen::Field{field_at_end(std::string(text)), K::PiecePlace, 0};
        status = std::move(*message);
        return;
    }
    // 3.
    chosen_folder = path_text(folder);
    std::string kept = std::move(prompt_reply).value_or("");
    prompt_reply.reset();
    kept_text_was_selected = false;
    screen = Screen::Field{field_at_end(std::move(kept)), folder_purpose, 0};
}

// Writes the open piece to a new file. Normally the writer stays in the original, but if autosave
// has failed with changes outstanding, the App moves over to the copy and treats it as the open
// piece. Refusals reopen the prompt and keep chosen_folder, so the next try goes to the same
// place.
void App::save_copy_named(std::string_view text) {
    const auto refuse = [&](std::string message) {
        screen = Screen::Field{field_at_end(std::string(text)), K::SaveCopy, 0};
        status = std::move(message);
    };
    // 1.
    const std::string stem = file_stem_for_title(text);
    std::string_view name_view = trim_white_space(text);
    if (name_view.ends_with(".qw")) name_view.remove_suffix(3);
    const std::string name(trim_white_space(name_view));
    std::string_view title_view = name;
    // The date belongs to the copy's name, not to its title: a name ending in a comma and today's
    // date gives a title without them, while name and stem keep them.
    if (const std::string dated = ", " + todays_date_text(); title_view.ends_with(dated))
        title_view.remove_suffix(dated.size());
    const std::string title(trim_white_space(title_view));
    // 2.
    const bool unsaveable = autosave_failed_at.has_value() && modified;
    // 3.
    fs::path folder;
    if (chosen_folder) {
        folder = fs::path(*chosen_folder);
        if (std::optional<std::string> message =
                folder_check_message(folder, "copy", "Somewhere else (⇥)")) {
            refuse(std::move(*message));
            return;
        }
    } else {
        folder = piece_folder_made();
        // An unwritable folder may be the very reason the piece can't be saved, so other writing
        // folders are tried. If none can be written, the first folder stands and the write below
        // reports the failure.
        if (unsaveable && !folder_is_writable(folder)) {
            const std::optional<fs::path> data = data_dir();
            const std::optional<fs::path> second =
                data ? std::optional<fs::path>(writing_folder_in(*data)) : std::nullopt;
            folder = first_writable_folder(writing_dir(), second).value_or(folder);
        }
    }
    // 4.
    const fs::path file = folder / (stem + ".qw");
    // 5.
    std::string note;
    std::vector<char32_t> odd = forbidden_characters_in(name);
    // std::unique drops neighbours that are equal, so repeats must be sorted together first: a, b,
    // a becomes a, a, b and then a, b, and the message names each character once.
    std::sort(odd.begin(), odd.end());
    odd.erase(std::unique(odd.begin(), odd.end()), odd.end());
    if (!odd.empty()) {
        std::string listed;
        for (std::size_t i = 0; i < odd.size(); ++i) {
            if (i > 0) listed += " or ";
            listed += "“";
            append_utf8(listed, odd[i]);
            listed += "”";
        }
        // Begins with a semicolon because it is set straight after the folder's name in the status
        // texts below; it stays empty when the name needed no change.
        note = fmt::format("; a file's name can't hold {}, so its file is “{}”", listed, stem);
    }
    // 6.
    const std::string taken =
        fmt::format("There's already a piece called “{}” in {}: another name, please", name,
                    folder_name(folder));
    if (exists_at(file)) {
        refuse(taken);
        return;
    }
    // 7.
    Document copy = doc;
    // The cursor, title and format go into the duplicate, so the open piece is unchanged if the
    // write fails.
    copy.metadata["cursor"] = fmt::format("{}:{}", cursor.paragraph, cursor.offset);
    const bool titled = !preset().letter && !title.empty();
    if (titled) copy.metadata["title"] = title;
    if (newer_format) copy.metadata["format"] = "2";
    // Kept in a variable because the same bytes become saved_text when the writer moves over to
    // the copy.
    const std::string bytes = copy.to_text();
    // Never over a file that appeared at the name since the check above.
    const std::expected<void, AtomicWriteError> written =
        write_atomically(file, bytes, IfNameTaken::Refuse);
    if (!written && written.error().name_taken) {
        refuse(taken);
        return;
    }
    // 8.
    if (written && chosen_folder) {
        bool suggested = false;
        if (const std::optional<fs::path> home = home_dir(); home && paths_equal(*home, folder))
            suggested = true;
        // A picked folder that is neither the home folder nor one of the suggestions becomes the
        // writing folder from now on; picking a suggested place applies to this copy alone.
        for (const fs::path& volume : folder_suggestions())
            if (paths_equal(volume, folder)) suggested = true;
        if (!suggested) change_writing_folder(settings, folder, saves_settings);
    }
    // Cleared whether or not the write worked, and after its last use above, so the choice doesn't
    // carry over to a later piece.
    chosen_folder.reset();
    // 10.
    if (!written) {
        status = replace_first(save_error_message(written.error().text, file), "Couldn't save",
                               "Couldn't keep a copy");
        return;
    }
    const std::string where = folder_display_name(folder);
    // 9. The piece that can't be saved carries on in its copy, with its one-window lock.
    if (unsaveable) {
        if (titled) {
            doc.metadata["title"] = title;
            after_edit();
        }
        // The old path and identity are noted before path changes, because the scrapbook needs
        // both to carry its entries from the old piece to the new one.
        const std::optional<fs::path> old_path = path;
        const auto before = piece_name_and_path();
        path = file;
        if (piece_lock) {
            // The move is tried on a duplicate of the lock, and the result is stored when it
            // succeeds; otherwise piece_lock keeps its earlier value.
            PieceLock lock = *piece_lock;
            if (move_piece_lock(lock, file))
                static_cast<std::optional<PieceLock>&>(piece_lock) = lock;
        }
        if (old_path) scrapbook.piece_renamed(before, piece_name_and_path());
        read_only_file = false;
        unreadable = false;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) saved_at = static_cast<std::int64_t>(st.st_mtime);
        // From here the App's saved state is matched to the file just written: same text, no
        // outstanding changes, and the present undo depth as the saved point.
        saved_text = bytes;
        autosave_failed_at.reset();
        always_modified = false;
        modified = false;
        modified_since.reset();
        saved_depth = undo_stack.size();
        status = fmt::format(
            "Kept as {}, in {}{}. You carry on writing in it, as the other couldn't be saved", name,
            where, note);
        return;
    }
    // 11.
    if (newer_format)
        status =
            fmt::format("Saved a copy as {}, in {}{}  ·  Carry on in it from Your writing (Ctrl+O)",
                        name, where, note);
    else
        status = fmt::format("Saved a copy as {}, in {}{}. You carry on writing in this one", name,
                             where, note);
}

// Sets or removes the length the piece counts towards. Text that can't be read is reported before
// the read-only test, and the old length stays.
void App::length_entered(std::string_view text) {
    const std::string trimmed(trim_white_space(text));
    const std::optional<std::uint64_t> length = parse_commissioned_length(text);
    if (!length) {
        status = fmt::format("“{}” isn't a number of words, so the length is as it was", trimmed);
        return;
    }
    // The length is saved with the piece, so a piece this program may not save keeps its own.
    if (refuse_read_only(*this)) return;
    // Zero removes the entry instead of storing it; "0.4" counts as zero as well, since it rounds
    // down.
    if (*length > 0) {
        doc.metadata["length"] = std::to_string(*length);
        status = fmt::format(
            "Counting towards {} words (the piece itself, not the headline, standfirst or byline)",
            format_count(*length));
    } else {
        doc.metadata.erase("length");
        status = "No length set: the status line counts the words";
    }
    always_modified = true;
    mark_modified();
}

void App::backup_folder_entered(std::string_view text) {
    std::string_view folder = trim_white_space(text);
    while (folder.ends_with('/')) folder.remove_suffix(1);
    if (!cloud_remote) return;
    // The two parts are joined with nothing between them, so the remote must bring its own
    // separator: "remote:" and "Writing//" give "remote:Writing".
    const std::string target = *cloud_remote + std::string(folder);
    cloud_remote.reset();
    // The target is quoted because the writer's text becomes part of a shell command. {file} stays
    // literally in the stored command, as this is plain joining and not a format call.
    const std::string command = "rclone copy {file} " + quote_for_shell(target);
    save_setting_if(*this, "sync", command);
    settings.sync = command;
    status =
        fmt::format("Backing up to {} after you save  ·  Send the first copy now (Ctrl+S)", target);
}

void App::bring_in_entered(std::string_view text) {
    // Catches "~someone/piece" when no such user is found, before the text is expanded into a
    // path.
    if (std::optional<TypedHome> start = typed_home_start(trim_white_space(text));
        start && !start->home && !start->user.empty()) {
        status = fmt::format("Couldn't find {}: there is no user {}", trim_white_space(text),
                             start->user);
        return;
    }
    const auto [file, looked_in] = expand_home(text, writing_dir());
    // Tested before the file is brought in, so the message below depends on what was there when
    // Enter was pressed.
    const bool existed = exists_at(file);
    if (std::optional<fs::path> next = bring_in_file(file)) switch_to = path_text(*next);
    if (!existed && !looked_in.empty()) {
        std::string folders;
        for (std::size_t i = 0; i < looked_in.size(); ++i) {
            if (i > 0) folders += " or ";
            folders += folder_display_name(looked_in[i]);
        }
        // Set after bring_in_file has run, so this text replaces any status it left, and the
        // prompt returns with the name ready to be finished.
        status = fmt::format("Couldn't find “{}” in {}. Finish a name (⇥)", trim_white_space(text),
                             folders);
        screen = Screen::Field{field_at_end(std::string(text)), K::BringIn, 0};
    }
}

// Pages count from 1: zero is read as 1 and numbers past the end go to the last page. The cursor
// lands at the start of the first line placed on that page.
void App::go_to_page(std::uint64_t n) {
    const std::size_t count = layout && layout->pages ? layout->pages->size() : 0;
    if (count == 0) {
        // Nothing laid out to go to: the start of the piece.
        if (doc.paragraphs.empty())
            cursor = Position{0, 0};
        else
            set_cursor(0, 0);
        return;
    }
    // The smaller number is picked in 64 bits before narrowing, so a huge answer can't wrap round
    // to a low page.
    const std::size_t page =
        n == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(n, count));
    const PageList& pages = *layout->pages;
    const PlacedLine* first = nullptr;
    // A page without lines has nowhere to put the cursor, so the search runs on to the next page
    // that has some; if there is none, the cursor stays.
    for (std::size_t i = page - 1; i < count && first == nullptr; ++i)
        if (!pages[i].lines.empty()) first = &pages[i].lines.front();
    if (first != nullptr && first->paragraph < layout->paragraphs.size() &&
        first->paragraph < doc.paragraphs.size()) {
        const SharedParagraph& laid = layout->paragraphs[first->paragraph];
        std::size_t offset = 0;
        if (laid && first->line < laid->lines.size()) offset = laid->lines[first->line].start;
        // The layout can be older than the text, so the line's start is held within the
        // paragraph's present length, just as the paragraph index is checked against both lists
        // above.
        offset = std::min(offset, paragraph_len(first->paragraph));
        anchor.reset();
        set_cursor(first->paragraph, offset);
    }
    // Asking for page 900 of a 312-page book goes to page 312 and says so.
    if (n > count) {
        const std::string_view what = preset().screenplay ? "script"
                                      : preset().article  ? "piece"
                                                          : "book";
        status = fmt::format("The {} has {} {}; this is the last", what, format_count(count),
                             count == 1 ? "page" : "pages");
    }
}

}  // namespace qw
