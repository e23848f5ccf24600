#pragma once
// The update check and the look-up at start over the places they ask, so that every place (the
// servers, the program's location, the platform, the time limits) can be handed in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/update/install.hpp"
#include "qw/update/update_list.hpp"
#include "qw/update/update_services.hpp"

namespace qw {

struct UpdatePlaces {
    std::vector<std::string> bases;
    std::optional<std::filesystem::path> location;
    std::string platform;
    CurlLimits list;
    CurlLimits download;
    InstallRoad* road = nullptr;  // none: the process's own
};

// The running program's places, with `list_seconds` for each fetch of a list.
UpdatePlaces update_places(std::uint64_t list_seconds);

CheckOutcome check_and_fetch_update_over(std::string_view version, bool beta,
                                         const CheckProgress& progress, const UpdatePlaces& places);
std::optional<StartupOffer> find_update_at_start_over(std::string_view running, bool beta,
                                                      const UpdatePlaces& places);

}  // namespace qw
