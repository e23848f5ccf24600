#pragma once
// The running version, handed over once by the entry point and read by every editor state.
#include <optional>
#include <string_view>

namespace qw {

// None until the entry point has set it.
std::optional<std::string_view> running_version();
// Kept for the rest of the run; a later call gives the newer value to states made after it.
void set_process_version(std::string_view version);

}  // namespace qw
