// The letters shown in the window: which are shown, turning their pages and going from one to
// the next, putting them away, reading them again, the start-up step that shows them, and how a
// letter's seal holds or lets go of its arrival.
#include "qw/letters/letters.hpp"

#include <atomic>
#include <chrono>
#include <limits>
#include <system_error>

#include "qw/app.hpp"
#include "qw/commands/tour.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/letters/letter_state.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/view/last_version.hpp"
#include "qw/whatsnew/whats_new.hpp"

namespace qw {

namespace fs = std::filesystem;

namespace {

// A data folder with an entry older than this was used by a program that ran before this one,
// even without a "last-version" to say which.
constexpr auto kEarlierRunAge = std::chrono::seconds(120);

std::atomic<std::uint64_t>& serial_counter() {
    // Never destroyed, like every value the painters' threads might still read at exit.
    static auto* counter = new std::atomic<std::uint64_t>(0);
    return *counter;
}

// A letter is shown through an App of its own, separate from the one that holds the writer's
// piece. The seal decides whether it arrives or is simply there.
std::unique_ptr<App> letter_app_of(Document doc, SealState seal) {
    auto letter = std::make_unique<App>(App::from_doc(std::move(doc)));
    letter->seal_state = seal;
    return letter;
}

// Looks at the last write time of the entries directly in the folder. With one written ten minutes
// ago the answer is yes, while a folder whose entries are all thirty seconds old was most likely
// made by this run. A folder that can't be read counts as unused.
bool older_program_ran_in(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return false;
    const auto limit = fs::file_time_type::clock::now() - kEarlierRunAge;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const fs::file_time_type at = it->last_write_time(ec);
        // An entry whose time can't be read is passed over, and the error is cleared so that it
        // doesn't carry into the next step.
        if (!ec && at < limit) return true;
        ec.clear();
    }
    return false;
}

}  // namespace

SeenLetters& letters_seen_this_run() {
    // Never destroyed: threads that are never joined may still read it at exit.
    static SeenLetters* seen = new SeenLetters;
    return *seen;
}

void rest_at_real_size(SheetCamera& camera) {
    camera.zoom = 1;
    camera.pan_x = 0;
    camera.pan_y = 0;
}

// fetch_add returns the value before the addition, so the first serial is 1, and calls from
// several threads get different numbers.
std::uint64_t next_letters_serial() {
    return serial_counter().fetch_add(1) + 1;
}

std::vector<Letter> App::load_letters() const {
    // Without a version the empty string goes in, which is no semantic version: the makers' unread
    // letters are held back while received ones still load.
    return unread_letters(version.value_or(""), author_words());
}

// Shows the first letter sealed and queues the rest in order, replacing whatever letter was open.
// An empty list changes nothing, so callers can pass a fresh load without checking it.
void App::open_letters(std::vector<Letter> letters) {
    if (letters.empty()) return;
    // Has to run before the first letter is taken out of the list, or its id would be missed.
    for (const Letter& letter : letters) note_seen_this_run(letter.id);
    Letter first = std::move(letters.front());
    letters.erase(letters.begin());
    letters_serial = next_letters_serial();
    letter_app = letter_app_of(std::move(first.doc), SealState::sealed());
    first_letter_ever = !letters_seen_before();
    sheet_camera.reset();
    open_letter_id = std::move(first.id);
    letters_waiting = std::move(letters);
    letters_read.clear();
    // turn_letter_page takes a filled stack to mean that read letters are being read again, so it
    // must be empty for the waiting list to be used.
    stack.clear();
    letters_turned_back = 0;
}

void show_your_letters(App& app) {
    std::vector<Document> read = read_letters_newest_first(app.author_words());
    // Unread letters take precedence over reading old ones again, but only while letters may be
    // shown.
    if (app.may_show_letters) {
        std::vector<Letter> unread = app.load_letters();
        if (!unread.empty()) {
            app.open_letters(std::move(unread));
            return;
        }
    }
    if (read.empty()) {
        app.status = "No letters yet";
        return;
    }
    // Copies the first letter, because the whole list moves into the stack below and paging back
    // must still find it there.
    app.letter_app = letter_app_of(read.front(), SealState::opened());
    app.sheet_camera.reset();
    // With no open id, putting these letters away marks nothing as read a second time.
    app.open_letter_id.reset();
    app.letters_read.clear();
    app.letters_waiting.clear();
    app.read_again_index = 0;
    app.letters_turned_back = 0;
    app.stack = std::move(read);
    app.read_again_serial = next_letters_serial();
}

