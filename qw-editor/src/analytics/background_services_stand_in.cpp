// Stand-ins until the usage statistics are sent and the thank-you text is fetched: nothing goes
// to the network, no text ever comes back, nothing is queued and no notice is shown.
#include "qw/analytics/background_services.hpp"

namespace qw {

std::string copy_id() {
    return {};
}

std::optional<std::string> fetch_thanks(std::string_view, std::uint64_t) {
    return std::nullopt;
}

void record_opened(std::string_view) {}

void send_outbox() {}

void refresh_flags_background() {}

std::optional<std::string> usage_notice() {
    return std::nullopt;
}

void start_feedback_sender() {}

}  // namespace qw
