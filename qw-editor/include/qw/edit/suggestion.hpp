#pragma once
// Screenplay completions: a name or heading offered at the cursor.
#include <cstddef>
#include <optional>
#include <string>

namespace qw {

struct App;

// Writes the offer at the cursor out as one edit; false when there was none.
bool accept_suggestion(App& app);

// Puts the earlier speaker's cue back in front of the speech lines after paragraph `after`,
// once cue `cue` was put in the middle of a speech; the speaker's name, or none.
std::optional<std::string> resume_speaker(App& app, std::size_t cue, std::size_t after);

}  // namespace qw