// Tries the pages of the open letter first, then the neighbouring letter. The neighbour comes from
// the stack when read letters are being read again, otherwise from the waiting and read lists.
// Going forward with nothing left notes the time in last_page_at, while going back at the start
// does nothing.
void App::turn_letter_page(bool forward) {
    if (!letter_app) return;
    const auto [index, count] = App::page_position(letter_app.get());
    // Of three pages, index 2 can't go forward (3 < 3 fails) and index 0 can't go back. Those two
    // cases fall through to the next or previous letter.
    if (forward ? index + 1 < count : index > 0) {
        letter_app->screen = Screen::Page{forward ? index + 1 : index - 1};
        // Past either end: the clamp brings the sheet to the end of the page it enters by.
        const float far = std::numeric_limits<float>::max() / 4;
        sheet_camera.pan_y = forward ? far : -far;
        sheet_camera.clamp_pan();
        return;
    }
    if (letter_preview || posted_view || answered_letter_open) {
        if (forward) last_page_at = monotonic_now();
        return;
    }
    // The stack has the newest letter first, so forward leads to older ones.
    if (!stack.empty()) {
        if (forward ? read_again_index + 1 >= stack.size() : read_again_index == 0) {
            if (forward) last_page_at = monotonic_now();
            return;
        }
        read_again_index = forward ? read_again_index + 1 : read_again_index - 1;
        letter_app = letter_app_of(stack[read_again_index], SealState::opened());
        letter_app->arrival_phase = 2;
    } else {
        if (forward ? letters_waiting.empty() : letters_read.empty()) {
            if (forward) last_page_at = monotonic_now();
            return;
        }
        // The document is copied, so edits to letter_app's screen are left behind and the letter
        // later reopens afresh. Moving from the optional leaves it holding a value, hence the
        // reset that follows.
        Letter current{std::move(open_letter_id).value_or(""), letter_app->doc};
        open_letter_id.reset();
        // Leaving a letter in either direction marks it as read. The check skips letters that have
        // no id to record.
        if (!current.id.empty()) mark_letter_read(current.id);
        Letter next;
        SealState seal = SealState::opened();
        if (forward) {
            next = std::move(letters_waiting.front());
            letters_waiting.erase(letters_waiting.begin());
            letters_read.push_back(std::move(current));
            // letters_turned_back counts the letters at the front of the waiting list that were
            // already shown. Going back from B to A makes it 1. Forward to B then brings it to 0
            // and B comes back open, and forward again to C finds 0, so C arrives sealed.
            if (letters_turned_back > 0) {
                --letters_turned_back;
            } else {
                seal = SealState::sealed();
            }
        } else {
            next = std::move(letters_read.back());
            letters_read.pop_back();
            // Goes to the front of the list, so that forward returns to this letter before those
            // not yet seen.
            letters_waiting.insert(letters_waiting.begin(), std::move(current));
            ++letters_turned_back;
        }
        open_letter_id = next.id;
        letter_app = letter_app_of(std::move(next.doc), seal);
        // A letter shown before comes back open, without its arrival; a sealed one arrives.
        if (seal.is(SealState::Kind::Opened)) letter_app->arrival_phase = 2;
    }
    rest_at_real_size(sheet_camera);
    if (!forward) {
        // Going back enters the earlier letter at its last page, as when leafing back through a
        // book. The subtraction relies on page_position giving at least one page.
        const std::size_t last = App::page_position(letter_app.get()).second - 1;
        letter_app->screen = Screen::Page{last};
    }
}

// Only the open letter is marked as read here. Those still waiting are dropped from the window
// without a record, so a later load finds them unread again.
void App::put_letters_away() {
    const std::optional<std::string> id = std::move(open_letter_id);
    open_letter_id.reset();
    // Must come before the menu updates below: your_letters_entry reads the records afresh and
    // adds its row only if there is a letter to show.
    if (id && !id->empty()) mark_letter_read(*id);
    letters_waiting.clear();
    letters_read.clear();
    stack.clear();
    letters_turned_back = 0;
    last_page_at.reset();
    letter_app.reset();
    sheet_camera.reset();
    posted_view.reset();
    // A letter just read can be read again from the menu at once.
    if (menu) your_letters_entry(*menu);
    for (qw::Menu& under : menu_stack) your_letters_entry(under);
    // Menus set aside are updated too, or they would come back without the row.
    if (menu_kept_aside) {
        your_letters_entry(menu_kept_aside->menu);
        for (qw::Menu& under : menu_kept_aside->stack) your_letters_entry(under);
    }
}

