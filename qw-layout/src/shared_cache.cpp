#include "shared_cache.hpp"

#include <mutex>
#include <thread>
#include <vector>

#include "qw/fault.hpp"

namespace qw {

namespace {

// Each thread that reads counts up on entering and on leaving a read section, so an odd count
// means it is reading. Only its own thread writes a count; its own cache line keeps the readers
// from slowing each other down.
struct alignas(64) ReaderRecord {
    std::atomic<std::uint64_t> sequence{0};
    bool taken = false;  // under the registry's mutex
};

// Records are never freed: a thread that ends gives its record back for the next one.
struct ReaderRegistry {
    std::mutex mutex;
    std::vector<ReaderRecord*> records;
};

ReaderRegistry& registry() {
    static ReaderRegistry* readers = new ReaderRegistry;
    return *readers;
}

// Plain values, so they stay readable while the thread's other objects are destroyed.
thread_local ReaderRecord* t_record = nullptr;
thread_local bool t_record_returned = false;

struct RecordReturn {
    ~RecordReturn() {
        if (t_record != nullptr) {
            std::lock_guard lock(registry().mutex);
            t_record->taken = false;
        }
        t_record = nullptr;
        t_record_returned = true;
    }
};

ReaderRecord* this_thread_record() {
    if (t_record != nullptr || t_record_returned) return t_record;
    thread_local RecordReturn give_back_at_exit;
    ReaderRegistry& readers = registry();
    std::lock_guard lock(readers.mutex);
    for (ReaderRecord* record : readers.records) {
        if (!record->taken) {
            t_record = record;
            break;
        }
    }
    if (t_record == nullptr) t_record = readers.records.emplace_back(new ReaderRecord);
    t_record->taken = true;
    return t_record;
}

}  // namespace

CacheReadSection::CacheReadSection() {
    ReaderRecord* record = this_thread_record();
    if (record == nullptr) return;
    sequence_ = &record->sequence;
    const std::uint64_t now = sequence_->load(std::memory_order_relaxed);
    // Nested, the inner section's end would mark the thread as no longer reading.
    if ((now & 1) != 0) internal_fault("a cache read section inside another");
    // Announced before the reader loads a table, so that whoever replaces a table and then
    // looks at the counts either sees this one odd or is seen by it.
    sequence_->store(now + 1, std::memory_order_seq_cst);
}

CacheReadSection::~CacheReadSection() {
    if (sequence_ != nullptr)
        sequence_->store(sequence_->load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void wait_for_cache_readers() {
    ReaderRegistry& readers = registry();
    std::lock_guard lock(readers.mutex);
    for (ReaderRecord* record : readers.records) {
        const std::uint64_t seen = record->sequence.load(std::memory_order_seq_cst);
        if ((seen & 1) == 0) continue;
        // A section is a lookup and a copy: the wait is short.
        while (record->sequence.load(std::memory_order_acquire) == seen) std::this_thread::yield();
    }
}

}  // namespace qw
