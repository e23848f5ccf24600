#include "qw/analytics/updates_setting.hpp"

#include <fmt/format.h>

#include <mutex>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/view/last_version.hpp"

namespace qw {

namespace {

// Held for a whole settling, which the UI thread and the new-version watch may both attempt.
std::mutex& updates_setting_lock() {
    static auto* m = new std::mutex;  // never destroyed: the watch may outlive main
    return *m;
}

std::optional<std::filesystem::path> list_version_file(std::string_view channel) {
    std::optional<std::filesystem::path> data = data_dir();
    if (!data) return std::nullopt;
    return *data / fmt::format("update-list-{}", channel);
}

}  // namespace

ListVersionStore list_versions_in_data_folder() {
    return ListVersionStore{
        [](std::string_view channel) -> std::optional<std::string> {
            const std::optional<std::filesystem::path> file = list_version_file(channel);
            if (!file) return std::nullopt;
            std::expected<std::string, int> text = read_utf8_file(*file);
            if (!text) return std::nullopt;
            return std::move(*text);
        },
        [](std::string_view channel, std::string_view version) {
            const std::optional<std::filesystem::path> file = list_version_file(channel);
            if (!file) return;
            std::error_code ec;
            std::filesystem::create_directories(file->parent_path(), ec);
            (void)write_atomically(*file, version);
        }};
}

std::string App::updates_setting() const {
    if (!settings.updates.empty()) return settings.updates;
    // Settled since this App read its settings, perhaps by the watch thread.
    return saves_settings ? read_setting_or_on() : std::string("on");
}

std::optional<std::string> choose_updates_setting(std::string_view running,
                                                  std::string_view last_run,
                                                  std::optional<std::string_view> newest) {
    // A pre-release, running now or last time, wants its successors.
    if (running.find('-') != std::string_view::npos) return "betas";
    if (trim_white_space(last_run).find('-') != std::string_view::npos) return "betas";
    // A stable version stays on the approved ones whatever a list says: lists carry no dates,
    // so an old one served again would otherwise move this copy onto betas for good.
    if (!parse_semantic_version(running) || !newest) return std::nullopt;
    if (!parse_semantic_version(trim_white_space(*newest))) return std::nullopt;
    return "on";
}

bool settle_updates_setting(std::string_view running, std::optional<std::string_view> newest) {
    std::lock_guard lock(updates_setting_lock());
    if (!Settings::load().updates.empty()) return true;
    std::string last_run = last_version_text().value_or("");
    if (!is_valid_utf8(last_run)) last_run.clear();  // not a text, so no version
    const std::optional<std::string> choice = choose_updates_setting(running, last_run, newest);
    if (!choice) return false;
    return set_setting("updates", *choice).has_value();
}

}  // namespace qw
