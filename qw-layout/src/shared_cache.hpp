#pragma once
// One cache every thread reads and fills: a word shaped or hyphenated on one thread is found by
// all the others. Reading takes no lock and writes nothing another thread reads, so layout
// threads looking up the same words at once never wait for each other; misses, which are rare
// once a piece is laid out, are stored one at a time under a lock.
//
// An entry is made once and never changed: its key and its values in one block, found through
// an open-addressed table of (hash, entry) slots. A table that fills is copied into one twice
// its size; the old one stays readable until the cache is emptied, which waits until no thread
// is still reading before it frees anything.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qw {

// Marks the calling thread as reading a shared cache for as long as it lives; sections do not
// nest. `entered()` is false on a thread that is ending (its record already given back): such a
// thread must not read, and simply misses.
class CacheReadSection {
  public:
    CacheReadSection();
    ~CacheReadSection();
    CacheReadSection(const CacheReadSection&) = delete;
    CacheReadSection& operator=(const CacheReadSection&) = delete;
    bool entered() const { return sequence_ != nullptr; }

  private:
    std::atomic<std::uint64_t>* sequence_ = nullptr;
};

// Returns once every thread that was inside a read section when it was called has left it.
void wait_for_cache_readers();

// What an entry is found by: a hash of all of it, two words of fixed fields and a text.
struct SharedCacheKey {
    std::uint64_t hash = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::string_view text;
};

// Where a cache's entries are made: cut one after another from large blocks, so that they lie
// close together, and freed all at once when the cache is emptied.
class EntryArena {
  public:
    void* allocate(std::size_t bytes) {
        bytes = (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                alignof(std::max_align_t);
        if (bytes > left_) {
            const std::size_t size = bytes > block_bytes ? bytes : block_bytes;
            next_ =
                blocks_.emplace_back(std::make_unique_for_overwrite<unsigned char[]>(size)).get();
            left_ = size;
        }
        void* at = next_;
        next_ += bytes;
        left_ -= bytes;
        return at;
    }

  private:
    static constexpr std::size_t block_bytes = 64 * 1024;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    unsigned char* next_ = nullptr;
    std::size_t left_ = 0;
};

template <class Value>
class SharedCache {
    static_assert(std::is_trivially_copyable_v<Value>);
    static_assert(alignof(Value) <= alignof(std::max_align_t));

  public:
    // A miss that finds more than `limit` entries empties the cache first.
    explicit SharedCache(std::size_t limit) : limit_(limit) {
        table_.store(new Table(initial_slots), std::memory_order_relaxed);
    }
    SharedCache(const SharedCache&) = delete;
    SharedCache& operator=(const SharedCache&) = delete;

    // Calls take(values) with the stored values and returns true, or returns false on a miss.
    // `take` must copy what it keeps: the values may be freed once it returns.
    template <class Take>
    bool find(const SharedCacheKey& key, Take&& take) const {
        const CacheReadSection section;
        if (!section.entered()) return false;
        const Entry* entry = table_.load(std::memory_order_seq_cst)->find(key);
        if (entry == nullptr) return false;
        take(entry->values());
        return true;
    }

    // Stores the values unless another thread stored them meanwhile (both found the same).
    void insert(const SharedCacheKey& key, std::span<const Value> values) {
        std::lock_guard lock(write_mutex_);
        Table* table = table_.load(std::memory_order_relaxed);
        if (table->find(key) != nullptr) return;
        if (count_ > limit_) {
            empty_locked();
            table = table_.load(std::memory_order_relaxed);
        }
        if ((count_ + 1) * 2 > table->slot_count()) table = grow_locked(*table);
        table->place(Entry::make(key, values, entries_));
        ++count_;
    }

    void clear() {
        std::lock_guard lock(write_mutex_);
        empty_locked();
    }

    std::size_t size() const {
        std::lock_guard lock(write_mutex_);
        return count_;
    }

    // Never destroyed while threads may read it: the caches live behind function statics.
    ~SharedCache() { free_tables(table_.load(std::memory_order_relaxed)); }

  private:
    static constexpr std::size_t initial_slots = 1024;  // a power of two

