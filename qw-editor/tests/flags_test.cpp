#include "qw/analytics/flags.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qw/edit/clock.hpp"

namespace qw {
namespace {

TEST(Flags, EnvironmentNamesFlagsAndVariants) {
    struct Case {
        const char* env;
        const char* name;
        bool named;
        std::optional<std::string> variant;
    };
    const Case cases[] = {
        {"letters:corran,writing-back", "letters", true, "corran"},
        {"letters:corran,writing-back", "writing-back", true, std::nullopt},
        {" macros , lock ", "lock", true, std::nullopt},
        {"letters:", "letters", true, ""},
        {"letters:a:b", "letters", true, "a:b"},
        {"lock,lock:x", "lock", true, std::nullopt},  // the first entry decides
        {"locks", "lock", false, std::nullopt},
        {"", "lock", false, std::nullopt},
        {"\xff", "lock", false, std::nullopt},
    };
    for (const auto& c : cases) {
        ::setenv("QW_FLAGS", c.env, 1);
        const auto found = flags_from_env(c.name);
        EXPECT_EQ(found.named, c.named) << c.env << " / " << c.name;
        EXPECT_EQ(found.variant, c.variant) << c.env << " / " << c.name;
        EXPECT_EQ(flag_enabled(c.name), c.named) << c.env;
        EXPECT_EQ(flag_variant(c.name), c.variant) << c.env;
    }
    ::unsetenv("QW_FLAGS");
    EXPECT_FALSE(flag_enabled("lock"));
}

std::chrono::system_clock::time_point fixed_wall() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
}

TEST(Clock, WallClockCanBeReplaced) {
    const auto before = set_wall_clock(&fixed_wall);
    EXPECT_EQ(wall_seconds_now(), 1'700'000'000);
    set_wall_clock(before);
    EXPECT_GT(wall_seconds_now(), 1'700'000'000);
}

}  // namespace
}  // namespace qw
