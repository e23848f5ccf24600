// The app lock: its setting, taking it, the window's focus, the identity check's answer, the
// lock screen, and the choice every frame makes between the lock screen and the work.
#include "qw/commands/app_lock.hpp"

#include <fmt/format.h>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/title_page.hpp"
#include "qw/view/tour_panel.hpp"
#include "qw/view/view.hpp"

namespace qw {

namespace {

using std::chrono::seconds;

constexpr seconds kUnlockGrace{2};        // a focus loss this soon after unlocking is not leaving
constexpr seconds kLettersAfterAway{60};  // away this long, letters are looked for on return
constexpr std::size_t kLockColumns = 60;

struct LockChoice {
    std::string_view label;
    // What is stored in the settings; parse_lock_setting must read each of these back as the same
    // choice.
    std::string_view written;
    std::string_view message;
};

// The five-minute answer stands after the switch, so that a value outside the four cases still
// gets one.
LockChoice lock_choice(LockSetting setting) {
    switch (setting) {
        case LockSetting::ByHand:
            return {"Off", "off", "Locks only when you lock it (Ctrl+Shift+L)"};
        case LockSetting::OnLeaving:
            return {"On leaving", "leaving", "Locks as you leave the window, and opens locked"};
        case LockSetting::AfterMinute:
            return {"1 minute after leaving", "1",
                    "Locks a minute after you leave the window, and opens locked"};
        case LockSetting::AfterFiveMinutes:
            break;
    }
    return {"5 minutes after leaving", "5",
            "Locks five minutes after you leave the window, and opens locked"};
}

// Whether at least `delay` has passed on the wall clock since `mark`; a clock that reads earlier
// than the mark counts as passed.
bool wall_time_passed(std::chrono::system_clock::time_point mark, std::chrono::seconds delay) {
    // The wall clock goes on while the computer sleeps, so sleep counts as time away. It can also
    // be set back; with a mark of 10:00 and a clock at 9:59 the answer is yes, which leans towards
    // locking.
    const auto now = wall_now();
    return now < mark || now - mark >= delay;
}

std::string centred(std::string_view text) {
    // Measured in columns, not bytes, because "↵" takes three bytes. "Locked" has 6 columns and
    // gets (60 - 6) / 2 = 27 blanks; a text of 60 or more gets none.
    const std::size_t w = display_width(text);
    const std::size_t pad = w < kLockColumns ? (kLockColumns - w) / 2 : 0;
    return std::string(pad, ' ') + std::string(text);
}

View lock_screen(const App& app, std::size_t rows) {
    View v;
    v.width = app.chars_per_line;
    // Puts the block a little above the middle: 24 rows give 2 * 21 / 5 = 8 blank ones above it.
    // The test against 3 keeps the unsigned subtraction from wrapping round in a very low window.
    const std::size_t above = rows > 3 ? 2 * (rows - 3) / 5 : 0;
    for (std::size_t i = 0; i < above; ++i) v.rows.push_back(ViewLine::of("", RowKind::Quiet));
    v.rows.push_back(ViewLine::of(centred("Locked"), RowKind::Block, SpanStyle::bolded()));
    v.rows.push_back(ViewLine::of("", RowKind::Block));
    std::string_view message = "Unlock (↵)";
    // A check under way hides the outcome of the one before. Any last answer besides 1 and 2, such
    // as the 255 that take_lock sets, leaves the plain prompt.
    if (app.lock_state.stage == LockState::Stage::Checking) {
        message = "Checking it's you…";
    } else if (app.last_unlock_answer == 1) {
        message = "That didn't open it.  Unlock (↵)";
    } else if (app.last_unlock_answer == 2) {
        message = "Still locked.  Unlock (↵)";
    }
    v.rows.push_back(ViewLine::of(centred(message), RowKind::Block));
    v.rows.push_back(ViewLine::of("", RowKind::Quiet));
    while (v.rows.size() < rows) v.rows.push_back(ViewLine::of("", RowKind::Quiet));
    // Below four rows the block itself is too tall and is cut from its end: two rows show "Locked"
    // and a blank one.
    v.rows.resize(rows);
    return v;
}

bool is_feedback_field(const Screen& screen) {
    const Screen::Field* field = screen.get<Screen::Field>();
    return field && field->kind == FieldKind::Feedback;
}

// The letter tour's panel belongs over the letter being previewed in place of the writing.
bool letter_tour_over_preview(const App& app) {
    if (!app.letter_preview || !app.letter_app || !app.screen.is<Screen::Writing>()) return false;
    if (app.letter_app->letter_preview_state == 1) return false;  // sealed
    const std::optional<Tour>& t = app.tour;
    // The panel shows only between two steps of the tour: the preview is ticked and the posting
    // isn't yet.
    return t && t->kind == TourKind::Letter && !t->finished_at && t->is_ticked("preview") &&
           !t->is_ticked("post");
}

}  // namespace

// No value means that leaving never locks, which differs from 0, where leaving locks at once.
std::optional<std::chrono::seconds> lock_delay(LockSetting setting) {
    switch (setting) {
        case LockSetting::OnLeaving:
            return seconds(0);
        case LockSetting::AfterMinute:
            return seconds(60);
        case LockSetting::AfterFiveMinutes:
            return seconds(300);
        case LockSetting::ByHand:
            break;
    }
    return std::nullopt;
}

std::optional<LockSetting> parse_lock_setting(std::string_view text) {
    // Case and outer blanks don't matter. The number must stand alone or be followed by a blank,
    // so "5 minutes" is read as five minutes while "10" is no setting.
    const std::string t = ascii_lower(trim_white_space(text));
    if (t == "0" || t == "no" || t == "off" || t == "never" || t == "false")
        return LockSetting::ByHand;
    if (t == "on" || t == "yes" || t == "true" || t == "leaving" || t == "on leaving")
        return LockSetting::OnLeaving;
    if (t == "1" || t.starts_with("1 ")) return LockSetting::AfterMinute;
    if (t == "5" || t.starts_with("5 ")) return LockSetting::AfterFiveMinutes;
    return std::nullopt;
}

void add_lock_menu_entry(bool available, std::vector<MenuEntry>& rows) {
    if (!available || !flag_enabled("lock")) return;
    MenuEntry lock =
        MenuEntry("Lock", "Ctrl+Shift+L", Command::plain(Command::Tag::Lock))
            .with_help_and_extra("File",
                                 "Hides everything behind a plain screen until you unlock it. "
                                 "Your writing is saved first.");
    // The entry goes right after the one that opens the menu, or first when there is none. It is
    // inserted after the loop, since inserting invalidates the iterators the loop uses.
    auto at = rows.begin();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->command == Command::plain(Command::Tag::OpenMenu)) {
            at = it + 1;
            break;
        }
    }
    rows.insert(at, std::move(lock));
}

