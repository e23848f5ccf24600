#pragma once
// The one way the program ends on a broken invariant: the crash hook (installed by the storage
// layer at start-up) records the message, then the process aborts.
#include <string_view>

namespace qw {

using FaultHook = void (*)(std::string_view message);

// Installs the hook that internal_fault calls before ending the program; returns the old one.
FaultHook set_fault_hook(FaultHook hook);

// Reports an internal fault (never an input error) and ends the program.
[[noreturn]] void internal_fault(std::string_view message);

}  // namespace qw
