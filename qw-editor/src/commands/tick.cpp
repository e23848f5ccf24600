// Everything that happens with time passing: timed texts, a settling paragraph move, the usage
// session, the app lock, letters, a drag held past the view, the kind-change flash, autosave and
// recovery copies, the feedback note and the minutes since saving; the wait until the next of
// them; and the text that carries the screen and the cursor across a restart.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qw/analytics/feedback.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/session.hpp"
#include "qw/app.hpp"
#include "qw/commands/app_lock.hpp"
#include "qw/edit/moving.hpp"
#include "qw/letters/letters.hpp"
#include "qw/storage/autosave.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Acts on whatever changes with time alone, and works out how long the program can sleep before
// that is needed again. App::tick handles deadlines that have passed and returns true when a new
// frame is wanted; App::next_wake changes nothing and keeps the shortest of the waits it is
// offered. The two share constants and App's time stamps, so a deadline altered in one has to be
// altered in the other, or the wake comes late or for nothing. App::screen_name and
// App::restore_screen are a second pair, writing and reading one line of text.
constexpr milliseconds kShortestWait{50};
constexpr milliseconds kSettleMove{700};
constexpr seconds kSessionIdle{300};
constexpr seconds kSessionLength{900};
constexpr seconds kNoticeLife{4};
constexpr seconds kThrowLife{5};
constexpr seconds kTourSeenThrough{4};
constexpr milliseconds kKindFlash{900};
constexpr milliseconds kDragStep{60};
constexpr milliseconds kRecoveryIdle{300};
constexpr seconds kMenuLettersIdle{2};
constexpr seconds kLettersRetry{30};
constexpr double kArrowPeriod = 6.4;
constexpr double kArrowPulse = 1.5;

bool letters_may_look(const App& app) {
    return app.lock_state.is_open() && !app.letter_app && !app.swallow_next_key && !app.tour &&
           !app.shortcuts_shown && !app.timed_message && !app.suggestion_at_cursor();
}

bool writing_or_menu(const App& app) {
    return app.screen.is<Screen::Writing>() || app.screen.is<Screen::Menu>();
}

// Whole minutes from `saved` to the wall clock; 0 when the clock reads earlier.
std::uint64_t minutes_since(std::int64_t saved) {
    // The comparison comes before the cast, so a clock set back can't turn a negative difference
    // into a huge unsigned number. 119 seconds give 1, 120 give 2.
    const std::int64_t now = wall_seconds_now();
    return now <= saved ? 0 : static_cast<std::uint64_t>((now - saved) / 60);
}

// A deadline's wait: the time left, never less than 50 ms.
nanoseconds wait_for(nanoseconds left) {
    return std::max<nanoseconds>(left, kShortestWait);
}

// Spelled out because std::isspace depends on the locale and is undefined for negative char
// values, which the bytes of UTF-8 text can be.
bool ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The empty case is separate because count - 1 would wrap round. Index 9 of 4 pages becomes 3.
std::size_t cut_to_last(std::size_t page, std::size_t count) {
    return count == 0 ? 0 : std::min(page, count - 1);
}

}  // namespace

