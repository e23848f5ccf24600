#include "qw/window_keys.hpp"

#include "qw/cell_layer.hpp"
#include "qw/screen_painters.hpp"
#include "qw/tui_state.hpp"
#include "qw/writing_frame.hpp"
#include "qw/desktop_actions.hpp"
#include "qw/edit/clock.hpp"
#include "qw/unicode.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

ClipboardAccess& clipboard_slot() {
    static ClipboardAccess access;
    return access;
}

std::pair<std::uint32_t, std::uint32_t>& pointer_window() {
    static std::pair<std::uint32_t, std::uint32_t> size{0, 0};
    return size;
}

// The first character of a UTF-8 text; none for an empty or ill-formed one.
std::optional<char32_t> first_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || n > text.size()) return std::nullopt;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t i = 1; i < n; ++i) {
        const auto d = static_cast<unsigned char>(text[i]);
        if ((d >> 6) != 0x2) return std::nullopt;
        v = v << 6 | (d & 0x3f);
    }
    return v;
}

bool is_control_character(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool is_help_key(const KeyEvent& key) {
    if (key.key.tag != Key::Tag::Char || !key.ctrl) return false;
    const char32_t c = key.key.character;
    return c == U'/' || c == U'?' || c == U'H' || c == U'_' || c == U'h';
}

bool is_modifier_key(WindowKey::Named named) {
    return named == WindowKey::Named::Alt || named == WindowKey::Named::AltGraph ||
           named == WindowKey::Named::Control || named == WindowKey::Named::Super;
}

}  // namespace

void set_clipboard_access(ClipboardAccess access) {
    clipboard_slot() = access;
}

ClipboardAccess clipboard_access() {
    return clipboard_slot();
}

bool is_altgr(bool altgr_modifier, bool right_alt, const std::optional<std::string>& text,
              std::optional<char32_t> unmodified) {
    if (altgr_modifier) return true;
    if (!right_alt || !text || !unmodified) return false;
    std::string own;
    append_utf8(own, *unmodified);
    if (*text == own) return false;
    if (*unmodified >= U'a' && *unmodified <= U'z') {
        std::string upper;
        append_utf8(upper, *unmodified - U'a' + U'A');
        if (*text == upper) return false;
    }
    return true;
}

