#pragma once
// Keys the editor knows, key presses, and the writer's recorded macros.
#include <cstdint>
#include <map>
#include <vector>

namespace qw {

enum class Key : std::uint8_t {
    Char,
    Enter,
    Tab,
    Backspace,
    Delete,
    Escape,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F7,
};

struct KeyEvent {
    Key key = Key::Char;
    char32_t character = 0;  // for Key::Char
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const KeyEvent&) const = default;
};

// One list of key presses per one-character name.
using MacroTable = std::map<char32_t, std::vector<KeyEvent>>;

// The config folder's "macros" file; no file gives an empty table.
MacroTable load_macros();

}  // namespace qw
