// Stand-ins until the thank-you text is fetched: no text ever comes back.
#include "qw/analytics/background_services.hpp"

namespace qw {

std::optional<std::string> fetch_thanks(std::string_view, std::uint64_t) {
    return std::nullopt;
}

}  // namespace qw