std::optional<MenuEntry> lock_settings_row(bool active, LockSetting setting) {
    if (!active) return std::nullopt;
    return MenuEntry(fmt::format("Lock:  ‹ {} ›", lock_choice(setting).label), "",
                     Command::plain(Command::Tag::NextLock))
        .with_help_and_extra(
            "Settings",
            "Locks when you leave Quenwick's window (for another window, or hidden or minimised), "
            "at once or a minute or five after, unless you're back first. Then Quenwick always "
            "opens locked too. Off: only when you lock it (Ctrl+Shift+L). ← → choose.");
}

bool App::lock_active() const {
    // Both are needed. The functions that lock ask this first, so with the flag off none of them
    // takes the lock.
    return lock_available && flag_enabled("lock");
}

// Saves before the stage changes, and clears what belonged to the time before: the last answer, a
// check asked for but not begun, and the time of leaving. Callers make sure that the lock is
// active and open.
void App::take_lock(bool save_first) {
    if (save_first) save_before_leaving();
    lock_state.stage = LockState::Stage::Locked;
    last_unlock_answer = 255;
    identity_check_requested = false;
    left_window_at.reset();
}

void App::lock_now() {
    if (lock_active() && lock_state.is_open()) take_lock(true);
}

bool App::lock_at_start() {
    // Any setting but "Off" opens locked, whatever its delay.
    if (!lock_active() || !lock_state.is_open() || settings.lock == LockSetting::ByHand)
        return false;
    take_lock(false);
    return true;
}

bool App::lock_if_away() {
    // Needs the time of leaving, which focus_changed notes; without it the window counts as not
    // left.
    if (!lock_active() || !lock_state.is_open() || !left_window_at) return false;
    const std::optional<seconds> delay = lock_delay(settings.lock);
    if (!delay || !wall_time_passed(*left_window_at, *delay)) return false;
    take_lock(true);
    return true;
}

// Handles the lock first and the letters after it, and returns whether the window must be drawn
// again. The order matters: a return that has just locked must not bring up letters over the lock
// screen.
bool App::focus_changed(bool focused) {
    bool redraw = false;
    if (!lock_active() || !lock_state.is_open()) {
        left_window_at.reset();
    } else if (!focused) {
        // duration_cast drops the fraction: 1.9 seconds after unlocking count as 1 and are within
        // the grace, 2.0 are not.
        const bool just_unlocked =
            unlocked_at &&
            std::chrono::duration_cast<seconds>(monotonic_now() - *unlocked_at) < kUnlockGrace;
        // A second loss without a return between them keeps the first time, so the delay isn't
        // started afresh.
        if (!just_unlocked && !left_window_at) {
            left_window_at = wall_now();
            // Locks at once when the delay is 0; the longer delays still have to pass.
            redraw = lock_if_away();
        }
    } else if (const std::optional<seconds> delay = lock_delay(settings.lock); !delay) {
        left_window_at.reset();
    } else if (!left_window_at || !wall_time_passed(*left_window_at, *delay)) {
        left_window_at.reset();
    } else {
        // The delay may have run out with nobody looking, so it is tested on return as well: back
        // after 70 seconds with a delay of 60 locks here.
        take_lock(true);
        redraw = true;
    }

    if (!focused) {
        // Kept apart from left_window_at, because letters are looked for after an absence even
        // where the lock is off.
        if (!away_since) away_since = wall_now();
        return redraw;
    }
    const std::optional<std::chrono::system_clock::time_point> away = away_since;
    away_since.reset();
    // Letters come only when nothing else claims the writer's attention. reload_letters stands
    // last, so it runs only once all the other conditions hold.
    if (away && wall_time_passed(*away, kLettersAfterAway) && may_show_letters &&
        lock_state.is_open() && !letter_app && !letter_handed_over && !pending_letter && !tour &&
        !suggestion_at_cursor() && !shortcuts_shown && !timed_message &&
        (screen.is<Screen::Writing>() || screen.is<Screen::Menu>()) && reload_letters())
        redraw = true;
    return redraw;
}

