#include "qw/commands/app_lock.hpp"

#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {

std::optional<LockSetting> parse_lock_setting(std::string_view text) {
    const std::string t = ascii_lower(trim_white_space(text));
    if (t == "0" || t == "no" || t == "off" || t == "never" || t == "false")
        return LockSetting::ByHand;
    if (t == "on" || t == "yes" || t == "true" || t == "leaving" || t == "on leaving")
        return LockSetting::OnLeaving;
    if (t == "1" || t.starts_with("1 ")) return LockSetting::AfterMinute;
    if (t == "5" || t.starts_with("5 ")) return LockSetting::AfterFiveMinutes;
    return std::nullopt;
}

}  // namespace qw
