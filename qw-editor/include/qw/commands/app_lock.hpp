#pragma once
// The writer's choice of when the window locks itself.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

enum class LockSetting : std::uint8_t {
    ByHand = 0,
    OnLeaving = 1,
    AfterMinute = 2,
    AfterFiveMinutes = 3,
};

// The value of the settings key "lock"; none for anything unrecognised (also "2" to "4" and "").
std::optional<LockSetting> parse_lock_setting(std::string_view text);

}  // namespace qw
