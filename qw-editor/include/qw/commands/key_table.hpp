#pragma once
// The key table: what a key press means once the screen's own keys have had their turn. Also the
// label of a key press and the width rule the painters share for the room beside the writing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qw/commands/command.hpp"
#include "qw/commands/keys.hpp"

namespace qw {

// The status-line hints of the key table. The key handling puts the key's label in place of
// "That key" in the first.
inline constexpr std::string_view not_used_hint =
    "That key isn't used. The menu shows everything you can do";
inline constexpr std::string_view indents_hint =
    "Indents are automatic. For a quotation, press Tab round to Block quote";
inline constexpr std::string_view centring_hint =
    "Headings and scene breaks centre themselves; there's no manual centring";
inline constexpr std::string_view spell_check_hint =
    "No spell checking, on purpose: nothing marks your words while you write";
inline constexpr std::string_view fonts_hint =
    "Fonts come with the page layout: Ctrl+L, then Enter";
inline constexpr std::string_view one_document_hint =
    "One document at a time: open another with qw <file> from the terminal";

// The key table's answer: a command to run, a hint for the status line, or nothing (the caller
// treats the key itself or ignores it).
struct KeyMeaning {
    enum class Tag : std::uint8_t { Command, Hint, Nothing };

    Tag tag = Tag::Nothing;
    qw::Command command;    // Command only
    std::string_view hint;  // Hint only: one of the hints above

    static constexpr KeyMeaning run(qw::Command command) {
        return KeyMeaning{Tag::Command, command, {}};
    }
    static constexpr KeyMeaning show(std::string_view hint) {
        return KeyMeaning{Tag::Hint, {}, hint};
    }
    static constexpr KeyMeaning nothing() { return KeyMeaning{}; }

    bool operator==(const KeyMeaning& other) const {
        if (tag != other.tag) return false;
        if (tag == Tag::Command) return command == other.command;
        if (tag == Tag::Hint) return hint == other.hint;
        return true;
    }
};

// The key table: a pure function of the key press.
KeyMeaning key_command(const KeyEvent& event);

// "Ctrl+Alt+Shift+F10", "Space", "Ctrl+M": the modifiers, then the key, a character in its full
// upper-case form.
std::string key_label(const KeyEvent& event);

// The columns for the panel or margin beside the writing, given the total width and the
// writing's width in columns: 0 when there is no room, else half the spare width for a margin,
// or for a panel up to 44 columns.
std::size_t beside_panel_width(std::size_t total, std::size_t writing, bool panel);

// The panel drawn at the left beside the writing, the menu's first column among them: its width
// in cells with its border, for an interface `total` cells wide. Its lines show two fewer.
std::size_t beside_column_width(std::size_t total);

}  // namespace qw
