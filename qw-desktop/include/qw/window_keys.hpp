#pragma once
// Keys, pointer, wheel, focus and the close request, as the window reports them, turned into
// the editor's calls.
#include <cstdint>
#include <optional>
#include <string>

#include "qw/commands/keys.hpp"
#include "qw/shell.hpp"

namespace qw {

// A key as the window reports it, stripped of the window system's own types.
struct WindowKey {
    enum class Named : std::uint8_t {
        None,  // a character key: `text` holds what it typed, when anything
        Enter,
        Tab,
        Space,
        Down,
        Left,
        Right,
        Up,
        End,
        Home,
        PageDown,
        PageUp,
        Backspace,
        Delete,
        Escape,
        F,         // `number` 1 to 24
        Alt,       // the modifier keys themselves
        AltGraph,
        Control,
        Super,
        Other,  // Insert, media keys and every other named key
    };
    Named named = Named::None;
    std::uint8_t number = 0;
    std::string text;                      // the logical key's text, when a character
    std::optional<char32_t> unmodified;    // the key as the layout gives it without modifiers
    std::uint32_t physical = 0;            // the key's place on the keyboard
    bool repeat = false;
    bool pressed = true;
};

struct KeyModifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// AltGr is not Alt: the AltGr modifier itself, or a Right Alt whose key typed a text other than
// its own character in either case.
bool is_altgr(bool altgr_modifier, bool right_alt, const std::optional<std::string>& text,
              std::optional<char32_t> unmodified);

// The editor's key for a window key, or none (the key is ignored).
std::optional<KeyEvent> convert_key(const WindowKey& key, const HeldModifiers& modifiers);

// A key press or release.
void handle_key_input(Shell& shell, const WindowKey& key);

// The system clipboard, as the window loop offers it; tests put their own in place.
struct ClipboardAccess {
    std::optional<std::string> (*read)() = nullptr;
    bool (*write)(const std::string& text) = nullptr;
};
void set_clipboard_access(ClipboardAccess access);
ClipboardAccess clipboard_access();

// Ctrl+V with outside text: true when the text went into the field or the writing.
bool paste_from_clipboard(Shell& shell, const KeyEvent& key);

// The pointer.
void handle_pointer_moved(Shell& shell, float x, float y);
void handle_left_button(Shell& shell, bool pressed);
// The window's size in pixels, which the pointer's cells are found in.
void set_pointer_window_size(std::uint32_t width, std::uint32_t height);

// The page view's step count for a vertical wheel delta.
float wheel_steps(double dy, bool in_lines, float cell_height);

// The wheel: a delta in lines or in pixels.
void handle_wheel(Shell& shell, double dx, double dy, bool in_lines);

void handle_focus(Shell& shell, bool gained);
void handle_visibility(Shell& shell, bool shown);
void handle_close_request(Shell& shell);

}  // namespace qw
