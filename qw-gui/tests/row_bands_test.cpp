/*
 * Checks how rows of a buffer are shared out among threads. band_plan turns a kind of work, a
 * processor count and a height into a number of rows per band; run_row_bands cuts the buffer into
 * slices of that many rows and hands each to a callback with its band number and first row.
 * Callbacks may run at the same time, so the tests count with atomics and otherwise write only to
 * their own slice. The buffer is read after the call has returned, when its bands are finished.
 */
#include "qw/row_bands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qw {
namespace {

TEST(RowBands, ThePlanFollowsTheProcessors) {
    struct Case {
        BandWork work;
        std::size_t processors, height, threads, rows;
    };
    // For PageTurn and Marbling a band is height / threads + 1 rows, with whole division: 100 rows
    // on 4 threads give 26, not 25, and 7 rows on 8 threads give 1. No processors count as one,
    // and 32 are cut to 8 for a page turn. Stack on one processor or none plans no threads and a
    // single band of the full height.
    for (const Case c :
         {Case{BandWork::PageTurn, 8, 7, 8, 1}, Case{BandWork::PageTurn, 0, 7, 1, 8},
          Case{BandWork::PageTurn, 32, 800, 8, 101}, Case{BandWork::Marbling, 4, 100, 4, 26},
          Case{BandWork::Stack, 1, 100, 0, 100}, Case{BandWork::Stack, 0, 100, 0, 100},
          Case{BandWork::Stack, 6, 101, 4, 26}}) {
        const BandPlan plan = band_plan(c.work, c.processors, c.height);
        EXPECT_EQ(plan.threads, c.threads);
        EXPECT_EQ(plan.rows_per_band, c.rows);
    }
}

TEST(RowBands, EveryRowIsOneBandsAndTheResultIsTheSameOnAnyCount) {
    // A seven-row frame on eight processors: seven bands of one row.
    std::vector<std::uint32_t> pixels(5 * 7);
    std::atomic<int> bands = 0;
    const BandPlan plan = band_plan(BandWork::PageTurn, 8, 7);
    run_row_bands(std::span(pixels), plan.rows_per_band, 5, 7,
                  [&](std::size_t band, std::size_t first_row, std::span<std::uint32_t> slice) {
                      ++bands;
                      EXPECT_EQ(first_row, band);
                      EXPECT_EQ(slice.size(), 5u);
                      for (std::uint32_t& p : slice) p = static_cast<std::uint32_t>(first_row);
                  });
    EXPECT_EQ(bands, 7);
    EXPECT_EQ(pixels[5 * 6 + 4], 6u);

    // Rows of floats, as in the marbling grid; a last band shorter than the others.
    auto paint = [](std::size_t processors) {
        std::vector<float> grid(13 * 29);
        // On three threads a band is 29 / 3 + 1 = 10 rows, so the bands have 10, 10 and 9. Each
        // value depends only on its place in the grid, so a wrong first row or slice shows up as a
        // difference.
        const BandPlan p = band_plan(BandWork::Marbling, processors, 29);
        run_row_bands(std::span(grid), p.rows_per_band, 13, 29,
                      [](std::size_t, std::size_t first_row, std::span<float> slice) {
                          for (std::size_t i = 0; i < slice.size(); ++i)
                              slice[i] = static_cast<float>((first_row * 13 + i) % 97) * 0.25f;
                      });
        return grid;
    };
    EXPECT_EQ(paint(1), paint(8));
    EXPECT_EQ(paint(1), paint(3));
}

TEST(RowBands, AFaultingBandIsReportedAfterEveryBandHasFinished) {
    for (const BandThreads threads : {BandThreads::Kept, BandThreads::Own}) {
        std::vector<std::uint8_t> pixels(4 * 8);
        std::atomic<int> finished = 0;
        try {
            run_row_bands(
                std::span(pixels), 2, 4, 8,
                [&](std::size_t band, std::size_t, std::span<std::uint8_t>) {
                    // Band 0 fails at once while the other three are still asleep. Finding all
                    // three counted in the handler shows that the call waited for them; they write
                    // to locals of this test, which must outlive them.
                    if (band == 0) throw std::runtime_error("broken band");
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                },
                threads);
            ADD_FAILURE() << "no fault";
        } catch (const BandFault& fault) {
            EXPECT_STREQ(fault.what(), "a scoped thread panicked");
            EXPECT_EQ(finished, 3);
        }
        try {
            // Zero rows per band could never cover the buffer, so it is reported as a fault as
            // well.
            run_row_bands(
                std::span(pixels), 0, 4, 8,
                [](std::size_t, std::size_t, std::span<std::uint8_t>) {}, threads);
            ADD_FAILURE() << "no fault";
        } catch (const BandFault& fault) {
            EXPECT_STREQ(fault.what(), "chunk size must be non-zero");
        }
    }
    // The kept threads go on working after a band failed on one of them.
    std::vector<std::uint8_t> pixels(4 * 8);
    run_row_bands(std::span(pixels), 1, 4, 8,
                  [](std::size_t band, std::size_t, std::span<std::uint8_t> slice) {
                      for (std::uint8_t& p : slice) p = static_cast<std::uint8_t>(band + 1);
                  });
    EXPECT_EQ(pixels.front(), 1);
    EXPECT_EQ(pixels.back(), 8);
}

// Frame after frame the same few threads do the bands, rather than new ones each time: a
// thread's first band counts it once.
TEST(RowBands, TheKeptThreadsServeEveryCall) {
    static std::atomic<std::size_t> threads_seen = 0;
    const std::size_t before = threads_seen;
    std::vector<std::uint32_t> pixels(16 * 64);
    for (int frame = 0; frame < 200; ++frame) {
        run_row_bands(std::span(pixels), 8, 16, 64,
                      [](std::size_t band, std::size_t, std::span<std::uint32_t> slice) {
                          // Initialised once per thread, so the counter rises by one for a new
                          // thread and not for each of the 1600 bands.
                          thread_local const bool counted = (++threads_seen, true);
                          EXPECT_TRUE(counted);
                          for (std::uint32_t& p : slice) p = static_cast<std::uint32_t>(band);
                      });
        ASSERT_EQ(pixels[16 * 63], 7u);
    }
    // The one beyond the kept threads is the caller, which may do bands itself. Eight processors
    // keep seven threads, one processor keeps none.
    EXPECT_LE(threads_seen - before, kept_band_threads() + 1);
    EXPECT_EQ(kept_band_threads(), std::clamp<std::size_t>(processor_count(), 1, 8) - 1);
}

// Several threads share the kept ones out at once, some of them from inside a band, and each
// call gets exactly its own bands, each once.
TEST(RowBands, CallsAtOnceAndFromInsideABandEachGetTheirOwnBands) {
    auto call = [](std::size_t salt) {
        std::vector<std::uint32_t> rows(3 * 40);
        run_row_bands(std::span(rows), 3, 3, 40,
                      [&](std::size_t band, std::size_t first_row, std::span<std::uint32_t> slice) {
                          // Adding to zeroed rows exposes a band that runs twice, which plain
                          // assignment would hide. With salt 1000, band 1 starts at row 3, and its
                          // i = 2 adds 1011 to element 11.
                          for (std::size_t i = 0; i < slice.size(); ++i)
                              slice[i] += static_cast<std::uint32_t>(salt + first_row * 3 + i);
                          EXPECT_EQ(first_row, band * 3);
                      });
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i] != salt + i) return false;
        return true;
    };
    std::atomic<int> wrong = 0;
    {
        // The threads join when this block ends, so the count of wrong results is final before it
        // is read.
        std::vector<std::jthread> callers;
        for (std::size_t t = 0; t < 4; ++t)
            callers.emplace_back([&, t] {
                for (std::size_t n = 0; n < 50; ++n) {
                    if (!call(1000 * t + n)) ++wrong;
                    // A band that shares out bands of its own.
                    std::vector<std::uint8_t> outer(4);
                    // The inner calls start while their outer band still occupies a thread, and
                    // four callers do this together. A call that could only wait for a free kept
                    // thread might never finish here.
                    run_row_bands(std::span(outer), 1, 1, 4,
                                  [&](std::size_t band, std::size_t, std::span<std::uint8_t>) {
                                      if (!call(band)) ++wrong;
                                  });
                }
            });
    }
    EXPECT_EQ(wrong, 0);
}
}  // namespace
}  // namespace qw
