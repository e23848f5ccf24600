#pragma once
// The small record files of the data folder that remember what happened to each letter.
#include <string_view>

namespace qw {

// Keeps a feedback note's id and its opening words in "sent-notes", so that a later letter from
// the makers can quote them.
void record_sent_note(std::string_view id, std::string_view text);

}  // namespace qw
