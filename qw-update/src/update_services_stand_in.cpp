// Stand-ins until the update list is fetched and checked: nothing goes to the network, no
// version is ever found and the setting is never decided.
#include "qw/update/update_services.hpp"

namespace qw {

bool settle_updates_setting(std::string_view, std::optional<std::string_view>) {
    return false;
}

std::optional<std::string> latest_version_text(std::uint64_t) {
    return std::nullopt;
}

CheckOutcome check_and_fetch_update(std::string_view, bool, const CheckProgress&) {
    return CheckOutcome{CheckOutcome::Kind::None, {}, std::nullopt};
}

std::optional<StartupOffer> find_update_at_start(std::string_view, bool, std::uint64_t) {
    return std::nullopt;
}

}  // namespace qw
