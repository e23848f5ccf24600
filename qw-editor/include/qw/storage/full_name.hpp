#pragma once
// The account's full name, offered as the writer's name the first time.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The full-name field of the passwd entry of "USER" (else "USERNAME"), as `getent` gives it;
// none when it can't be found.
std::optional<std::string> user_full_name();
// The full name a passwd line gives for that login: none when it holds no letter or is the
// login name itself.
std::optional<std::string> full_name_from_passwd(std::string_view line, std::string_view login);

}  // namespace qw
