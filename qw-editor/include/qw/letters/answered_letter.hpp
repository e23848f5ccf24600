#pragma once
// Which received letter a letter being written answers, and the cheap stamp over the letters'
// record files that tells the editor when to look again.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qw/letters/exchange.hpp"

namespace qw {

// Of the received letters (in the order of "letters-posted") that the seen-letters text names,
// the newest whose sender's first word is the first word of a name (the names in order of
// preference, case folded); else the newest seen; none when none was seen.
std::optional<ReceivedLetter> answered_letter_by_name(std::span<const ReceivedLetter> received,
                                                      std::string_view seen_letters,
                                                      std::span<const std::string> names);

// Changes whenever "letters-posted", "letters-opened", "letters-read" or
// "letters-opened-elsewhere" appears, vanishes, or changes its size or modification time. Only
// compared within one run.
std::uint64_t letters_state_stamp();

}  // namespace qw
