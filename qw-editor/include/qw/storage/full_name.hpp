#pragma once
// The account's full name, offered as the writer's name the first time.
#include <optional>
#include <string>

namespace qw {

// The full-name field of the passwd entry of "USER" (else "USERNAME"), as `getent` gives it;
// none when it can't be found.
std::optional<std::string> user_full_name();

}  // namespace qw
