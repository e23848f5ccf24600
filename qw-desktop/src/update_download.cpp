#include <filesystem>
#include <mutex>

#include "qw/background_threads.hpp"

namespace qw {
namespace {

// The package fills the bar to nine tenths; the rest stands for the installation.
constexpr float download_share = 0.9f;

}  // namespace

DownloadServices real_download_services(EventProxy proxy) {
    return DownloadServices{post_through(proxy), nullptr, package_download_limits,
                            set_update_status};
}

void send_download_progress(const EventPost& post, float fraction) {
    (void)post(UserEvent{UserEvent::DownloadProgress{fraction}});
}

std::expected<std::string, std::string> download_update(const StartupOffer& release,
                                                        const DownloadServices& services) {
    const std::expected<SemanticVersion, std::string> version =
        parse_semantic_version_or_reason(release.version);
    if (!version) return std::unexpected(version.error());
    InstallRoad& road = services.road ? *services.road : installation_road();
    // The same road as the update check's: whichever comes second waits, and finds the version
    // installed already.
    const std::expected<void, InstallFailure> installed = install_release(
        road, *version, release.entry, std::filesystem::path(release.program),
        [&](float fraction) { send_download_progress(services.post, fraction * download_share); },
        services.limits);
    if (!installed && installed.error().step == InstallFailure::Step::Staging)
        return std::unexpected(installed.error().text);
    send_download_progress(services.post, 1.0f);
    if (!installed) return std::unexpected(installed.error().text);
    std::string ready = release.version;
    {
        std::lock_guard lock(road.mutex);
        if (road.installed) ready = version_text(*road.installed);
    }
    // The update check then skips its checks, and a fresh App offers the restart.
    if (services.set_status) services.set_status(UpdateStatus{UpdateStatus::Ready{ready}});
    return release.program;
}

void run_update_download(const StartupOffer& release, const DownloadServices& services) {
    std::expected<std::string, std::string> outcome = download_update(release, services);
    const bool failed = !outcome;
    std::string path_or_error = failed ? std::move(outcome.error()) : std::move(*outcome);
    (void)services.post(
        UserEvent{UserEvent::DownloadFinished{failed, release.version, std::move(path_or_error)}});
}

void run_update_download(StartupOffer release, EventProxy proxy) {
    run_update_download(release, real_download_services(proxy));
}

}  // namespace qw
