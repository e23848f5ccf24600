#pragma once
// Key presses for the tests of keys and of the prompt field.
#include <string_view>

#include "qw/commands/keys.hpp"

namespace qw::test {

// A key press with the modifiers named in `mods` ("Ctrl+Alt+Shift" and any part of it).
inline KeyEvent press(std::string_view mods, Key key) {
    return KeyEvent{key, mods.find("Ctrl") != std::string_view::npos,
                    mods.find("Alt") != std::string_view::npos,
                    mods.find("Shift") != std::string_view::npos};
}

inline KeyEvent press(std::string_view mods, Key::Tag tag) {
    return press(mods, Key::plain(tag));
}

}  // namespace qw::test
