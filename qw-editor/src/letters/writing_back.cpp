// Writing back: the letter a piece answers, shown beside the writing and opened full size.
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/commands/command.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/letters/answered_letter.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letter_line.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/pending_reply.hpp"
#include "qw/letters/records.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/text_format.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// Picks the letter a piece answers, shows it beside the writing or over the whole window, and
// starts a reply from a letter being read. Both views get their letter from answered_source: the
// one attached to the piece comes first, otherwise one looked up by name and cached in
// answered_lookup. They share answered_page and answered_view.shown_id, so a letter hidden at full
// size comes back beside the writing at the same page, while a different letter starts at its
// first. Replying attaches the letter to the open piece, or keeps it as a pending reply for the
// file that is opened next.
constexpr std::string_view kReplying = "replying";

// The letter being answered without a copy of it: its id and document, the cached lookup
// refreshed when the salutation name or the letters' records changed.
struct AnsweredSource {
    // Both fields only borrow, from kReplying or from the App, and hold until answered_letter or
    // answered_lookup is replaced. What must last longer is copied, as letter_being_answered does.
    std::string_view id;
    const Document* doc;
};

std::optional<AnsweredSource> answered_source(const App& app) {
    if (!flag_enabled("writing-back") || !app.preset().letter ||
        !copy_is_correspondent(app.settings.author) || app.is_home)
        return std::nullopt;
    // The attached letter has one fixed id, whichever letter it is; those found by name get
    // "post:" and their own id, so the two kinds never share one.
    if (app.answered_letter) return AnsweredSource{kReplying, &*app.answered_letter};
    std::optional<std::string> name = app.salutation_name();
    const std::uint64_t stamp = letters_state_stamp();
    std::optional<App::AnsweredLookup>& lookup = app.answered_lookup;
    // A search that found nothing is cached too, with an empty answer, so the received letters
    // aren't read again on each call until the name or the stamp changes.
    if (!lookup || lookup->name != name || lookup->stamp != stamp) {
        std::vector<std::string> names;
        if (name) names.push_back(*name);
        // The other correspondent's name follows the salutation's, and is the only one searched
        // for when the salutation names nobody.
        names.push_back(other_correspondent_name(app.settings.author));
        std::optional<Letter> answer;
        const std::vector<ReceivedLetter> received = read_received_letters();
        if (std::optional<ReceivedLetter> found =
                answered_letter_by_name(received, seen_letters_text(), names))
            answer = Letter{"post:" + found->id, received_letter_signed(*found)};
        lookup = App::AnsweredLookup{std::move(name), stamp, std::move(answer)};
    }
    if (!lookup->answer) return std::nullopt;
    return AnsweredSource{lookup->answer->id, &lookup->answer->doc};
}

// Notes the id shown; another letter than the one last shown starts again at its first page.
void note_answered_shown(App& app, std::string_view id) {
    if (app.answered_view.shown_id == id) return;
    app.answered_page = 0;
    app.answered_view.shown_id = std::string(id);
}

// The letter shows its Page screen at the page it was hidden on, or its last when shorter.
void show_answered_page(App& app, App& letter) {
    // The kept page can lie past the end: with page index 4 kept and a letter of 3 pages, last is
    // 2 and the letter opens at 2.
    const std::size_t last = App::page_position(&letter).second - 1;
    letter.screen = Screen::Page{std::min(app.answered_page, last)};
}

struct Candidate {
    // The modification time is kept in two parts, so that files written within the same second
    // still sort by their nanoseconds.
    fs::path path;
    std::int64_t seconds;
    long nanos;
};

// The newest unposted letter to `name` in the letter folders, other than the open piece and
// those open in another window; folders and files that can't be read are passed over.
std::optional<fs::path> newest_unposted_letter(const App& app, std::string_view name) {
    std::vector<Candidate> candidates;
    for (const fs::path& folder : letter_folders(app)) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // An error on opening the folder or on a step ends the walk of this folder only; what it
        // has given so far stays in the running.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& file = it->path();
            std::error_code kind_ec;
            // The checks on name and kind come first, because each file that passes them all is
            // read and parsed in full.
            if (file.extension() != ".qw" || !it->is_regular_file(kind_ec)) continue;
            if (app.path && paths_equal(file, *app.path)) continue;
            if (is_open_elsewhere(file)) continue;
            const std::expected<std::string, std::string> text = read_text_file(file);
            if (!text || !unposted_letter_to(Document::parse(*text), name)) continue;
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) continue;
            candidates.push_back({file, st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
        }
    }
    if (candidates.empty()) return std::nullopt;
    // The times are swapped between the two sides and the paths are not, so the smallest element
    // is the newest file, and of equal times the one whose path sorts first. With a at 200 s and b
    // at 100 s, 100 < 200 puts a first.
    const auto first = std::ranges::min_element(candidates, [](const Candidate& a,
                                                               const Candidate& b) {
        return std::tie(b.seconds, b.nanos, a.path) < std::tie(a.seconds, a.nanos, b.path);
    });
    return first->path;
}

}  // namespace