// Adds the row just below the OpenMenu row. It does nothing if the row is already there or the
// menu has no OpenMenu row, so calling it repeatedly on the same menu is fine.
void App::your_letters_entry(qw::Menu& menu) const {
    if (row_of_command(menu, Command::plain(Command::Tag::YourLetters))) return;
    const std::optional<std::size_t> open = row_of_command(menu, Command::plain(Command::Tag::OpenMenu));
    if (!open) return;
    // The same test as show_your_letters makes, so the row appears only when choosing it has
    // something to show. The unread letters are loaded only if there are no read ones.
    if (read_letters_newest_first(author_words()).empty() &&
        (!may_show_letters || load_letters().empty()))
        return;
    // A copy and not a reference, because the insertion below may move the entries in memory.
    const std::string group = menu.entries[*open].section;
    menu.entries.insert(
        menu.entries.begin() + static_cast<std::ptrdiff_t>(*open) + 1,
        MenuEntry("Your letters", "", Command::plain(Command::Tag::YourLetters))
            .with_help_and_extra(group, "Letters you've had, to read again, the newest first."));
}

void App::return_from_letter() {
    if (!posted_view) return;
    // Takes the menus and the path out before posted_view is cleared, as both are needed further
    // down.
    PostedView posted = std::move(*posted_view);
    posted_view.reset();
    close_open_letter();
    open_letter_id.reset();
    last_page_at.reset();
    show_posted = true;
    (void)writing_list();
    menu_stack = std::move(posted.menus);
    if (!menu) return;
    // The piece is found by its path, since its place in the list may have changed while it was
    // open. If it has no row now, the selection falls to the TogglePosted row, and failing that to
    // the first row.
    std::optional<std::size_t> row;
    for (std::size_t j = 0; !row && j < posted_entries.size(); ++j)
        if (paths_equal(posted_entries[j], posted.path))
            row = row_of_command(*menu, Command::with_index(Command::Tag::ReadPosted, j));
    if (!row) row = row_of_command(*menu, Command::plain(Command::Tag::TogglePosted));
    menu->selected = row.value_or(0);
}

// A sealed letter rests until its seal is broken, and plays on from the moment it broke; a
// letter without a seal, or opened before, arrives on the painters' own clock.
App::ArrivalClock App::arrival_clock() const {
    switch (seal_state.kind) {
        case SealState::Kind::Sealed:
            return {ArrivalClock::State::Waiting, {}};
        case SealState::Kind::Broken:
            return {ArrivalClock::State::Released, seal_state.broken_at};
        case SealState::Kind::Plain:
        case SealState::Kind::Opened:
            break;
    }
    return {};
}

void App::refresh_letters_when_idle() {
    // Letters don't break in while the lock isn't open, keys are counted, or another letter is on
    // show.
    if (!lock_state.is_open() || key_count != 0 || letter_app || letter_handed_over) return;
    if (!is_home && !screen.is<Screen::Writing>()) return;
    open_letters(load_letters());
}

void App::set_version(std::string_view running) {
    set_running_version(running);
    const std::optional<fs::path> dir = data_dir();
    if (!dir) return;
    // Must be read before the write below replaces it. An empty value means that no earlier
    // version was recorded, and only then is the age of the folder's entries checked.
    const std::string last = last_version_text().value_or("");
    const bool older_ran = last.empty() && older_program_ran_in(*dir);
    if (last != running) {
        std::error_code ec;
        fs::create_directories(*dir, ec);
        (void)write_atomically(*dir / "last-version", running);
    }
    pending_new_steps = tour_steps_new_since(last, running);
    open_letters(load_letters());
    // Three cases. With "1.2.0" recorded and "1.3.0" running, the reader shows what changed
    // between them. With nothing recorded but older entries in the folder, it shows the text for
    // the running version. With a fresh folder, or the same version as before, it shows nothing.
    if (!last.empty() && last != running) {
        releases = releases_between(last, running);
        show_in_reader(whats_new_since(last, running));
    } else if (older_ran) {
        show_in_reader(whats_new_text(running));
    }
}

}  // namespace qw
