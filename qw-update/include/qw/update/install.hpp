#pragma once
// Installing an update beside the running program: the platform's entry, the staging folder, the
// package's download and check, putting the new program in place, and the one road that does
// all of it for one installation at a time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/update/semantic_version.hpp"
#include "qw/update/update_list.hpp"
#include "qw/update/update_services.hpp"

namespace qw {

// "linux-x86_64-appimage" when running as an AppImage, else "linux-x86_64".
std::string platform_key();

// The empty ".quenwick-update" beside the program, made afresh for this installation alone.
std::expected<std::filesystem::path, std::string> make_staging_folder(
    const std::filesystem::path& location);

// Removes a staging folder beside the program that no running installation holds: one left by
// a copy that was killed during its download.
void remove_left_staging_folder(const std::filesystem::path& location);

// For the program's end: no installation starts any more, and the staging folder of the one
// under way is removed (its `curl` is ended with the program's other children).
void stop_installations();

// An outside program's complaint as one line, prefixed once with its name: "tar: a; b".
std::string one_line_error(std::string_view program, std::string_view text);

// The package file's name inside the staging folder: the path's last piece, when it is one a
// file can safely take.
std::expected<std::string, std::string> package_file_name(std::string_view path);

// A package may take half an hour to arrive.
inline constexpr CurlLimits package_download_limits{20, 1800};

// The fraction a download has reached: the bytes so far over the size the list gives (over 1
// when it gives none), at most 1.
float download_fraction(std::uint64_t bytes_so_far, std::uint64_t size);

using DownloadProgress = std::function<void(float fraction)>;

// Fetches the entry's package into `file` and checks its size and digest; the callback hears
// the fraction at the start and every 100 ms.
std::expected<void, std::string> download_with_progress(const ListEntry& entry,
                                                        const std::filesystem::path& file,
                                                        const DownloadProgress& progress);
std::expected<void, std::string> download_with_progress_within(const ListEntry& entry,
                                                               std::string_view url,
                                                               const std::filesystem::path& file,
                                                               const DownloadProgress& progress,
                                                               const CurlLimits& limits);

// Puts the package's program in place of the one at `location`: an AppImage as it is, any other
// package unpacked into the staging folder first.
std::expected<void, std::string> install_update(const std::filesystem::path& file,
                                                const std::filesystem::path& location,
                                                const std::filesystem::path& staging);

// A package that came other than the list names it: not fetched again in this run.
struct RefusedPackage {
    ListEntry entry;
    std::string error;
};

// One installation at a time per road; the road remembers what it installed in this run, and
// the packages it refused.
struct InstallRoad {
    std::mutex mutex;
    std::optional<SemanticVersion> installed;
    std::vector<RefusedPackage> refused;
};

// The process's one road, which every installation takes.
InstallRoad& installation_road();

struct InstallFailure {
    // Busy: another installation holds the road or the staging folder, and nothing was done.
    enum class Step : std::uint8_t { Staging, Download, Install, Busy };
    Step step = Step::Download;
    std::string text;
};

// Staging folder, download, installation and removal of the staging folder, under the road's
// lock. A version no newer than the one already installed in this run installs nothing and
// succeeds. Without `wait_for_road`, a road already taken fails at once as Busy: a check never
// waits on a download that may stall for half an hour.
std::expected<void, InstallFailure> install_release(
    InstallRoad& road, const SemanticVersion& version, const ListEntry& entry,
    const std::filesystem::path& location, const DownloadProgress& progress,
    const CurlLimits& limits = package_download_limits, bool wait_for_road = true);

}  // namespace qw
