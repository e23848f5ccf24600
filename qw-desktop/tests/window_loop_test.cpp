// Connecting to the display at start: refusals are tried again for about two seconds before they
// are the start's failure.
#include "qw/window_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace qw {
namespace {

using namespace std::chrono_literals;

// Numbered, so that the last try's error can be told from the earlier ones.
std::string refusal(int n) {
    return "refused " + std::to_string(n);
}

TEST(DisplayConnection, IsTriedAgainForAboutTwoSeconds) {
    struct Case {
        int refusals;
        bool connects;
        int tries;
        std::chrono::milliseconds waited;
    };
    // The totals fix the pauses: 250 ms after the first refusal, 1000 ms for the next two together
    // and 750 ms after the fourth. The fifth try is the last, with no pause after it.
    for (const Case& c : {Case{0, true, 1, 0ms}, Case{1, true, 2, 250ms}, Case{3, true, 4, 1250ms},
                          Case{4, true, 5, 2000ms}, Case{5, false, 5, 2000ms}}) {
        SCOPED_TRACE(c.refusals);
        int tries = 0;
        std::chrono::milliseconds waited{0};
        const std::expected<void, std::string> connected = connect_with_retries(
            [&]() -> std::expected<void, std::string> {
                // Compares the count before this try but reports the count including it, so the
                // first refusal reads "refused 1".
                if (tries++ < c.refusals) return std::unexpected(refusal(tries));
                return {};
            },
            [&](std::chrono::milliseconds pause) { waited += pause; });
        EXPECT_EQ(connected.has_value(), c.connects);
        if (!c.connects) {
            EXPECT_EQ(connected.error(), refusal(5)) << "the last error";
        }
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(waited, c.waited);
    }
}

TEST(DisplayConnection, TheStartGoesOnAfterARefusal) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    fail_next_display_connections(1);
    EXPECT_TRUE(start_window_system());
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // Shuts down what the start initialised, so that later tests do not find the video system
    // already running.
    SDL_Quit();
    ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace qw
