#pragma once
// Heavy pixel loops cut into bands of whole rows, shared out over the band threads and the calling
// thread, all done before the caller goes on. Every band writes only its own rows, so the result
// does not depend on how many threads ran or which thread ran which band.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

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

// Where the bands run. Kept: on the band threads, made once for the whole run of the program
// and woken for each call, with the calling thread taking bands too; right for the bands of a
// frame, where starting threads would cost a good part of the frame. Own: on a new thread each,
// for work whose bands run long (a marbled sheet) and must not hold the kept threads from the
// frames meanwhile.
enum class BandThreads : std::uint8_t { Kept, Own };

// Runs band(0) … band(count − 1), each once, and returns when all have finished. Throws
// BandFault "a scoped thread panicked" when a band threw (after every band has finished), or,
// with Own threads, "failed to spawn thread" (after the bands already running have finished).
// With Kept threads a band may run on the calling thread; when the band threads cannot be made
// the calling thread runs every band.
void run_bands(std::size_t count, BandThreads threads,
               const std::function<void(std::size_t)>& band);

// How many band threads are kept (they are made on the first call that needs them).
std::size_t kept_band_threads();

// Runs worker(band, first_row, slice) for consecutive slices of rows_per_band rows of
// row_length elements (the last one shorter), as run_bands does. Throws BandFault as run_bands
// does, and "chunk size must be non-zero".
template <class T, class Worker>
void run_row_bands(std::span<T> elements, std::size_t rows_per_band, std::size_t row_length,
                   std::size_t height, Worker&& worker, BandThreads threads = BandThreads::Kept) {
    if (rows_per_band == 0) throw BandFault("chunk size must be non-zero");
    elements = elements.first(std::min(elements.size(), row_length * height));
    if (elements.empty()) return;
    const std::size_t chunk = rows_per_band * row_length;
    const std::size_t bands = (elements.size() + chunk - 1) / chunk;
    run_bands(bands, threads, [&worker, elements, chunk, rows_per_band](std::size_t b) {
        worker(b, b * rows_per_band,
               elements.subspan(b * chunk, std::min(chunk, elements.size() - b * chunk)));
    });
}

}  // namespace qw
