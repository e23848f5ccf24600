#pragma once
// Frame events for end-to-end tests: in a test run, "QW_E2E_EVENTS" names a file that gets one
// line per presented frame, so a test waits for what the program says it shows instead of for
// its pixels to hold still.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

struct Screen;
struct Shell;

// The name the screen has in the code: "Writing", "Menu", "Reader", "Page", …
std::string_view screen_type_name(const Screen& screen);

// Whether anything on the window still moves: the splash, an animation or transition, a slide,
// a paragraph move or kind change still settling, a sheet still being made.
bool shell_still_moving(const Shell& shell);

// One frame's line, fields split by tabs: the frame's number, the screen shown, "moving" or
// "still", the open piece's "saved" or "modified", the milliseconds from the window's opening
// to the frame's start, the key presses taken so far, and which one of its kind the screen is
// (a menu's title, the reader's document, a field's kind; empty for the rest), the status
// line's message (empty without one), and the milliseconds from the frame's start until now,
// when it has been presented. Ends with a line end.
std::string frame_event_line(const Shell& shell, std::uint64_t number);

// Notes the frame just presented: whether it still moved, and its line appended to the file
// when a test run asked for one.
void note_presented_frame(Shell& shell);

}  // namespace qw
