#pragma once
// A reply the writer began to a letter, waiting for the piece it is written in to open.
#include <filesystem>
#include <optional>

#include "qw/letters/letters.hpp"

namespace qw {

// Takes the reply waiting for this piece out of the store; none when there is none.
std::optional<AnsweredLetter> take_pending_reply(const std::filesystem::path& piece);

}  // namespace qw
