#pragma once
// The writer's choice of when the window locks itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"

namespace qw {

enum class LockSetting : std::uint8_t {
    ByHand = 0,
    OnLeaving = 1,
    AfterMinute = 2,
    AfterFiveMinutes = 3,
};

// The value of the settings key "lock"; none for anything unrecognised (also "2" to "4" and "").
std::optional<LockSetting> parse_lock_setting(std::string_view text);

// How long after the window is left the lock closes; none for a lock taken only by hand.
std::optional<std::chrono::seconds> lock_delay(LockSetting setting);

// The main menu's "Lock" row, after Your writing, while the lock is available and its flag on.
void add_lock_menu_entry(bool available, std::vector<MenuEntry>& rows);
// The lock's row of the Settings menu; none unless the lock is active.
std::optional<MenuEntry> lock_settings_row(bool active, LockSetting setting);

}  // namespace qw
