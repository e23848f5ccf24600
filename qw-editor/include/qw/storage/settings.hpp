#pragma once
// The writer's settings: the "settings" file of the config folder, one "key = value" a line.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/app_lock.hpp"

namespace qw {

struct Settings {
    std::optional<std::string> sync;  // a shell command line
    std::optional<std::filesystem::path> folder;
    std::vector<std::filesystem::path> earlier;
    std::optional<std::string> author;
    std::string updates;  // "on" for a true word, else as written
    std::string flourish;
    std::vector<std::string> tour_met;
    std::vector<std::string> tour_away;
    std::vector<std::string> tour_ticked;
    std::vector<std::string> tour_shown;
    std::string text_size;
    std::optional<std::filesystem::path> export_folder;
    std::uint64_t versions = 30;
    std::uint32_t pages_turned = 0;
    bool git = true;
    bool autosave = true;
    bool slips = true;
    bool name_asked = false;
    bool usage = true;
    bool usage_told = false;
    LockSetting lock = LockSetting::ByHand;

    // Never fails: no config folder, or a missing or unreadable file, gives defaults; a line that
    // is not UTF-8 reads as Windows-1252. Once the file was there but unreadable, every record
    // of the run has usage statistics off.
    static Settings load();
    // The record a file of these bytes gives.
    static Settings parse(std::string_view text);
};

// The status line's sentence, once a run, when the settings file was there but couldn't be read.
std::optional<std::string> unreadable_settings_notice();
void forget_unreadable_settings_for_tests();

// The settings file, when there is a config folder.
std::optional<std::filesystem::path> settings_path();

// Whether `value`, written as a setting, reads back as it stands: no line break, no " #" (the
// reader cuts a comment there) and no "#" at its start. The one test for whatever the writer
// types that becomes a setting.
bool setting_reads_back(std::string_view value);

// Rewrites the key's line (every one, or appends one), keeping every other line as it stands.
// Succeeds doing nothing without a config folder. Refuses a value that wouldn't read back
// (`setting_reads_back`), and a file that exists but can't be read (rewriting it would lose every
// other setting); lines that are not UTF-8 are kept as they are. Each change is whole across
// threads and programs alike.
std::expected<void, std::string> set_setting(std::string_view key, std::string_view value);

}  // namespace qw
