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
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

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

template <class Value>
class SharedCache {
    static_assert(std::is_trivially_copyable_v<Value>);
    static_assert(alignof(Value) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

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
        table->place(Entry::make(key, values));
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
    ~SharedCache() { free_all(table_.load(std::memory_order_relaxed)); }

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

        static const Entry* make(const SharedCacheKey& key, std::span<const Value> values) {
            const std::size_t bytes = values_offset + values.size_bytes() + key.text.size();
            void* block = ::operator new (bytes, std::align_val_t{block_alignment});
            Entry* entry = new (block)
                Entry{key.hash, key.first, key.second, static_cast<std::uint32_t>(key.text.size()),
                      static_cast<std::uint32_t>(values.size())};
            unsigned char* data = static_cast<unsigned char*>(block) + values_offset;
            if (!values.empty()) std::memcpy(data, values.data(), values.size_bytes());
            if (!key.text.empty())
                std::memcpy(data + values.size_bytes(), key.text.data(), key.text.size());
            return entry;
        }
        static void destroy(const Entry* entry) {
            ::operator delete (const_cast<Entry*>(entry), std::align_val_t{block_alignment});
        }
        static constexpr std::size_t block_alignment = alignof(Value) > alignof(std::uint64_t)
                                                           ? alignof(Value)
                                                           : alignof(std::uint64_t);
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
        count_ = 0;
        wait_for_cache_readers();
        free_all(old);
    }

    // The newest table holds every entry; the older ones only slots.
    static void free_all(Table* table) {
        for (std::size_t i = 0; i < table->slot_count(); ++i)
            if (const Entry* entry = table->slots[i].entry.load(std::memory_order_relaxed))
                Entry::destroy(entry);
        while (table != nullptr) delete std::exchange(table, table->older);
    }

    std::atomic<Table*> table_{nullptr};
    mutable std::mutex write_mutex_;
    std::size_t count_ = 0;  // under write_mutex_
    std::size_t limit_;
};

}  // namespace qw
