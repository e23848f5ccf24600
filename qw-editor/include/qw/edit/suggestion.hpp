#pragma once
// Screenplay completions: a name or heading offered at the cursor.

namespace qw {

struct App;

// Writes the offer at the cursor out as one edit; false when there was none.
bool accept_suggestion(App& app);

}  // namespace qw