// Creates the piece's own folder when it isn't there yet; a failure is ignored, and the folder is
// listed all the same.
std::vector<fs::path> letter_folders(const App& app) {
    std::vector<fs::path> folders;
    const fs::path own = app.folder_of_piece();
    std::error_code ec;
    fs::create_directories(own, ec);
    folders.push_back(own);
    folders.push_back(app.writing_dir());
    folders.insert(folders.end(), app.settings.earlier.begin(), app.settings.earlier.end());
    std::vector<fs::path> kept;
    // Only a folder equal to the one kept just before it is dropped: A, A, B becomes A, B, but A,
    // B, A stays whole. The search for the newest letter can bear that, as meeting a file twice
    // doesn't change which is newest.
    for (fs::path& folder : folders)
        if (kept.empty() || !paths_equal(kept.back(), folder)) kept.push_back(std::move(folder));
    return kept;
}

std::optional<Letter> App::letter_being_answered() const {
    const std::optional<AnsweredSource> source = answered_source(*this);
    if (!source) return std::nullopt;
    return Letter{std::string(source->id), *source->doc};
}

// Null means there is nothing to show beside the writing. The App returned belongs to
// answered_view and is replaced once another id is answered, so it isn't to be held between calls.
App* App::answered_letter_view() {
    if (!screen.is<Screen::Writing>() || letter_app || !lock_state.is_open() || is_home)
        return nullptr;
    const std::optional<AnsweredSource> source = answered_source(*this);
    if (!source) return nullptr;
    note_answered_shown(*this, source->id);
    // Building an App from a document is done once per id. A new document under the same id goes
    // unnoticed here, so whoever swaps one in must clear answered_view, as reply_to_letter does.
    if (!answered_view.letter || answered_view.letter->first != source->id) {
        static std::uint64_t buildings = 0;  // the UI thread's alone
        answered_view.letter.emplace(std::string(source->id),
                                     std::make_unique<App>(App::from_doc(*source->doc)));
        answered_view.built = ++buildings;
    }
    App& letter = *answered_view.letter->second;
    // Done on each call, after note_answered_shown may have set answered_page back to 0.
    show_answered_page(*this, letter);
    return &letter;
}

// Nothing returned means the key wasn't a plain R or no sender's name was found, and the key is
// still free for other uses.
std::optional<DesktopAction> App::reply_to_letter(const KeyEvent& key) {
    if (key.ctrl || key.alt || key.key.tag != Key::Tag::Char ||
        (key.key.character != U'r' && key.key.character != U'R'))
        return std::nullopt;
    const std::optional<std::string> name = their_letter_sender(*this);
    if (!name) return std::nullopt;
    // Copied while letter_app still holds the letter; the views are put away next.
    Document answered = letter_app->doc;
    put_letters_away();
    menu.reset();
    menu_stack.clear();
    screen = Screen::Writing{};

    // Three ways on: the open piece is already an unposted letter to this name and takes the
    // answered letter; or the newest such letter elsewhere is opened; or a new one is made. An
    // open letter that has no path yet also leads to a new file.
    const bool answers_here = !is_home && unposted_letter_to(doc, *name);
    std::optional<fs::path> found;
    if (answers_here && path) {
        // Another letter attached to the piece starts afresh beside the writing.
        answered_letter = std::move(answered);
        // The old and the new attachment share the id kReplying, so without this the earlier
        // letter's App would go on being shown, at its old page.
        answered_view = {};
    } else if (!answers_here && (found = newest_unposted_letter(*this, *name))) {
        // The reply is noted under the file's path before the switch is asked for. If the open
        // piece can't be saved, switch_to stays empty and the status says why.
        keep_pending_reply({*found, std::move(answered)});
        save_before_switching(*found);
    } else {
        const std::size_t preset_place = new_letter_preset().second;
        std::error_code ec;
        fs::create_directories(folder_of_piece(), ec);
        // The name came from the letters server: the free name keeps it one file name in
        // this folder.
        const fs::path file =
            free_piece_path(fmt::format("Letter to {} {}", *name, todays_date_text()));
        keep_pending_reply({file, std::move(answered)});
        chosen_folder.reset();
        create_new_piece(file, fmt::format("% preset: {}\n", new_piece_presets[preset_place]));
    }

    // Set once a switch has gone through; otherwise the window keeps the piece it has.
    if (switch_to) {
        DesktopAction open = DesktopAction::open(std::move(*switch_to));
        switch_to.reset();
        return open;
    }
    // With no piece to go to, the start screen gets its menu back. Opening it may change the
    // status, so a message set above is put back afterwards.
    if (is_home) {
        std::optional<std::string> said = status;
        (void)run_command(Command::plain(Command::Tag::OpenMenu));
        if (said) status = std::move(said);
    }
    return DesktopAction::none();
}

