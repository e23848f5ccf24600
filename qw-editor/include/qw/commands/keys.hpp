#pragma once
// Keys the editor knows, key presses, and the writer's recorded macros.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace qw {

// A key: a one-byte tag; Char carries the character typed and F the function-key number.
struct Key {
    enum class Tag : std::uint8_t {
        Char,
        Enter,
        Backspace,
        Delete,
        Tab,
        Esc,
        Left,
        Right,
        Up,
        Down,
        Home,
        End,
        PageUp,
        PageDown,
        F,
    };

    Tag tag = Tag::Char;
    char32_t character = 0;   // Char: a Unicode scalar value
    std::uint8_t number = 0;  // F: 1 for F1

    static constexpr Key plain(Tag tag) { return Key{tag}; }
    static constexpr Key typed(char32_t character) { return Key{Tag::Char, character}; }
    static constexpr Key function(std::uint8_t number) { return Key{Tag::F, 0, number}; }

    // The variant's name, as keys are written in labels and in the macros file: "Esc", "F".
    std::string_view name() const;
    // For a Char of A to Z in either case, that letter in lower case; 0 for every other key.
    // Letter keys match this way only, never through the locale.
    char letter() const;

    // The same tag and, for Char and F, the same value.
    constexpr bool operator==(const Key& other) const {
        if (tag != other.tag) return false;
        if (tag == Tag::Char) return character == other.character;
        if (tag == Tag::F) return number == other.number;
        return true;
    }
};

// One key press as the editor receives it; a letter may arrive in either case.
struct KeyEvent {
    Key key;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const KeyEvent&) const = default;
};

// One list of key presses per one-character name.
using MacroTable = std::map<char32_t, std::vector<KeyEvent>>;

}  // namespace qw
