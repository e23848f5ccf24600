#pragma once
// The letters shown in the window, as the commands and the key handling reach them.
#include <cstdint>
#include <optional>

#include "qw/commands/desktop_action.hpp"
#include "qw/commands/keys.hpp"

namespace qw {

struct App;
struct SheetCamera;

// The next number of the one process-wide counter; each opening of a letter list or of the
// Your letters stack takes one, so the painters can tell one showing from the next.
std::uint64_t next_letters_serial();

// Zoom 1 and no pan: the whole sheet as it lies.
void rest_at_real_size(SheetCamera& camera);

// Your letters: the unread letters when there are any, else those read, the newest first, to
// read again; "No letters yet" without any.
void show_your_letters(App& app);

// The keys that end the closing while letters shown at closing are open: Ctrl+Q on an open
// letter (read), Ctrl+Q or Esc on a sealed one (kept for next time). Quit, or none when the
// key is not one of them.
std::optional<DesktopAction> closing_letter_key(App& app, const KeyEvent& key);

}  // namespace qw
