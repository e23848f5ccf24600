#pragma once
// What the shell tells the writer, and the screen's picture and pixel density.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qw/frame.hpp"

namespace qw {

struct App;
struct Painter;
struct TuiState;

// "Couldn't open “{}”: {}" with the path's name without extension (the whole path when it has
// none) and the error cut before " (os error".
std::string describe_io_error(const std::filesystem::path& path, std::string_view error);

// The text before the first " (os error", else the whole text.
std::string cut_os_error(std::string_view text);

// Puts an update status text into the App: the kept text, and the update entry of an open menu.
void replace_notice(App& app, std::string_view status_text);

void set_status_text(App& app, std::string_view text);

// The screen the writer was looking at, for the feedback picture.
std::optional<Frame> render_screen_for_picture(App& app, Painter& painter, std::uint32_t width,
                                               std::uint32_t height, TuiState& tui);

// The screen's pixels per millimetre for a monitor `monitor_width` pixels wide: from
// "QW_SCREEN_MM" (width x height, above 50 and 30), else the X server's figures; none outside
// 1 to 30.
std::optional<float> pixels_per_mm(std::uint32_t monitor_width);
// The same, given the variable's value and the X server's (width px, width mm) when known.
std::optional<float> pixels_per_mm_from(const char* screen_mm, std::uint32_t monitor_width,
                                        std::optional<std::pair<int, int>> x_screen);

}  // namespace qw
