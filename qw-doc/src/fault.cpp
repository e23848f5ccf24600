/*
 * Ends the program on an internal fault: an installed hook is taken out and given the message,
 * then the message goes to stderr and the process aborts.
 */
#include "qw/fault.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qw {

namespace {
std::atomic<FaultHook> g_hook{nullptr};
}

FaultHook set_fault_hook(FaultHook hook) { return g_hook.exchange(hook); }

void internal_fault(std::string_view message) {
    // A fault inside the hook must not recurse.
    FaultHook hook = g_hook.exchange(nullptr);
    if (hook != nullptr) hook(message);
    std::fprintf(stderr, "quenwick: internal fault: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::abort();
}

}  // namespace qw
