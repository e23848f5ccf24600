#pragma once
// Screenplay completions: the rest of a heading, cue or transition written earlier, the speaker
// whose turn it is, or a character's name in an action line, offered at the cursor; and the
// earlier speaker's cue put back when a new cue interrupts a speech.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "qw/document.hpp"
#include "qw/edit/position.hpp"

namespace qw {

struct App;

// Writes the offer at the cursor out as one edit; false when there was none.
bool accept_suggestion(App& app);

// When cue `cue` stands in the middle of a speech, puts the earlier speaker's cue back after
// paragraph `after`, joined to the edit before it for undo. The speaker's name in capitals, or
// none when nothing was done.
std::optional<std::string> resume_speaker(App& app, std::size_t cue, std::size_t after);

// Inserts the paragraph after paragraph `after` as one edit, the cursor left at `cursor`; false
// when the edit was refused.
bool insert_paragraph_after(App& app, std::size_t after, Paragraph paragraph, Position cursor);

// The first record pushed since `pushes_before` goes back with the one under it, so one undo
// takes back both edits.
void join_to_previous_edit(App& app, std::uint64_t pushes_before);

}  // namespace qw
