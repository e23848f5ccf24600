#include "qw/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace qw {
namespace {

TEST(ParallelFor, DoesEveryItemOnceOnAnyNumberOfThreads) {
    for (std::size_t threads : {0u, 1u, 2u, 8u, 64u}) {
        for (std::size_t count : {0u, 1u, 3u, 1000u}) {
            std::vector<std::atomic<int>> done(count);
            parallel_for(count, threads, [&](std::size_t i) { ++done[i]; });
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(done[i].load(), 1)
                    << threads << " threads, item " << i << " of " << count;
        }
    }
}

// Thrown on a helper thread or the calling one, a failure comes back to the caller once every
// thread has stopped, instead of ending the program.
TEST(ParallelFor, AFailureReachesTheCaller) {
    for (std::size_t failing : {0u, 10u, 999u}) {
        EXPECT_THROW(parallel_for(1000, 4,
                                  [&](std::size_t i) {
                                      if (i == failing) throw std::runtime_error("no room");
                                  }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace qw
