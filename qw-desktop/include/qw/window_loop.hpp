#pragma once
// The window system under the Shell: SDL's video subsystem, the one window and its surface, the
// event loop with its timed waits, and presenting frames.
#include <expected>
#include <string>

#include "qw/shell.hpp"

namespace qw {

// The hints SDL needs before it starts, then its video subsystem; the error when it cannot.
std::expected<void, std::string> start_window_system();

// Whether the system clipboard is there to use (it comes with the video subsystem).
bool open_clipboard();

// Runs the loop until it ends: the window made on the first pass, events handed to the Shell,
// frames painted and presented; saves the open piece on the way out.
void run_window_loop(Shell& shell);

// For tests: the next window creation fails as if the system refused it.
void fail_next_window_creation();

}  // namespace qw
