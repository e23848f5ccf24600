#pragma once
// The sender of notes for the suggestions box, as the editor's tick reads it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qw {

// Idle: nothing being sent; Busy: a note is on its way; Kept: the note could not go yet and waits
// in the outbox.
enum class FeedbackSenderState : std::uint8_t { Idle, Busy, Kept };

// Process-wide, read without waiting.
FeedbackSenderState feedback_sender_state();

// "picture.png" in the data folder's "feedback" folder, where the screen picture for a note is
// kept; none without a data folder.
std::optional<std::filesystem::path> feedback_picture_path();
// Whether a picture of the screen can go with the note: the window can take one and its file is
// there.
bool feedback_picture_ready(bool can_take_picture);
// The usage event of the writer giving their name (never the name itself).
void record_named(std::string_view version);

}  // namespace qw
