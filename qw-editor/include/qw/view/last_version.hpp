#pragma once
// Whether another version ran here before this one.
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// True when the data folder's "last-version" file holds a version text (trimmed, not empty)
// other than the running one.
bool read_last_version(std::string_view running);

// The version text of the data folder's "last-version" file, trimmed; none when the file is
// missing, unreadable or holds nothing.
std::optional<std::string> last_version_text();

}  // namespace qw
