/*
 * Looks for a newer version on the update servers; the full check installs it at once, while the
 * check at start only returns an offer. Both read the signed list first, compare its version with
 * the running one, then look up this platform's package and the program's location. The functions
 * ending in "over" take their servers, limits and location from an UpdatePlaces, which the shorter
 * ones get from update_places().
 */
#include "qw/update/update_check.hpp"

#include <fmt/format.h>

#include "qw/unicode.hpp"
#include "qw/update/own_program.hpp"

namespace qw {
namespace {

// Another system's sign of a program run from where it was unpacked, which can't be replaced.
bool translocated(const std::filesystem::path& location) {
    return utf8_lossy(location.string()).find("/AppTranslocation/") != std::string::npos;
}

std::string out_elsewhere_text(std::string_view version) {
    return fmt::format(
        "Quenwick {} is out: download it from the website (this copy can't update itself where "
        "it is)",
        version);
}

// A running version that doesn't parse is never called older: with 9.0.0 listed, "8.5.0" gives
// true, while "9.0.0" and "unknown" give false.
bool newer_than(const SemanticVersion& listed, std::string_view running) {
    const std::optional<SemanticVersion> own = parse_semantic_version(running);
    return own && compare_update_order(listed, *own) > 0;
}

}  // namespace

// The null road leaves the choice to check_and_fetch_update_over(), which then takes
// installation_road().
UpdatePlaces update_places(std::uint64_t list_seconds) {
    return UpdatePlaces{update_servers(),        exe_location(),
                        platform_key(),          CurlLimits{20, list_seconds},
                        package_download_limits, nullptr};
}

CheckOutcome check_and_fetch_update_over(std::string_view version, bool beta,
                                         const CheckProgress& progress,
                                         const UpdatePlaces& places) {
    using Kind = CheckOutcome::Kind;
    // Set when the last server tried did send a list and a signature that were then turned down.
    // It parts ListRefused from Unreachable below.
    bool refused = false;
    std::expected<UpdateList, std::string> list =
        fetch_update_list_from(places.bases, beta, places.list, &refused);
    if (!list)
        return CheckOutcome{Kind::Failed, list.error(), std::nullopt,
                            refused ? UpdateFailure::ListRefused : UpdateFailure::Unreachable};
    const std::string listed = version_text(list->version);
    if (!newer_than(list->version, version)) return CheckOutcome{Kind::None, {}, listed};
    const auto entry = list->entries.find(places.platform);
    // A newer version is out but has no package for this platform: the kind is None, and the
    // listed version goes along with it.
    if (entry == list->entries.end()) return CheckOutcome{Kind::None, {}, listed};
    if (!places.location) return CheckOutcome{Kind::Message, out_elsewhere_text(listed), listed};
    if (translocated(*places.location))
        return CheckOutcome{Kind::Message,
                            fmt::format("Quenwick {} is out. Move Quenwick to Applications and new "
                                        "versions will arrive by themselves",
                                        listed),
                            listed};
    InstallRoad& road = places.road ? *places.road : installation_road();
    // With false as the last argument, a road whose mutex is already held gives the Busy step
    // handled below.
    std::expected<void, InstallFailure> installed = install_release(
        road, list->version, entry->second, *places.location,
        [&](float fraction) {
            if (progress) progress(listed, fraction);
        },
        places.download, false);
    if (installed) return CheckOutcome{Kind::Ready, listed, listed};
    switch (installed.error().step) {
        // The staging step gets the same text as an unknown location, since in both the user has
        // to download by hand.
        case InstallFailure::Step::Staging:
            return CheckOutcome{Kind::Message, out_elsewhere_text(listed), listed};
        case InstallFailure::Step::Busy:
            return CheckOutcome{Kind::Busy, installed.error().text, listed};
        case InstallFailure::Step::Download:
        // Both steps leave the switch for the FetchFailed result, which keeps the installer's own
        // text.
        case InstallFailure::Step::Install:
            break;
    }
    return CheckOutcome{Kind::Failed, installed.error().text, listed, UpdateFailure::FetchFailed};
}

std::optional<StartupOffer> find_update_at_start_over(std::string_view running, bool beta,
                                                      const UpdatePlaces& places) {
    // Tested before the fetch, so a running version that can't be compared costs no request.
    if (!parse_semantic_version(running)) return std::nullopt;
    std::expected<UpdateList, std::string> list =
        fetch_update_list_from(places.bases, beta, places.list);
    if (!list || !newer_than(list->version, running)) return std::nullopt;
    const auto entry = list->entries.find(places.platform);
    if (entry == list->entries.end()) return std::nullopt;
    // The full check sends a message in these two cases; at start they pass in silence.
    if (!places.location || translocated(*places.location)) return std::nullopt;
    return StartupOffer{version_text(list->version), entry->second, places.location->string()};
}

CheckOutcome check_and_fetch_update(std::string_view version, bool beta,
                                    const CheckProgress& progress) {
    return check_and_fetch_update_over(version, beta, progress, update_places(30));
}

std::optional<StartupOffer> find_update_at_start(std::string_view running, bool beta,
                                                 std::uint64_t seconds) {
    return find_update_at_start_over(running, beta, update_places(seconds));
}

std::optional<std::string> latest_version_text(std::uint64_t seconds) {
    // Asks for the stable list, as false is its beta argument.
    std::expected<UpdateList, std::string> list = fetch_update_list(false, seconds);
    if (!list) return std::nullopt;
    return version_text(list->version);
}

}  // namespace qw
