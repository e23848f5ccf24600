#pragma once
// What the background threads ask of the updater: the newest stable version, one update check,
// the look-up at start and the channel a setting names.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "qw/update/update_status.hpp"

namespace qw {

enum class UpdateChannel : std::uint8_t { Stable = 0, Beta = 1 };

// The "updates" setting as a channel: "betas" the beta channel, "on" (or empty) the stable one,
// anything else none: updates are off.
std::optional<UpdateChannel> channel_of_setting(std::string_view updates);

struct ListEntry {
    std::string location;
    std::string sha256;
    std::uint64_t size = 0;
};

// A newer installable release found at start, handed whole to the download.
struct StartupOffer {
    std::string version;
    ListEntry entry;
    std::string program;  // the running program's path, which the new version replaces
};

struct CheckOutcome {
    // Busy: another installation (the download at start) is under way, so nothing was checked.
    enum class Kind : std::uint8_t { None, Ready, Message, Failed, Busy };
    Kind kind = Kind::None;
    std::string text;  // Ready: its version; Message: it; Failed: the error
    // The version of the list read (when Failed, only for a package that didn't arrive).
    std::optional<std::string> list_version;
    UpdateFailure failure = UpdateFailure::Unreachable;  // Failed: why
};

// The new version's text and the fraction fetched, 0 to 1.
using CheckProgress = std::function<void(std::string_view version, float fraction)>;

// The newest stable version's text; none on any failure.
std::optional<std::string> latest_version_text(std::uint64_t seconds);
// Fetches and checks the channel's list and, when it offers a newer installable version,
// downloads and installs it.
CheckOutcome check_and_fetch_update(std::string_view version, bool beta,
                                    const CheckProgress& progress);
// Only on the stable channel: the running version is newer than the list's.
bool running_is_newer(bool beta, std::string_view running, std::string_view list_version);
// The newer installable release, looked up within `seconds`.
std::optional<StartupOffer> find_update_at_start(std::string_view running, bool beta,
                                                 std::uint64_t seconds);

}  // namespace qw
