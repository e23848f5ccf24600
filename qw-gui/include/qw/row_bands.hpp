#pragma once
// Heavy pixel loops cut into bands of whole rows, one scoped thread a band, all joined before the
// caller goes on. Every band writes only its own rows, so the result does not depend on how many
// threads ran.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace qw {

// A failure of the band machinery or of a band. It is not the program-ending internal fault:
// on the UI thread the caller turns it into one, a marble thread keeps it to itself.
struct BandFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class BandWork : std::uint8_t { PageTurn, Stack, Marbling };

// How the work is split: threads 0 means none at all (the caller does the work itself).
struct BandPlan {
    std::size_t threads = 0;
    std::size_t rows_per_band = 0;
};

// The processors the system reports; 0 when it cannot tell.
std::size_t processor_count();

BandPlan band_plan(BandWork work, std::size_t processors, std::size_t height);

// Runs worker(band, first_row, slice) for consecutive slices of rows_per_band rows of
// row_length elements (the last one shorter) on a thread each, and returns when all are done.
// Throws BandFault: "chunk size must be non-zero", "failed to spawn thread" (after the bands
// already running have finished), or "a scoped thread panicked" when a band threw.
template <class T, class Worker>
void run_row_bands(std::span<T> elements, std::size_t rows_per_band, std::size_t row_length,
                   std::size_t height, Worker&& worker) {
    if (rows_per_band == 0) throw BandFault("chunk size must be non-zero");
    elements = elements.first(std::min(elements.size(), row_length * height));
    if (elements.empty()) return;
    const std::size_t chunk = rows_per_band * row_length;
    const std::size_t bands = (elements.size() + chunk - 1) / chunk;
    std::vector<std::exception_ptr> faults(bands);
    bool spawned_all = true;
    {
        std::vector<std::jthread> threads;
        threads.reserve(bands);
        for (std::size_t b = 0; b < bands; ++b) {
            const std::span<T> slice =
                elements.subspan(b * chunk, std::min(chunk, elements.size() - b * chunk));
            try {
                threads.emplace_back([&worker, &faults, b, slice, rows_per_band] {
                    try {
                        worker(b, b * rows_per_band, slice);
                    } catch (...) {
                        faults[b] = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                spawned_all = false;
                break;
            }
        }
    }
    if (!spawned_all) throw BandFault("failed to spawn thread");
    for (const std::exception_ptr& fault : faults)
        if (fault) throw BandFault("a scoped thread panicked");
}

}  // namespace qw
