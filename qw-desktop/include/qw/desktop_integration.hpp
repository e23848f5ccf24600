#pragma once
// The program's place on the desktop when it runs as an AppImage: its menu entry and icon.

namespace qw {

// Called once at start-up, before the window loop exists; does anything only in an AppImage run.
void integrate_with_desktop();

}  // namespace qw
