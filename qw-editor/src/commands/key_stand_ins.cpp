// Stand-ins for what the key handling and the tick call of parts built later: they answer as
// though nothing were there to do.
#include "qw/analytics/feedback.hpp"
#include "qw/view/sheet_camera.hpp"

namespace qw {

// The letter sheets: until their zoomed view is built, the page neither scrolls nor zooms by
// keys.
bool SheetCamera::scroll_page(int) {
    return false;
}

bool SheetCamera::zoom_step(int) {
    return false;
}

// The feedback sender: until notes are sent, none is ever on its way.
FeedbackSenderState feedback_sender_state() {
    return FeedbackSenderState::Idle;
}

}  // namespace qw
