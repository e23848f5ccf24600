#pragma once
// Whether usage statistics are on, and the counting of feature uses.
#include <atomic>

#include "qw/commands/command.hpp"

namespace qw {

// Process-wide; read at start-up from the settings and stored again by every new editor state.
std::atomic<bool>& usage_switch();

// Set while the usage notice waits to be seen by the writer: nothing is sent meanwhile.
std::atomic<bool>& usage_notice_waiting();

// While usage statistics are on, counts one use of the command in this session's counters.
void count_feature_use(const Command& command);

}  // namespace qw
