// Stand-ins until the thank-you text is fetched and the flags refreshed: no text ever comes back.
#include "qw/analytics/background_services.hpp"

namespace qw {

std::optional<std::string> fetch_thanks(std::string_view, std::uint64_t) {
    return std::nullopt;
}

void refresh_flags(std::uint64_t) {}

void refresh_flags_background() {}

void start_feedback_sender() {}

}  // namespace qw
