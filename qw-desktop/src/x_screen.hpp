#pragma once
// The X server's default screen: its width in pixels and in millimetres.
#include <optional>
#include <utility>

namespace qw {

// None without "DISPLAY" or when the server can't be reached.
std::optional<std::pair<int, int>> x_screen_figures();

}  // namespace qw
