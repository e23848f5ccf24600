/*
 * Keeps one process-wide flag, off at start, which set_desktop_mode turns on for good.
 */
#include "qw/edit/desktop_mode.hpp"

#include <atomic>

namespace qw {

namespace {

std::atomic<bool> desktop{false};

}  // namespace

void set_desktop_mode() {
    desktop.store(true, std::memory_order_relaxed);
}

bool desktop_mode() {
    return desktop.load(std::memory_order_relaxed);
}

}  // namespace qw