// The clock is read once, so the steady deadlines below are all measured against the same instant.
bool App::tick(nanoseconds idle) {
    const SteadyTime now = monotonic_now();
    bool frame = false;

    // 1. The printed-page view's arrow hint pulses for 1.5 s every 6.4 s.
    if (screen.is<Screen::Page>()) {
        const PageArrows arrows = page_arrow_state();
        // At t = 13.5 the remainder is 0.7, inside the pulse, so a frame is drawn; at t = 10 it is
        // 3.6 and none is.
        const double t = arrows.seconds;
        if (arrows.state != 2 && t >= 0.0 && std::fmod(t, kArrowPeriod) < kArrowPulse)
            frame = true;
    }
    // 2.
    if (move_state && idle >= kSettleMove) {
        move_paragraph(*this);
        frame = true;
    }
    // 3.
    if (idle >= kSessionIdle || usage_session_due(kSessionLength))
        record_session(version.value_or("unknown"));
    // 4.
    if (timed_message && now - timed_message->at >= kNoticeLife) {
        timed_message.reset();
        frame = true;
    }
    if (pending_throw && now - pending_throw->at >= kThrowLife) {
        pending_throw.reset();
        frame = true;
    }
    // 5. A lesson's four seconds count only on the writing screen.
    if (tour) {
        // Away from the writing screen a finished lesson's stamp is moved up to now on each tick,
        // so its four seconds begin afresh on return. An unfinished lesson has no stamp and is
        // left alone.
        if (!screen.is<Screen::Writing>() && tour->kind == TourKind::Lesson) {
            if (tour->finished_at) tour->finished_at = now;
        } else if (tour->finished_at && now - *tour->finished_at >= kTourSeenThrough) {
            end_tour("seen through");
            frame = true;
        } else if (screen.is<Screen::Page>() && lock_state.is_open() &&
                   tour->last_ticked == "turn" && tour->last_ticked_at &&
                   now - *tour->last_ticked_at >= kTourSeenThrough) {
            // Without this stamp Tour::turn_lesson_due returns false once "turn" is ticked; the
            // frame shows the change.
            tour->last_ticked_at.reset();
            frame = true;
        }
    }
    // 6.
    if (lock_if_away()) frame = true;
    // 7.
    if (may_show_letters && !letter_app) {
        // The menu gets one early look after two idle seconds, and the flag stops it repeating.
        // Later looks there follow the general pause below.
        bool look = false;
        if (screen.is<Screen::Menu>() && idle >= kMenuLettersIdle && !letters_looked_on_menu) {
            letters_looked_on_menu = true;
            look = true;
        } else if (idle >= letters_look_idle.value_or(nanoseconds::zero()) + letters_pause()) {
            // Remembering the idle time of this look puts the next one a full pause later in the
            // same idle stretch: with a pause of 60 s, at 60 s and then at 120 s.
            letters_look_idle = idle;
            look = writing_or_menu(*this);
        }
        if (look && letters_may_look(*this) && reload_letters()) frame = true;
    }
    // 8.
    if (refresh_open_menu()) frame = true;
    // 9. A drag held beyond the view's edge scrolls a line every 60 ms.
    if (drag_scroll_step(*this, now)) frame = true;
    // 10.
    if (kind_flash) {
        // The frame is asked for before the reset, so the tick that ends the flash also draws the
        // screen without it.
        frame = true;
        if (now - kind_flash->at >= kKindFlash) kind_flash.reset();
    }
    // 11.
    if (autosave_due_on_tick(*this, now, idle)) {
        autosave();
        frame = true;
    }
    // 12.
    keep_recovery_copy(idle);
    // 13.
    if (feedback_pending) {
        const FeedbackSenderState state = feedback_sender_state();
        if (state != FeedbackSenderState::Busy) {
            // Any state but Busy settles the matter, so the flag is cleared first; only Kept has
            // something to tell the writer.
            feedback_pending = false;
            if (state == FeedbackSenderState::Kept) {
                // Expiry was checked earlier in this tick and the stamp is now, so the message
                // gets its full four seconds.
                timed_message = TimedText{
                    "Thank you. Your note goes as soon as it can (it's kept safe meanwhile)", now};
                frame = true;
            }
        }
    }
    // 14.
    if (saved_at) {
        const std::uint64_t minutes = minutes_since(*saved_at);
        if (saved_minutes_ago != minutes) {
            saved_minutes_ago = minutes;
            frame = true;
        }
    }
    return frame;
}

// An empty result means nothing here is waiting on the clock. The waits are upper bounds on sleep:
// waking sooner does no harm, as tick checks each condition again.
std::optional<nanoseconds> App::next_wake(nanoseconds idle) const {
    const SteadyTime now = monotonic_now();
    std::optional<nanoseconds> best;
    const auto offer = [&](nanoseconds wait) {
        if (!best || wait < *best) best = wait;
    };
    const auto until = [&](SteadyTime deadline) { offer(wait_for(deadline - now)); };

    if (timed_message) until(timed_message->at + kNoticeLife);
    if (kind_flash) offer(milliseconds(60));
    if (pending_throw) until(pending_throw->at + kThrowLife);
    // Past 700 ms the difference is negative, so the 10 ms floor takes over.
    if (move_state) offer(std::max<nanoseconds>(kSettleMove - idle, milliseconds(10)));
    if (drag_step_at) {
        // 20 ms after the last step the wait is 40 ms; from 50 ms on it is 10 ms, so it can't
        // reach zero or go negative.
        const nanoseconds since = now - *drag_step_at;
        offer(since > milliseconds(50) ? nanoseconds(milliseconds(10)) : kDragStep - since);
    }
    if (tour) {
        if (tour->finished_at) {
            until(*tour->finished_at + kTourSeenThrough);
        } else if (screen.is<Screen::Page>() && lock_state.is_open() &&
                   tour->last_ticked == "turn" && tour->last_ticked_at) {
            until(*tour->last_ticked_at + kTourSeenThrough);
        }
    }
    if (lock_available && lock_state.is_open() && left_window_at && flag_enabled("lock")) {
        if (const auto delay = lock_delay(settings.lock)) {
            // left_window_at is a wall-clock time, unlike the steady stamps above. When the clock
            // reads earlier than it, no wait is offered.
            const auto wall = wall_now();
            if (wall >= *left_window_at) offer(wait_for(*left_window_at + *delay - wall));
        }
    }
    if (may_show_letters && !letter_app) {
        if (screen.is<Screen::Menu>() && !letters_looked_on_menu) {
            offer(wait_for(kMenuLettersIdle - idle));
        } else {
            const nanoseconds due = letters_look_idle.value_or(nanoseconds::zero()) + letters_pause();
            if (idle < due) {
                offer(wait_for(due - idle));
            } else if (!(letters_may_look(*this) && writing_or_menu(*this))) {
                // Due but not allowed at present: the 50 ms wait used below would wake the loop
                // some twenty times a second for nothing.
                offer(kLettersRetry);
            } else {
                offer(kShortestWait);
            }
        }
    }
    if (lock_state.is_open() && screen.is<Screen::Page>() && !preview_doc && !letter_app) {
        // The arrows' own clock, the one the corner lift reads.
        const double t = page_arrow_state().seconds;
        // Time to the start of the next pulse: t = 13.5 is 0.7 into its period, so 5.7 s remain. A
        // negative t counts up to the first pulse.
        const double wait = t < 0.0 ? -t : kArrowPeriod - std::fmod(t, kArrowPeriod);
        offer(duration_cast<nanoseconds>(duration<double>(std::max(wait, 0.05))));
        // The arrows hold back for the view's first second: a pulse under way then shows.
        if (page_shown_at && now - *page_shown_at < seconds(1)) until(*page_shown_at + seconds(1));
    }
    if (modified && settings.autosave && path && !is_home) {
        // Two limits apply: a pause in typing, and a longest time since the first unsaved change,
        // which holds even when typing never pauses.
        if (idle < kIdleSaveAfter) offer(wait_for(kIdleSaveAfter - idle));
        if (modified_since) until(*modified_since + kTypingOnSaveAfter);
    }
    if (modified && edit_count != recovery_edit_count) {
        // At 100 ms idle the wait is 200 ms; at 280 ms it is 50 ms rather than 20.
        offer(idle > milliseconds(250) ? nanoseconds(kShortestWait) : kRecoveryIdle - idle);
    }
    // The age test matters: without it a hint long past would go on offering the 50 ms minimum for
    // ever.
    if (snippets_hint_at && now - *snippets_hint_at < seconds(2)) until(*snippets_hint_at + seconds(2));
    if (feedback_pending) offer(milliseconds(500));
    if (saved_at) {
        // Wakes as the next whole minute is reached: 130 s after a save the wait is 50 s. A
        // negative remainder would give more than 60, so a clock set back gets a plain minute.
        const std::int64_t since = wall_seconds_now() - *saved_at;
        offer(since < 0 ? seconds(60) : seconds(60 - since % 60));
    }
    return best;
}

