#pragma once
// The window system under the Shell: SDL's video subsystem, the one window and its surface, the
// event loop with its timed waits, and presenting frames.
#include <array>
#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "qw/shell.hpp"

namespace qw {

// The hints SDL needs before it starts, then its video subsystem; the error when it cannot.
std::expected<void, std::string> start_window_system();

// A display that is busy as the program starts may refuse the first connections: `connect` is
// tried again after each pause of `pauses` (about two seconds in all); the last error when every
// try fails.
inline constexpr std::array<std::chrono::milliseconds, 4> kDisplayRetryPauses{
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(500),
    std::chrono::milliseconds(750)};
std::expected<void, std::string> connect_with_retries(
    const std::function<std::expected<void, std::string>()>& connect,
    const std::function<void(std::chrono::milliseconds)>& pause);

// For tests: the next `count` connections to the display fail.
void fail_next_display_connections(int count);

// Whether the system clipboard is there to use (it comes with the video subsystem).
bool open_clipboard();

// Runs the loop until it ends: the window made on the first pass, events handed to the Shell,
// frames painted and presented; saves the open piece on the way out.
void run_window_loop(Shell& shell);

// For tests: the next window creation fails as if the system refused it.
void fail_next_window_creation();

}  // namespace qw
