#pragma once
// The sender of notes for the suggestions box, as the editor's tick reads it.
#include <cstdint>

namespace qw {

// Idle: nothing being sent; Busy: a note is on its way; Kept: the note could not go yet and waits
// in the outbox.
enum class FeedbackSenderState : std::uint8_t { Idle, Busy, Kept };

// Process-wide, read without waiting.
FeedbackSenderState feedback_sender_state();

// Whether a picture of the screen will go with the note: the window can take one and it was
// taken.
bool feedback_picture_ready(bool can_take_picture);

}  // namespace qw