// Gives text such as "3:120 page 2", which restore_screen splits at the spaces, so the two must
// change together. Screens without a branch here are written as "writing".
std::string App::screen_name() const {
    std::string name = "writing";
    if (screen.is<Screen::Help>()) {
        name = "help";
    } else if (screen.is<Screen::Menu>()) {
        // Settings is told from other menus by its title alone, so a changed title must be changed
        // here too.
        name = menu && menu->title == "Settings" ? "settings" : "menu";
    } else if (screen.is<Screen::Outline>()) {
        name = "outline";
    } else if (const Screen::Page* page = screen.get<Screen::Page>()) {
        name = fmt::format("page {}", page->index);
    }
    return fmt::format("{}:{} {}", cursor.paragraph, cursor.offset, name);
}

// Cursor and screen are restored independently: an unreadable position still lets the screen word
// work. "writing" and "menu" have no branch and leave the screen as it is.
void App::restore_screen(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && ascii_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !ascii_space(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    if (!words.empty()) {
        if (std::optional<Position> at = parse_cursor_value(words[0]);
            at && at->paragraph < doc.paragraphs.size()) {
            // The text may come from another piece than this one: the offset is cut to the
            // paragraph and lowered to a character boundary.
            const std::string para = paragraph_text(at->paragraph);
            std::size_t offset = std::min<std::size_t>(at->offset, para.size());
            while (offset > 0 && !is_char_boundary(para, offset)) --offset;
            set_cursor(at->paragraph, offset);
        }
    }
    const std::string_view name = words.size() > 1 ? words[1] : std::string_view();
    if (name == "page") {
        if (is_home || words.size() < 3) return;
        if (std::optional<std::uint64_t> page = parse_unsigned(words[2])) {
            // The number is capped before narrowing, so it can't wrap where size_t is 32 bits,
            // then cut to the last page: 12 in a piece that now has 8 pages gives 7.
            screen = Screen::Page{cut_to_last(static_cast<std::size_t>(std::min<std::uint64_t>(
                                                  *page, SIZE_MAX)),
                                              page_count())};
            page_view_mode = 2;
        }
    } else if (name == "outline") {
        if (!is_home) build_outline();
    } else if (name == "help") {
        screen = Screen::Help{};
    } else if (name == "settings") {
        (void)run_command(Command::plain(Command::Tag::MainMenu));
        // The main menu is opened first and pushed on the stack with its More row selected, so the
        // submenu has the parent it would have had if opened by hand.
        if (menu && screen.is<Screen::Menu>()) {
            const Command more = Command::open_submenu(Submenu::More);
            if (std::optional<std::size_t> row = row_of_command(*menu, more)) menu->selected = *row;
            menu_stack.push_back(std::move(*menu));
            menu.reset();
            (void)run_command(more);
        }
    }
}

}  // namespace qw
