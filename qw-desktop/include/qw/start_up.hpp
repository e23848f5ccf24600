#pragma once
// The program's entry: the process prepared, the first editor state, the Shell, the threads and
// the window loop.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qw {

struct StartArguments {
    bool updated = false;              // a restart after an update
    std::optional<std::string> place;  // the screen and cursor to come back to
    std::optional<std::string> path;   // a piece, or a file to bring in
    bool operator==(const StartArguments&) const = default;
};

// The arguments after the program's own name.
StartArguments parse_arguments(std::span<const std::string> arguments);

// "QW_LETTERS_EVERY": a whole number above 0, decimal digits with an optional "+".
std::optional<std::uint64_t> letters_period(const char* text);

// "QW_NO_SPLASH": the splash shows unless this is an update restart or the value is exactly "1".
bool splash_wanted(bool updated, const char* no_splash);

// The first editor state: the piece of the start path (the start screen with the reason when it
// does not open), else the newest piece or the start screen.
struct App;
App first_app(const StartArguments& args);

// The threads the start leaves running: the look-up at start (not after an update restart), the thank-you
// fetch, the signal watcher, the usage sender, the letters loop (its wake channel's sender goes
// into the Shell) and, last, the update check.
struct Shell;
void start_background_threads(Shell& shell, bool updated);

// The whole program; its exit status.
int run_quenwick(int argc, char** argv);

}  // namespace qw
