#pragma once
// When the open piece is saved without being asked. The periodic tick and the key handling call
// these conditions with the monotonic time; App::autosave does the saving.
#include <chrono>

#include "qw/app.hpp"

namespace qw {

inline constexpr std::chrono::seconds kTypingOnSaveAfter{20};
inline constexpr std::chrono::milliseconds kIdleSaveAfter{1500};
inline constexpr std::chrono::seconds kRetryAfterFailure{10};
inline constexpr std::chrono::seconds kAutosaveVersionEvery{600};
inline constexpr std::chrono::seconds kAutosaveSyncEvery{300};

// The tick's condition: `idle` is the time since the last input the window saw.
bool autosave_due_on_tick(const App& app, SteadyTime now, std::chrono::nanoseconds idle);
// The key handling's condition, checked before each key.
bool autosave_due_before_key(const App& app, SteadyTime now);

}  // namespace qw
