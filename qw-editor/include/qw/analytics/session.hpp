#pragma once
// The session's usage counters, recorded and cleared when the writer leaves or pauses.
#include <string_view>

namespace qw {

void record_session(std::string_view version);

}  // namespace qw
