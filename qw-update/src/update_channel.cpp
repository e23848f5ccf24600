/*
 * Maps the updates setting to a channel, with an empty setting counting as "on", and tells whether
 * the running version is ahead of the listed one.
 */
#include "qw/update/semantic_version.hpp"
#include "qw/update/update_services.hpp"

namespace qw {

std::optional<UpdateChannel> channel_of_setting(std::string_view updates) {
    if (updates == "betas") return UpdateChannel::Beta;
    if (updates == "on" || updates.empty()) return UpdateChannel::Stable;
    return std::nullopt;
}

bool running_is_newer(bool beta, std::string_view running, std::string_view list_version) {
    if (beta) return false;
    const std::optional<SemanticVersion> own = parse_semantic_version(running);
    const std::optional<SemanticVersion> listed = parse_semantic_version(list_version);
    // A version text that doesn't parse gives false.
    return own && listed && compare_update_order(*own, *listed) > 0;
}

}  // namespace qw
