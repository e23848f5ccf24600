#include "qw/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qw {

std::size_t default_layout_threads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& work) {
    const std::size_t workers = std::min(threads, count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto take_items = [&] {
        try {
            // One item at a time: a thread whose caches are cold takes long over its first
            // paragraphs, and the others must not wait for it at the end.
            while (!failed.load(std::memory_order_relaxed)) {
                const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count) return;
                work(i);
            }
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(workers - 1);
        for (std::size_t t = 1; t < workers; ++t) {
            // Without another thread the ones running do the rest.
            try {
                helpers.emplace_back(take_items);
            } catch (const std::system_error&) {
                break;
            }
        }
        take_items();
    }  // joined here
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qw
