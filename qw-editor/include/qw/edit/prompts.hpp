#pragma once
// The editor's one-line prompts, its menus kept current, and the child Apps that show letters
// and documents beside or instead of the writing (the App members are declared in app.hpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

struct App;

// With the flag set, every "⌫" becomes the two characters the interface font draws as the
// Backspace key.
std::string replace_erase_symbol(bool flag, std::string_view text);

// The letters as a stack (those turned past, the open one, those waiting): an App for the one
// at `index`, drawn beside the writing; none past the end.
std::optional<App> letter_entry_app(const App& app, std::size_t index);

}  // namespace qw