// Ctrl+Shift+A. False leaves the key to others; true means it was used, even when there was no
// letter and only the status says so.
bool App::show_letter_answered(const KeyEvent& key) {
    if (!key.ctrl || !key.shift || key.alt || key.key.tag != Key::Tag::Char ||
        (key.key.character != U'a' && key.key.character != U'A'))
        return false;
    if (!screen.is<Screen::Writing>() || letter_app) return false;
    if (!flag_enabled("writing-back") || !preset().letter ||
        !copy_is_correspondent(settings.author) || is_home)
        return false;
    std::optional<Letter> letter = letter_being_answered();
    if (!letter) {
        const std::string name =
            salutation_name().value_or(other_correspondent_name(settings.author));
        status = fmt::format("No letter from {} to answer yet", name);
        return true;
    }
    // Copied first, as the letter is moved away two lines on.
    const std::string id = letter->id;
    std::vector<Letter> one;
    one.push_back(std::move(*letter));
    open_letters(std::move(one));
    close_side_app();
    answered_letter_open = true;
    // Must come before show_answered_page, which reads the page this may set back to 0.
    note_answered_shown(*this, id);
    show_answered_page(*this, *letter_app);
    return true;
}

DesktopAction App::answered_letter_key(const KeyEvent& key) {
    using Tag = Key::Tag;
    last_page_at.reset();
    const Tag tag = key.key.tag;
    // Other keys with Ctrl+Shift held are swallowed, so they don't turn pages.
    if (key.ctrl && key.shift) {
        if (tag == Tag::Char && (key.key.character == U'a' || key.key.character == U'A'))
            hide_answered_letter();
        return DesktopAction::none();
    }
    if (tag == Tag::Enter) {
        const auto [index, count] = App::page_position(letter_app.get());
        // Enter reads on and, on the last page, closes: of 3 pages, index 1 turns to the next,
        // while index 2 gives 3 >= 3 and hides the letter.
        if (index + 1 >= count) {
            hide_answered_letter();
        } else {
            turn_letter_page(true);
        }
    } else if (tag == Tag::Right || tag == Tag::Down || tag == Tag::PageDown) {
        turn_letter_page(true);
    } else if (tag == Tag::Left || tag == Tag::Up || tag == Tag::PageUp) {
        turn_letter_page(false);
    } else if (tag == Tag::Esc) {
        hide_answered_letter();
    }
    return DesktopAction::none();
}

void App::hide_answered_letter() {
    // The page is read before close_open_letter, which may take the letter's App out of
    // letter_app.
    const Screen::Page* page = letter_app ? letter_app->screen.get<Screen::Page>() : nullptr;
    answered_page = page ? page->index : 0;
    answered_letter_open = false;
    const App* shown = letter_app.get();
    close_open_letter();
    // The old pointer is only compared, never followed: it tells whether this very letter is the
    // one now in closing_letter.
    closing_to_beside = shown && closing_letter.get() == shown;
    letter_app.reset();
    open_letter_id.reset();
    last_page_at.reset();
    sheet_camera.reset();
    screen = Screen::Writing{};
}

}  // namespace qw
