// The keys of an open letter: breaking its seal, zooming its sheet, turning its pages and
// going from letter to letter, putting the letters away. Each row is tried in turn; the first
// whose situation holds takes the key.
#include "../commands/key_helpers.hpp"
#include "qw/app.hpp"
#include "qw/letters/letter_state.hpp"
#include "qw/letters/records.hpp"

namespace qw {

namespace {

using Tag = Key::Tag;

bool ctrl_q(const KeyEvent& key) {
    return key.ctrl && !key.alt && keys::letter(key, 'q');
}

bool sealed(const App& app) {
    return app.letter_app && app.letter_app->seal_state.is(SealState::Kind::Sealed);
}

// Ctrl with "+", "=", "-" or "0", without Alt.
std::optional<char32_t> zoom_key(const KeyEvent& key) {
    if (!key.ctrl || key.alt || !keys::is_char(key)) return std::nullopt;
    const char32_t c = key.key.character;
    if (c == U'+' || c == U'=' || c == U'-' || c == U'0') return c;
    return std::nullopt;
}

// Enter and Esc on a letter being read back after posting.
void posted_key(App& app, Tag tag) {
    switch (tag) {
        case Tag::Enter: {
            const auto [page, pages] = App::page_position(app.letter_app.get());
            if (page + 1 < pages) {
                app.turn_letter_page(true);
            } else {
                app.return_from_letter();
            }
            break;
        }
        case Tag::Esc:
            app.return_from_letter();
            break;
        case Tag::Left:
        case Tag::Up:
        case Tag::PageUp:
            app.turn_letter_page(false);
            break;
        case Tag::Right:
        case Tag::Down:
        case Tag::PageDown:
            app.turn_letter_page(true);
            break;
        default:
            break;
    }
}

// The letters that arrived, or those read again from Your letters.
void reading_key(App& app, Tag tag) {
    const auto [page, pages] = App::page_position(app.letter_app.get());
    const bool last_page = page + 1 >= pages;
    const bool again = !app.stack.empty();
    const bool letter_follows =
        again ? app.read_again_index + 1 < app.stack.size() : !app.letters_waiting.empty();
    const auto enter = [&] {
        if (!letter_follows && last_page) {
            app.put_letters_away();
        } else {
            app.turn_letter_page(true);
        }
    };
    switch (tag) {
        case Tag::Right:
        case Tag::PageDown:
            app.turn_letter_page(true);
            break;
        case Tag::Enter:
            enter();
            break;
        case Tag::Esc:
            // The rest of the letter is passed over in one press, however many pages it has.
            if (again || !letter_follows) {
                app.put_letters_away();
            } else {
                if (!last_page) app.letter_app->screen = Screen::Page{pages - 1};
                app.turn_letter_page(true);
            }
            break;
        case Tag::Left:
        case Tag::PageUp:
            app.turn_letter_page(false);
            break;
        case Tag::Up:
            if (page > 0) app.turn_letter_page(false);
            break;
        case Tag::Down:
            if (!last_page) app.turn_letter_page(true);
            break;
        default:
            break;
    }
}

}  // namespace

std::optional<DesktopAction> closing_letter_key(App& app, const KeyEvent& key) {
    if (!app.letters_at_closing || !app.letter_app) return std::nullopt;
    const bool is_sealed = sealed(app);
    if (!(ctrl_q(key) || (is_sealed && keys::is(key, Tag::Esc)))) return std::nullopt;
    // A sealed letter stays unread, kept for next time.
    if (is_sealed) app.open_letter_id.reset();
    app.put_letters_away();
    app.letters_at_closing = false;
    return DesktopAction::quit();
}

// The closing rows come first, from the key handling, before the key an arriving letter
// swallows; this is the rest of the table.
DesktopAction App::letter_key(const KeyEvent& key) {
    const DesktopAction none = DesktopAction::none();
    if (keys::ctrl_letter(key, 'f', true)) {
        open_feedback_field();
        return none;
    }
    App& letter = *letter_app;
    if (sealed(*this)) {
        if (keys::is(key, Tag::Enter)) {
            letter.seal_state = SealState::broken(monotonic_now());
            if (open_letter_id && !open_letter_id->empty()) mark_letter_opened(*open_letter_id);
            first_letter_ever = false;
        } else if (keys::is(key, Tag::Esc)) {
            open_letter_id.reset();
            put_letters_away();
        }
        return none;
    }
    if (letter.arrival_phase == 1) {
        letter.arrival_phase = 2;
        return none;
    }
    if (const std::optional<char32_t> zoom = zoom_key(key); zoom && zoomable) {
        last_page_at.reset();
        if (*zoom == U'0') {
            rest_at_real_size(sheet_camera);
            sheet_camera.animate = true;
        } else {
            (void)sheet_camera.zoom_step(*zoom != U'-');
        }
        zoom_hint = true;
        return none;
    }
    zoom_hint = false;
    if (!key.ctrl && !key.alt && (keys::is(key, Tag::Up) || keys::is(key, Tag::Down)) &&
        sheet_camera.scroll_page(keys::is(key, Tag::Down)))
        return none;
    if (!key.ctrl && !key.alt && keys::letter(key, 'r'))
        if (std::optional<DesktopAction> replied = reply_to_letter(key)) return *replied;
    if (letter_preview) return letter_preview_key(key);
    if (answered_letter_open) return answered_letter_key(key);
    last_page_at.reset();
    if (posted_view) {
        posted_key(*this, key.key.tag);
    } else {
        reading_key(*this, key.key.tag);
    }
    return none;
}

}  // namespace qw
