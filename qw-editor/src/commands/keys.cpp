// The names keys are written under.
#include "qw/commands/keys.hpp"

#include <array>

#include "qw/fault.hpp"

namespace qw {

namespace {

// Index = tag.
constexpr std::array<std::string_view, 15> key_names = {
    "Char", "Enter", "Backspace", "Delete", "Tab",    "Esc",      "Left", "Right",
    "Up",   "Down",  "Home",      "End",    "PageUp", "PageDown", "F",
};

}  // namespace

// Gives the key's ASCII letter in lower case, so 'Q' and 'q' both give 'q'. Other characters and
// named keys give 0, which lets callers use the result as a condition.
char Key::letter() const {
    if (tag != Tag::Char) return 0;
    if (character >= U'a' && character <= U'z') return static_cast<char>(character);
    if (character >= U'A' && character <= U'Z') return static_cast<char>(character - U'A' + 'a');
    return 0;
}

std::string_view Key::name() const {
    const auto n = static_cast<std::size_t>(tag);
    // Checked before the lookup, since indexing the array past its last name is undefined.
    if (n >= key_names.size()) internal_fault("a key tag outside the key set");
    return key_names[n];
}

}  // namespace qw
