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

#include "qw/update/semantic_version.hpp"
#include "qw/update/update_list.hpp"
#include "qw/update/update_services.hpp"

namespace qw {

// "linux-x86_64-appimage" when running as an AppImage, else "linux-x86_64".
std::string platform_key();

// The empty ".quenwick-update" beside the program, made afresh for this installation alone.
std::expected<std::filesystem::path, std::string> make_staging_folder(
    const std::filesystem::path& location);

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

// One installation at a time per road; the road remembers what it installed in this run.
struct InstallRoad {
    std::mutex mutex;
    std::optional<SemanticVersion> installed;
};

// The process's one road, which every installation takes.
InstallRoad& installation_road();

struct InstallFailure {
    enum class Step : std::uint8_t { Staging, Download, Install };
    Step step = Step::Download;
    std::string text;
};

// Staging folder, download, installation and removal of the staging folder, under the road's
// lock. A version no newer than the one already installed in this run installs nothing and
// succeeds.
std::expected<void, InstallFailure> install_release(
    InstallRoad& road, const SemanticVersion& version, const ListEntry& entry,
    const std::filesystem::path& location, const DownloadProgress& progress,
    const CurlLimits& limits = package_download_limits);

}  // namespace qw
