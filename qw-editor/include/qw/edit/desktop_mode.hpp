#pragma once
// The process-wide desktop switch: the windowed program sets it once at start-up, and help and
// label texts then use their desktop wording.

namespace qw {

void set_desktop_mode();
bool desktop_mode();

}  // namespace qw