    struct Entry {
        std::uint64_t hash;
        std::uint64_t first;
        std::uint64_t second;
        std::uint32_t text_size;
        std::uint32_t value_count;
        // Followed by the values, then the text's bytes.

        const Value* value_data() const {
            return reinterpret_cast<const Value*>(reinterpret_cast<const unsigned char*>(this) +
                                                  values_offset);
        }
        std::span<const Value> values() const { return {value_data(), value_count}; }
        std::string_view text() const {
            return {reinterpret_cast<const char*>(value_data() + value_count), text_size};
        }
        bool matches(const SharedCacheKey& key) const {
            return hash == key.hash && first == key.first && second == key.second &&
                   text() == key.text;
        }

        static constexpr std::size_t values_offset =
            (sizeof(std::uint64_t) * 3 + sizeof(std::uint32_t) * 2 + alignof(Value) - 1) /
            alignof(Value) * alignof(Value);

        static const Entry* make(const SharedCacheKey& key, std::span<const Value> values,
                                 EntryArena& arena) {
            const std::size_t bytes = values_offset + values.size_bytes() + key.text.size();
            void* block = arena.allocate(bytes);
            Entry* entry = new (block)
                Entry{key.hash, key.first, key.second, static_cast<std::uint32_t>(key.text.size()),
                      static_cast<std::uint32_t>(values.size())};
            unsigned char* data = static_cast<unsigned char*>(block) + values_offset;
            if (!values.empty()) std::memcpy(data, values.data(), values.size_bytes());
            if (!key.text.empty())
                std::memcpy(data + values.size_bytes(), key.text.data(), key.text.size());
            return entry;
        }
    };

    struct Slot {
        std::atomic<std::uint64_t> hash{0};
        std::atomic<const Entry*> entry{nullptr};
    };

    // Slots are filled once and never emptied; the table that replaces a full one keeps a
    // pointer to it, so that emptying the cache finds every table a reader may still hold.
    struct Table {
        explicit Table(std::size_t slots, Table* older_ = nullptr)
            : mask(slots - 1), slots(new Slot[slots]), older(older_) {}
        ~Table() { delete[] slots; }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        std::size_t slot_count() const { return mask + 1; }

        const Entry* find(const SharedCacheKey& key) const {
            for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
                const Entry* entry = slots[i].entry.load(std::memory_order_acquire);
                if (entry == nullptr) return nullptr;
                if (slots[i].hash.load(std::memory_order_relaxed) == key.hash &&
                    entry->matches(key))
                    return entry;
            }
        }

        // Only under the write lock, into a table never more than half full.
        void place(const Entry* entry) {
            std::size_t i = entry->hash & mask;
            while (slots[i].entry.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & mask;
            slots[i].hash.store(entry->hash, std::memory_order_relaxed);
            slots[i].entry.store(entry, std::memory_order_release);
        }

        std::size_t mask;
        Slot* slots;
        Table* older;
    };

    Table* grow_locked(Table& full) {
        Table* grown = new Table(full.slot_count() * 2, &full);
        for (std::size_t i = 0; i < full.slot_count(); ++i)
            if (const Entry* entry = full.slots[i].entry.load(std::memory_order_relaxed))
                grown->place(entry);
        table_.store(grown, std::memory_order_release);
        return grown;
    }

    void empty_locked() {
        Table* old = table_.exchange(new Table(initial_slots), std::memory_order_seq_cst);
        EntryArena old_entries = std::exchange(entries_, EntryArena{});
        count_ = 0;
        wait_for_cache_readers();
        free_tables(old);
    }

    static void free_tables(Table* table) {
        while (table != nullptr) delete std::exchange(table, table->older);
    }

    // Every lookup reads the table's address; the writers' lock and bookkeeping keep to a line
    // of their own, so that a store does not take that line away from the readers.
    alignas(64) std::atomic<Table*> table_{nullptr};
    alignas(64) mutable std::mutex write_mutex_;
    EntryArena entries_;     // under write_mutex_
    std::size_t count_ = 0;  // under write_mutex_
    std::size_t limit_;
};

}  // namespace qw
