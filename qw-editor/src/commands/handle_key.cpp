// Every key of the window comes here first: the app lock, the letters that arrive, the letter
// being answered and the autosave check frame it; the routing by screen takes the rest. Around
// the key it keeps the printed-page visits, the tour's ticks and offers and the screens noted.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "kept_menus.hpp"
#include "key_helpers.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/app.hpp"
#include "qw/edit/deleting.hpp"
#include "qw/edit/moving.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letter_state.hpp"
#include "qw/storage/autosave.hpp"
#include "qw/storage/settings.hpp"
#include "qw/tools/scrapbook.hpp"

namespace qw {

namespace {

using Tag = Key::Tag;

// Lets the feedback prompt keep its keys: while it shows, handle_key skips both the closing
// letters and the open letter, so the typing can reach the routing.
bool on_feedback_prompt(const App& app) {
    const Screen::Field* field = app.screen.get<Screen::Field>();
    return field && field->kind == FieldKind::Feedback;
}

// The page the printed-page view shows, the closing view counted one past its pair.
std::optional<std::size_t> shown_page(const App& app) {
    // In mode 0 the page counts one higher: index 4 gives 5 there and 4 in any other mode. Empty
    // when another screen shows, which page_bookkeeping reads as the view being closed.
    const Screen::Page* page = app.screen.get<Screen::Page>();
    if (!page) return std::nullopt;
    return page->index + (app.page_view_mode == 0 ? 1 : 0);
}

// The words for the key that closed the view, kept in the visit's record. Shift is not looked at,
// so a capital is still "a letter", and so is a space; a character with Ctrl or Alt, other than
// Ctrl+L and Ctrl+P, is "another key".
std::string_view left_by(const KeyEvent& key) {
    if (keys::is(key, Tag::Esc)) return "esc";
    if (keys::is(key, Tag::Enter)) return "enter";
    if (key.ctrl && keys::letter(key, 'l')) return "ctrl+l";
    if (key.ctrl && keys::letter(key, 'p')) return "ctrl+p";
    if (keys::is_char(key) && !key.ctrl && !key.alt) return "a letter";
    return "another key";
}

void count_turn(App& app) {
    app.stuck_key_at.reset();
    // The stored count stops at 3, so a settled reader's page turns no longer write the settings.
    if (app.settings.pages_turned < 3) {
        ++app.settings.pages_turned;
        if (app.saves_settings)
            (void)set_setting("pages_turned", std::to_string(app.settings.pages_turned));
    }
    if (app.page_visit) {
        if (app.wheel_turning) {
            ++app.page_visit->wheel_turns;
        } else {
            ++app.page_visit->turns;
        }
    }
    app.tick_tour_item("TurnedPage");
}

// Compares the page before the key with the page after it. From 6 to 7 is a turn; a page key that
// leaves 6 at 6 is a stuck key, unless Alt was held. Must run after the routing, with page_before
// taken ahead of it.
void page_bookkeeping(App& app, const KeyEvent& key, std::optional<std::size_t> page_before) {
    const std::optional<std::size_t> page_now = shown_page(app);
    const SteadyTime now = monotonic_now();
    if (page_now) {
        app.page_key_at = now;
    } else {
        app.page_key_at.reset();
    }
    if (page_now) {
        const bool changed = page_before && *page_before != *page_now;
        if (keys::page_key(key)) {
            // The key that begins a visit counts neither as a turn nor as stuck.
            if (!app.page_visit) {
                app.begin_page_visit("menu");
            } else if (page_before) {
                // Without a page before, this key brought the view up, so there is nothing to
                // compare.
                if (changed) {
                    count_turn(app);
                } else if (!key.alt) {
                    app.stuck_key_at = now;
                    ++app.page_visit->stuck_keys;
                }
            }
        } else if (!app.page_visit) {
            app.begin_page_visit(key.ctrl && keys::letter(key, 'l') ? "key" : "menu");
        } else if (changed) {
            count_turn(app);
        }
        return;
    }
    // From here on the view is no longer showing. A visit still open ends now and is recorded
    // once, being cleared before the record is made.
    if (!app.page_visit) return;
    PageVisit visit = std::move(*app.page_visit);
    app.page_visit.reset();
    record_printed_page(PrintedPageEvent{
        std::string(app.version.value_or("unknown")), std::move(visit.via), visit.pages,
        visit.turns, visit.wheel_turns, visit.stuck_keys, std::string(left_by(key))});
}

// What the key handling remembers from before the key.
struct Before {
    std::optional<std::string> usage_screen;
    std::optional<std::size_t> page;
    bool no_selection = true;
    Screen screen;
    bool on_menu = false;
};

}  // namespace

// Does nothing while a visit runs, so the first word for how it began stands and callers need not
// check. handle_key tries "menu bar" ahead of the key: a view already showing without a visit gets
// that word, while one the key itself opens is named by page_bookkeeping.
void App::begin_page_visit(std::string_view via) {
    if (page_visit || !screen.is<Screen::Page>() || !lock_state.is_open() || letter_app ||
        preview_doc)
        return;
    page_visit = PageVisit{std::string(via), page_count(), 0, 0, 0};
}

// The lock, the letter hand-over and the closing letters return early and skip the end steps. A
// swallowed key, an open letter and an answered letter skip the routing but still reach step 12.
DesktopAction App::handle_key(const KeyEvent& key) {
    // 1. The count, the menus, and the find match's one further key.
    ++key_count;
    (void)refresh_open_menu();
    // A match lasts for one key after the one that found it: it moves to last_match here, and the
    // next key overwrites it.
    last_match = std::move(current_match);
    current_match.reset();
    letters_look_idle.reset();
    const bool menu_before = screen.is<Screen::Menu>();
    // Every return goes through here, so letters_looked_on_menu survives only a key that both
    // starts and ends on a menu.
    const auto leave = [&](DesktopAction result) {
        if (!(menu_before && screen.is<Screen::Menu>())) letters_looked_on_menu = false;
        return result;
    };

    // 2. The app lock.
    if (!lock_state.is_open()) {
        if (keys::is(key, Tag::Enter)) {
            // Enter asks for the identity check once; pressed again while the check is under way,
            // it asks for nothing more.
            if (lock_state.stage == LockState::Stage::Locked) {
                lock_state.stage = LockState::Stage::Checking;
                identity_check_requested = true;
            }
            return leave(DesktopAction::none());
        }
        // Quitting stays possible under the lock, and the work is saved first because this return
        // passes none of the later steps.
        if (key.ctrl && !key.alt && keys::letter(key, 'q')) {
            save_before_leaving();
            return leave(DesktopAction::quit());
        }
        return leave(DesktopAction::none());
    }
    // With the lock not active, the key falls through and is treated like any other.
    if (keys::ctrl_letter(key, 'l', true) && lock_active()) {
        take_lock(true);
        return leave(DesktopAction::none());
    }
    // A key while a letter is handed to the arrival only ends the hand-over; any other drops a
    // posted letter the painters have not taken yet.
    if (letter_handed_over) {
        letter_handed_over = false;
        return leave(DesktopAction::none());
    }
    pending_letter.reset();

    // 3 to 5. What the bookkeeping after the key compares with.
    Before before;
    // Left empty when usage counting is off or a preview shows, and the end of the key then notes
    // no screen. The switch is read before the key, so a key that changes it is still judged by
    // the old state.
    if (usage_switch().load() && !preview_doc) before.usage_screen = usage_screen_name();
    begin_page_visit("menu bar");
    before.page = shown_page(*this);
    before.no_selection = !selection_range();
    before.screen = screen.clone();
    before.on_menu = menu_before;

    // 6. Letters shown at closing.
    if (!on_feedback_prompt(*this))
        if (std::optional<DesktopAction> closing = closing_letter_key(*this, key))
            return leave(std::move(*closing));

    DesktopAction result = DesktopAction::none();
    if (swallow_next_key) {
        // 7.
        swallow_next_key = false;
    } else {
        // 8. A paragraph move settles; the armed Delete on the list disarms.
        if (!(key.alt && (keys::is(key, Tag::Up) || keys::is(key, Tag::Down))))
            move_paragraph(*this);
        // An armed throw survives only Backspace, Delete or Esc without modifiers; Shift+Delete
        // already disarms it.
        const bool throw_key = !key.ctrl && !key.alt && !key.shift &&
                               (keys::is(key, Tag::Backspace) || keys::is(key, Tag::Delete) ||
                                keys::is(key, Tag::Esc));
        if (!throw_key) pending_throw.reset();

        if (letter_app && !on_feedback_prompt(*this)) {
            // 9.
            result = letter_key(key);
        } else if (show_letter_answered(key)) {
            // 10.
        } else {
            // 11. The key goes to the routing, framed.
            if (autosave_due_before_key(*this, monotonic_now())) autosave();
            // What the previous routed key pasted is offered to this one. Emptying last_paste
            // means that a value found there later comes from a newer paste.
            just_pasted = std::move(last_paste);
            last_paste.reset();
            pinned_top.reset();

            const bool was_writing = screen.is<Screen::Writing>();
            // Depth and push count are both kept, since a push need not leave the stack deeper; a
            // rise in either marks the session as edited.
            const std::size_t undo_before = undo_stack.size();
            const std::uint64_t pushes_before = undo_pushes;
            const std::uint64_t edits_before = edit_count;
            // True when nothing was pushed since the new chapter was made and its heading still
            // ends in ": ", waiting for a title. It has to be read before the routing, which can
            // change all of these.
            const bool chapter_waits =
                new_chapter_mark &&
                *new_chapter_mark == std::pair{undo_pushes, undo_stack.size()} && fresh_heading &&
                *fresh_heading < doc.paragraphs.size() &&
                doc.paragraphs[*fresh_heading].text().ends_with(": ") &&
                !keys::is(key, Tag::Backspace);

            result = dispatch_key(key);

            // After 1.
            if (was_writing && (undo_stack.size() > undo_before || undo_pushes > pushes_before))
                edited_this_session = true;
            // After 2.
            if (menu_kept_aside) {
                // Esc back to the writing reopens the kept menus; any other key that ends there
                // drops them. On screens that are neither writing nor menu they stay kept.
                if (screen.is<Screen::Writing>()) {
                    if (keys::is(key, Tag::Esc)) {
                        bring_back_kept_menus(*this);
                    } else {
                        menu_kept_aside.reset();
                    }
                } else if (screen.is<Screen::Menu>() && !keys::is(key, Tag::Esc) && !return_page) {
                    menu_kept_aside.reset();
                }
            }
            // After 3.
            if (!(screen.is<Screen::Menu>() && !menu_stack.empty())) menu_from_writing = false;
            // After 4.
            if (fresh_heading &&
                (cursor.paragraph != *fresh_heading || !screen.is<Screen::Writing>()))
                drop_title_label(*this);
            // After 5.
            if (chapter_waits && !fresh_heading && edit_count > edits_before) {
                // The edits this key made to the title are marked as joined. If the count rose by
                // 2 and the stack holds 12, entries 10 and 11 are marked; a rise of 5 over a stack
                // of 3 is cut to 3, so the start cannot fall below zero.
                const std::uint64_t grew = edit_count - edits_before;
                const std::size_t marks =
                    static_cast<std::size_t>(std::min<std::uint64_t>(grew, undo_stack.size()));
                for (std::size_t i = undo_stack.size() - marks; i < undo_stack.size(); ++i)
                    undo_stack[i].joined = true;
            }
            // After 7: the offer to paste another clip instead is withdrawn.
            if (!screen.is<Screen::Menu>()) just_pasted.reset();
            // After 8.
            last_key_typed = keys::is_char(key) && !key.ctrl && !key.alt;
            if (!keys::is(key, Tag::Esc)) suggestion_dismissed = false;
            // After 9.
            if (switch_to) {
                // A document to switch to replaces whatever the routing answered.
                result = DesktopAction::open(std::move(*switch_to));
                switch_to.reset();
            }
            // After 10.
            keep_recovery_copy(std::chrono::nanoseconds::zero());
        }
    }

    // 12. The end of every key.
    if (letters_at_closing && !letter_app) {
        // With no letter left open, the interrupted closing resumes and overrides the key's own
        // result.
        letters_at_closing = false;
        result = DesktopAction::quit();
    }
    // Every quit that gets this far, the resumed one included, is held back if letters_or_screen
    // gives another screen than Closing.
    if (result.is(DesktopAction::Tag::Quit) &&
        !letters_or_screen(Screen::Closing{}).is<Screen::Closing>())
        result = DesktopAction::none();

    page_bookkeeping(*this, key, before.page);

    if (screen.is<Screen::Writing>() && before.no_selection && selection_range())
        tick_tour_item("Selected");
    if (before.screen.is<Screen::Menu>() && screen.is<Screen::Writing>() && keys::is(key, Tag::Esc))
        tick_tour_item("MenuAway");
    // The time is set when Esc opens a menu from the writing with nothing stacked, stays while
    // menus show, and clears on any other screen.
    if (before.screen.is<Screen::Writing>() && screen.is<Screen::Menu>() &&
        keys::is(key, Tag::Esc) && stack.empty()) {
        menu_opened_by_esc_at = monotonic_now();
    } else if (!screen.is<Screen::Menu>()) {
        menu_opened_by_esc_at.reset();
    }
    offer_lessons();

    if (before.usage_screen) note_screen(*before.usage_screen, usage_screen_name());
    return leave(std::move(result));
}

}  // namespace qw
