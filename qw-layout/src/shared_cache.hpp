#pragma once
// A cache every layout thread reads and fills: a word shaped or hyphenated on one thread is found
// by the others. Split into shards, each behind its own reader-writer lock, so that threads
// setting different paragraphs at once seldom wait for each other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace qw {

template <class Key, class Value, class Hash, class Equal>
class SharedCache {
public:
    // A shard holding more than its share of `limit` is emptied whole by the next miss there.
    explicit SharedCache(std::size_t limit) : shard_limit_(limit / shard_count + 1) {}

    template <class Lookup>
    std::optional<Value> find(const Lookup& key) const {
        const Shard& shard = shard_of(key);
        std::shared_lock lock(shard.mutex);
        const auto found = shard.map.find(key);
        if (found == shard.map.end()) return std::nullopt;
        return found->second;
    }

    // Two threads may shape the same word at once; both found the same value, so the first kept
    // stays.
    void insert(Key key, const Value& value) {
        Shard& shard = shard_of(key);
        std::unique_lock lock(shard.mutex);
        if (shard.map.size() > shard_limit_) shard.map.clear();
        shard.map.emplace(std::move(key), value);
    }

    void clear() {
        for (Shard& shard : shards_) {
            std::unique_lock lock(shard.mutex);
            shard.map.clear();
        }
    }

    std::size_t size() const {
        std::size_t total = 0;
        for (const Shard& shard : shards_) {
            std::shared_lock lock(shard.mutex);
            total += shard.map.size();
        }
        return total;
    }

private:
    static constexpr std::size_t shard_count = 32;
    struct alignas(64) Shard {
        mutable std::shared_mutex mutex;
        std::unordered_map<Key, Value, Hash, Equal> map;
    };

    // The top bits of a mixed hash: the maps inside use the low ones for their buckets.
    template <class Lookup>
    const Shard& shard_of(const Lookup& key) const {
        const auto h = static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull;
        return shards_[static_cast<std::size_t>(h >> 59)];
    }
    template <class Lookup>
    Shard& shard_of(const Lookup& key) {
        return const_cast<Shard&>(std::as_const(*this).shard_of(key));
    }

    std::array<Shard, shard_count> shards_;
    std::size_t shard_limit_;
};

}  // namespace qw
