#pragma once
// Typing one character into the piece.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

struct App;

// What a typed character becomes, and whether it replaces the character before the cursor.
struct SmartText {
    bool replace_previous = false;
    std::string text;
};

// Curly quotation marks and apostrophes, and dashes made of hyphens.
SmartText smart_punctuation(std::optional<char32_t> previous, char32_t typed);

// The text, lower-cased, begins like a scene heading ("int. ", "ext ", "i/e. "...).
bool looks_like_scene_heading(std::string_view text);

// When the text ends with a space and a hyphen after a character that is not white space: the
// hyphen's offset.
std::optional<std::size_t> ends_with_spaced_hyphen(std::string_view text);

// Puts one typed character into the piece at the cursor. Never fails: on a read-only piece the
// refusal is the status line's message.
void type_character(App& app, char32_t c);

}  // namespace qw
