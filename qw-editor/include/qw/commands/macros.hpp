#pragma once
// The writer's macros: recorded key presses kept under a one-character name, and the config
// folder's "macros" file that holds them.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/keys.hpp"

namespace qw {

struct MacroStore {
    // The "macros" file; none when no config folder is known (nothing is then written).
    std::optional<std::filesystem::path> path;
    // By name, in the order of the names' code points.
    MacroTable macros;

    // The config folder's file, read tolerantly: what can't be read is left out, and a missing
    // or unreadable file gives an empty store.
    static MacroStore load();
    // The macros of the file's text, read by the same rules.
    static MacroTable parse(std::string_view text);
    // The whole file, replaced in one piece; the error is the system's text.
    std::expected<void, std::string> save() const;
    // The file's text for these macros.
    std::string text() const;
};

// One key as a line of the file, without its "\n": "C-S-char:x", "F12", "Enter".
std::string macro_key_line(const KeyEvent& key);
// The key of one line of the file, or none when the line names no key.
std::optional<KeyEvent> parse_macro_key_line(std::string_view line);

// The text that names a macro's contents: "“Hello↵” (6 keys)", or "3 keys" when its keys type
// nothing.
std::string macro_summary(const std::vector<KeyEvent>& keys);

}  // namespace qw
