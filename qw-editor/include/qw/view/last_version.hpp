#pragma once
// Whether another version ran here before this one.
#include <string_view>

namespace qw {

// True when the data folder's "last-version" file holds a version text (trimmed, not empty)
// other than the running one.
bool read_last_version(std::string_view running);

}  // namespace qw
