#pragma once
// What the background threads ask of the usage statistics and the thank-you text: this copy's
// id, its thank-you text, the "opened" event, sending what is queued and refreshing the flags;
// the notice that statistics are on, and the feedback sender.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qw/analytics/identity.hpp"  // copy_id

namespace qw {

// This copy's signed thank-you text, fetched within `seconds`; none when none came or it isn't
// signed.
std::optional<std::string> fetch_thanks(std::string_view copy, std::uint64_t seconds);
// The "opened" usage event of this run.
void record_opened(std::string_view version);
// Sends the queued usage events.
void send_outbox();
// Asks the flags service for this copy's flags within `seconds` and keeps the answer.
void refresh_flags(std::uint64_t seconds);
// Refreshes the feature flags within 15 seconds.
void refresh_flags_background();
// The one-time notice that usage statistics are on, or none.
std::optional<std::string> usage_notice();
// Starts the thread that sends the feedback outbox.
void start_feedback_sender();

}  // namespace qw
