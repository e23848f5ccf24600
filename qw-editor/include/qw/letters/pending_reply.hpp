#pragma once
// A reply the writer began to a letter, waiting for the piece it is written in to open. The
// store holds one at most and belongs to the UI thread.
#include <filesystem>
#include <optional>

#include "qw/document.hpp"

namespace qw {

struct PendingReply {
    std::filesystem::path piece;  // the piece that answers
    Document letter;              // the letter answered, as it was shown
};

// Fills the store; a reply kept earlier and never taken is dropped.
void keep_pending_reply(PendingReply reply);
// Takes the reply waiting for this piece out of the store: the paths are equal by components,
// or both made canonical (a path that can't be is no match). Otherwise the store keeps it.
std::optional<PendingReply> take_pending_reply(const std::filesystem::path& piece);

}  // namespace qw