void App::unlock_answer(std::uint8_t answer) {
    // An answer that arrives when the lock is already open changes nothing.
    if (lock_state.is_open()) return;
    // Ends the checking stage whatever the answer is, so a failed check leaves a screen that can
    // be tried again.
    lock_state.stage = LockState::Stage::Locked;
    if (answer != 0) {
        // Kept for lock_screen, which words its message by it.
        last_unlock_answer = answer;
        return;
    }
    lock_state.stage = LockState::Stage::Open;
    // Starts the grace in focus_changed. The monotonic clock is used so that setting the wall
    // clock can't stretch it.
    unlocked_at = monotonic_now();
    left_window_at.reset();
    show_letters_after_unlock();
}

void App::show_letters_after_unlock() {
    if (!lock_state.is_open()) return;
    std::vector<Letter> letters = load_letters();
    if (letters.empty() || letter_handed_over) return;
    if (!letter_app) {
        // Letters open over the desk or the writing only; on another screen they are not opened
        // now.
        if (is_home || screen.is<Screen::Writing>()) open_letters(std::move(letters));
        return;
    }
    // Letters the writer has begun to go through stay as they are.
    if (!letters_read.empty() || !stack.empty() || App::page_position(letter_app.get()).first != 0)
        return;
    // The letter being read comes first, then those waiting.
    bool differs = letters.size() != 1 + letters_waiting.size() ||
                   letters[0].id != open_letter_id.value_or("");
    // letters[0] belongs to the open letter, so letters[i + 1] is compared with the waiting letter
    // i. The sizes were compared first, which keeps the index in range. Reading a with b waiting,
    // a loaded a, b changes nothing, while a, c opens the letters anew.
    for (std::size_t i = 0; !differs && i < letters_waiting.size(); ++i)
        differs = letters[i + 1].id != letters_waiting[i].id;
    if (differs) open_letters(std::move(letters));
}

void App::cycle_lock_setting(bool forward) {
    const auto value = static_cast<std::uint8_t>(settings.lock);
    // Adding 3 modulo 4 is one step back without going below zero: 0 becomes 3, and 3 forward
    // becomes 0. This needs the four settings to be numbered 0 to 3.
    settings.lock = static_cast<LockSetting>(forward ? (value + 1) % 4 : (value + 3) % 4);
    const LockChoice choice = lock_choice(settings.lock);
    // A failed save is ignored: the choice still holds in this App.
    if (saves_settings) (void)set_setting("lock", choice.written);
    status = std::string(choice.message);
}

// Hands the lock over when one App takes another's place, so that the change can't open it. A
// check under way isn't carried over: the new App starts plainly locked, with no last answer.
void App::carry_lock_from(const App& before) {
    lock_available = before.lock_available;
    left_window_at = before.left_window_at;
    unlocked_at = before.unlocked_at;
    away_since = before.away_since;
    if (before.lock_state.is_open()) {
        lock_state = before.lock_state;
        last_unlock_answer = before.last_unlock_answer;
    } else {
        lock_state.stage = LockState::Stage::Locked;
        last_unlock_answer = 255;
    }
}

View App::view(std::size_t height) {
    view_height = height;
    visible_rows.clear();
    View v;
    // The lock is asked before anything else, so while it is closed no part of the work is
    // composed into the view.
    if (!lock_state.is_open()) {
        v = lock_screen(*this, height);
    } else if (!letter_app || is_feedback_field(screen) || screen.is<Screen::LetterPreview>()) {
        v = compose_view_with_overlays(*this, height);
    } else {
        v = letter_preview_view(*this, letter_app->doc.paragraphs, height);
        if (letter_tour_over_preview(*this)) v.panel = tour_checklist_view(*this, false, 0);
    }
    // The hook gets the finished view, the lock screen included, and may change it before it is
    // returned.
    if (view_hook) view_hook(v);
    return v;
}

}  // namespace qw
