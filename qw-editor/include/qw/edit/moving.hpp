#pragma once
// Moving a block of the piece one place up or down past its neighbour: a paragraph, the
// selected paragraphs, verse lines, whole stanzas or screenplay speeches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/edit/move_state.hpp"

namespace qw {

struct App;

// Alt+↑ (up) and Alt+↓. A series of moves is one undo step.
void move_block(App& app, bool up);
// Settles a screenplay move once the writer pauses: two speeches of one character that the move
// brought side by side become one. Does nothing when no move waits.
void move_paragraph(App& app);
// Every two successive Character cues, in order, with their speeches.
std::vector<SpeechPair> speech_pairs(const App& app);
// The name a cue gives: its text before " (", trimmed; none when that is empty.
std::optional<std::string> cue_name(std::string_view cue);

}  // namespace qw