std::optional<KeyEvent> convert_key(const WindowKey& key, const HeldModifiers& modifiers) {
    KeyEvent event;
    event.ctrl = modifiers.control || modifiers.super;
    event.alt = modifiers.alt;
    event.shift = modifiers.shift;
    using N = WindowKey::Named;
    switch (key.named) {
        case N::Enter: event.key = Key::plain(Key::Tag::Enter); break;
        case N::Tab: event.key = Key::plain(Key::Tag::Tab); break;
        case N::Space: event.key = Key::typed(U' '); break;
        case N::Down: event.key = Key::plain(Key::Tag::Down); break;
        case N::Left: event.key = Key::plain(Key::Tag::Left); break;
        case N::Right: event.key = Key::plain(Key::Tag::Right); break;
        case N::Up: event.key = Key::plain(Key::Tag::Up); break;
        case N::End: event.key = Key::plain(Key::Tag::End); break;
        case N::Home: event.key = Key::plain(Key::Tag::Home); break;
        case N::PageDown: event.key = Key::plain(Key::Tag::PageDown); break;
        case N::PageUp: event.key = Key::plain(Key::Tag::PageUp); break;
        case N::Backspace: event.key = Key::plain(Key::Tag::Backspace); break;
        case N::Delete: event.key = Key::plain(Key::Tag::Delete); break;
        case N::Escape: event.key = Key::plain(Key::Tag::Esc); break;
        case N::F:
            if (key.number < 1 || key.number > 12) return std::nullopt;
            event.key = Key::function(key.number);
            break;
        case N::None: {
            const std::optional<char32_t> c = first_character(key.text);
            if (!c) return std::nullopt;
            char32_t ch = *c;
            if (event.ctrl && ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
            event.key = Key::typed(ch);
            break;
        }
        default:
            return std::nullopt;
    }
    return event;
}

bool paste_from_clipboard(Shell& shell, const KeyEvent& key) {
    if (key.key.tag != Key::Tag::Char || key.key.character != U'v' || !key.ctrl || key.alt ||
        key.shift)
        return false;
    if (!shell.clipboard) return false;
    const ClipboardAccess access = clipboard_access();
    if (access.read == nullptr) return false;
    const std::optional<std::string> text = access.read();
    if (!text || text->empty() || text == shell.copied_text) return false;
    return shell.app.paste_into_field(*text);
}

void handle_key_input(Shell& shell, const WindowKey& input) {
    if (is_modifier_key(input.named)) return;
    const SteadyTime now = monotonic_now();
    if (!input.pressed) {
        if (shell.hold_key && shell.hold_key->physical == input.physical) {
            const SteadyTime pressed_at = shell.hold_key->at;
            shell.hold_key.reset();
            if (now - pressed_at >= 350ms && shell.app.shortcuts_shown) {
                shell.app.shortcuts_shown = false;
                request_redraw(shell);
            }
        }
        return;
    }
    ++shell.keys_taken;
    if (shell.quit_at) {
        shell.quit_at = now - 60s;
        return;
    }
    if (shell.update_notice) {
        shell.update_notice.reset();
        shell.splash = false;
        request_redraw(shell);
        return;
    }
    if (shell.splash) {
        shell.splash = false;
        request_redraw(shell);
        return;
    }
    shell.last_input_at = now;

    // With Control held, a named key or a control character stands as the key the layout gives
    // without modifiers, so Ctrl+letter arrives as the letter.
    WindowKey chosen = input;
    if (shell.modifiers.control && input.unmodified && !is_control_character(*input.unmodified)) {
        const std::optional<char32_t> c = first_character(input.text);
        const bool named = input.named != WindowKey::Named::None;
        if (named || !c || is_control_character(*c)) {
            chosen.named = WindowKey::Named::None;
            chosen.text.clear();
            append_utf8(chosen.text, *input.unmodified);
        }
    }
    const std::optional<KeyEvent> key = convert_key(chosen, shell.modifiers);
    if (!key) return;

    if (is_help_key(*key)) {
        if (input.repeat) return;
        shell.hold_key = HeldKey{now, input.physical};
    }

    const bool typing_key = key->key.tag == Key::Tag::Char || key->key.tag == Key::Tag::Enter ||
                            key->key.tag == Key::Tag::Backspace;
    if (shell.app.in_writing_view() && typing_key)
        shell.tui.typing = !key->ctrl && !key->alt;
    else
        shell.tui.typing = false;

    if (!shell.app.lock_state.is_open()) {
        const DesktopAction action = shell.app.handle_key(*key);
        perform_desktop_action(shell, action);
        return;
    }
    if (input.repeat && key->key.tag == Key::Tag::Char && !key->ctrl && !key->alt &&
        shell.app.hold_for_accents(key->key.character)) {
        perform_desktop_action(shell, DesktopAction::none());
        return;
    }
    if (paste_from_clipboard(shell, *key)) {
        perform_desktop_action(shell, DesktopAction::none());
        return;
    }
    const DesktopAction action = shell.app.handle_key(*key);
    perform_desktop_action(shell, action);
}

void set_pointer_window_size(std::uint32_t width, std::uint32_t height) {
    pointer_window() = {width, height};
}

namespace {

void pointer_to_editor(Shell& shell, PointerEvent::Kind kind) {
    const auto [w, h] = pointer_window();
    std::optional<TextCell> position;
    if (const auto cell = cell_at_pixel(shell.painter, w, h, shell.cursor.first, shell.cursor.second))
        if (const auto at = cell_to_text_position(shell.tui, cell->first, cell->second,
                                                  kind != PointerEvent::Kind::Press))
            position = TextCell{at->first, at->second};
    if (!position && kind != PointerEvent::Kind::Release) return;
    if (shell.app.handle_pointer(PointerEvent{position, kind, shell.modifiers.shift}))
        request_redraw(shell);
}

}  // namespace

void handle_pointer_moved(Shell& shell, float x, float y) {
    shell.cursor = {x, y};
    if (shell.button_down) pointer_to_editor(shell, PointerEvent::Kind::Drag);
}

void handle_left_button(Shell& shell, bool pressed) {
    shell.button_down = pressed;
    if (pressed && (shell.splash || shell.update_notice || shell.quit_at)) return;
    pointer_to_editor(shell, pressed ? PointerEvent::Kind::Press : PointerEvent::Kind::Release);
}

float wheel_steps(double dy, bool in_lines, float cell_height) {
    return in_lines ? static_cast<float>(dy * -2) : static_cast<float>(-dy / cell_height);
}

void handle_wheel(Shell& shell, double dx, double dy, bool in_lines) {
    if (!shell.app.lock_state.is_open()) return;
    if (shell.app.letter_app) {
        if (in_lines)
            shell.app.scroll_by(true, dx * 40, dy * 40);
        else
            shell.app.scroll_by(false, dx, dy);
    } else {
        shell.app.on_wheel(wheel_steps(dy, in_lines, cell_height(shell.painter)));
    }
    request_redraw(shell);
}

void handle_focus(Shell& shell, bool gained) {
    if (gained) shell.letters_wake.send();
    if (shell.app.focus_changed(gained)) request_redraw(shell);
}

void handle_visibility(Shell& shell, bool shown) {
    if (shown) {
        shell.letters_wake.send();
        return;
    }
    if (shell.app.focus_changed(false)) request_redraw(shell);
}

void handle_close_request(Shell& shell) {
    const Screen answer = shell.app.close_requested();
    if (answer.is<Screen::Closing>()) shell.quit_at = monotonic_now();
    request_redraw(shell);
}

}  // namespace qw
