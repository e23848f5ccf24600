// Stand-ins for what the key handling and the tick call of parts built later: they answer as
// though nothing were there to do.
#include "qw/analytics/feedback.hpp"

namespace qw {

// The feedback sender: until notes are sent, none is ever on its way.
FeedbackSenderState feedback_sender_state() {
    return FeedbackSenderState::Idle;
}

}  // namespace qw
