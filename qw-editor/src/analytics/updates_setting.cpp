#include "qw/analytics/updates_setting.hpp"

#include <mutex>

#include "qw/app.hpp"
#include "qw/edit/utilities.hpp"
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

}  // namespace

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
    const std::optional<SemanticVersion> ours = parse_semantic_version(running);
    if (!ours || !newest) return std::nullopt;
    const std::optional<SemanticVersion> stable = parse_semantic_version(trim_white_space(*newest));
    if (!stable) return std::nullopt;
    return compare_update_order(*ours, *stable) > 0 ? "betas" : "on";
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
