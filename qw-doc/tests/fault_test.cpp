/*
 * Checks that internal_fault hands its message to the hook and then ends the process, and that
 * setting a hook returns the previous one.
 */
#include "qw/fault.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_seen;
void remember(std::string_view m) { g_seen = m; }

TEST(FaultDeathTest, CallsTheHookAndEnds) {
    EXPECT_DEATH(
        {
            qw::set_fault_hook([](std::string_view m) {
                std::fprintf(stderr, "hook saw: %.*s\n", static_cast<int>(m.size()), m.data());
            });
            qw::internal_fault("broken invariant");
        },
        "hook saw: broken invariant");
}

TEST(Fault, SetHookReturnsThePrevious) {
    // The hook is shared by the whole program, so it is cleared first.
    qw::set_fault_hook(nullptr);
    EXPECT_EQ(qw::set_fault_hook(&remember), nullptr);
    EXPECT_EQ(qw::set_fault_hook(nullptr), &remember);
}

}  // namespace
