#pragma once
// What the background threads ask of the usage statistics: this copy's id, the "opened" event,
// sending what is queued and refreshing the flags; the notice that statistics are on, and the
// feedback sender.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qw/analytics/identity.hpp"  // copy_id

namespace qw {

// The "opened" usage event of this run.
void record_opened(std::string_view version);
// Sends the queued usage events.
void send_outbox();
// Asks the flags service for this copy's flags within `seconds` and keeps the answer.
void refresh_flags(std::uint64_t seconds);
// Refreshes the feature flags within 15 seconds.
void refresh_flags_background();
// The one-time notice that usage statistics are on, or none. From then until
// usage_notice_shown, nothing is sent for usage and no flags are asked for: recorded events
// wait in the queue.
std::optional<std::string> usage_notice();
// The notice has been drawn in the writer's window: it counts as told, and sending may begin.
void usage_notice_shown();
// Starts the thread that sends the feedback outbox.
void start_feedback_sender();

}  // namespace qw
