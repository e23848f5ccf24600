#include "qw/row_bands.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qw {

std::size_t processor_count() {
    return std::thread::hardware_concurrency();
}

BandPlan band_plan(BandWork work, std::size_t processors, std::size_t height) {
    switch (work) {
        case BandWork::Stack: {
            if (processors <= 1) return {0, height};
            const std::size_t n = std::min<std::size_t>(processors, 4);
            return {n, (height + n - 1) / n};
        }
        case BandWork::PageTurn:
        case BandWork::Marbling:
        default: {
            const std::size_t n = std::clamp<std::size_t>(processors, 1, 8);
            return {n, height / n + 1};
        }
    }
}

namespace {

// One run_bands call on the kept threads. It lives on the caller's stack: a thread touches it
// only under the pool's lock, and the caller leaves only once every band has been counted as
// finished under that lock.
struct BandCall {
    const std::function<void(std::size_t)>* band = nullptr;
    std::size_t count = 0;
    std::size_t handed_out = 0;
    std::size_t finished = 0;
    bool faulted = false;
};

// The kept band threads: made on first use and never ended, so nothing is torn down under them
// at exit. They sleep until a call has bands to hand out.
class BandPool {
  public:
    BandPool() {
        // The calling thread is one of those that work, as many as the largest plan asks for.
        const std::size_t wanted = std::clamp<std::size_t>(processor_count(), 1, 8) - 1;
        for (std::size_t t = 0; t < wanted; ++t) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                break;  // the threads made, or the caller alone, do the work
            }
            ++threads_;
        }
    }

    std::size_t threads() const { return threads_; }

    void run(std::size_t count, const std::function<void(std::size_t)>& band) {
        BandCall call{&band, count};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&call);
        for (std::size_t i = 1; i < count && i <= threads_; ++i) work_.notify_one();
        while (call.handed_out < call.count) run_one(call, lock);
        finished_.wait(lock, [&] { return call.finished == call.count; });
        if (call.faulted) throw BandFault("a scoped thread panicked");
    }

  private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return !waiting_.empty(); });
            // The latest call first: the bands of a frame asked for while a longer piece of work
            // is still being shared out are not kept waiting behind it.
            run_one(*waiting_.back(), lock);
        }
    }

    // Takes the call's next band and runs it with the lock released.
    void run_one(BandCall& call, std::unique_lock<std::mutex>& lock) {
        const std::size_t index = call.handed_out++;
        if (call.handed_out == call.count) std::erase(waiting_, &call);
        lock.unlock();
        bool ok = true;
        try {
            (*call.band)(index);
        } catch (...) {
            ok = false;
        }
        lock.lock();
        if (!ok) call.faulted = true;
        if (++call.finished == call.count) finished_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::vector<BandCall*> waiting_;  // calls with bands not yet handed out, oldest first
    std::size_t threads_ = 0;
};

BandPool& band_pool() {
    static BandPool* const pool = new BandPool;
    return *pool;
}

// A scoped thread a band, all joined before this returns.
void run_on_own_threads(std::size_t count, const std::function<void(std::size_t)>& band) {
    std::vector<std::exception_ptr> faults(count);
    bool spawned_all = true;
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        for (std::size_t b = 0; b < count; ++b) {
            try {
                threads.emplace_back([&band, &faults, b] {
                    try {
                        band(b);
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

}  // namespace

void run_bands(std::size_t count, BandThreads threads,
               const std::function<void(std::size_t)>& band) {
    if (count == 0) return;
    if (threads == BandThreads::Own)
        run_on_own_threads(count, band);
    else
        band_pool().run(count, band);
}

std::size_t kept_band_threads() {
    return band_pool().threads();
}

}  // namespace qw
