#pragma once
// The letters' side of the background threads: keeping the makers' letters text, and the loop
// that looks for new letters on its period or when woken.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace qw {

// Keeps the makers' letters text; true when it differs from what was kept.
bool store_letters_text(std::string_view text);

// Waits up to the milliseconds for a wake; true when one came.
using LettersWake = std::function<bool(std::uint64_t millis)>;
// Tells the interface that the letters changed.
using LettersChangedPost = std::function<void()>;

// Runs for the life of the process: looks every `period` seconds (its own default without
// one) or as soon as it is woken.
void run_letters_loop(std::optional<std::uint64_t> period, const LettersWake& wake,
                      const LettersChangedPost& changed);

}  // namespace qw
