#pragma once
// Opening a chapter heading for its title, and taking an unused title label off again.
#include <cstddef>

namespace qw {

struct App;

// Puts ": " after the heading's text for its title, the cursor after it.
void add_title_label(App& app, std::size_t paragraph);

}  // namespace qw
