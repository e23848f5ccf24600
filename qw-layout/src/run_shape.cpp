#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "hash_mix.hpp"
#include "qw/line.hpp"

namespace qw {

namespace {

std::uint64_t shape_hash(const RunShape& shape) {
    std::uint64_t h = hash_mix(0, shape.text.size());
    for (std::size_t i = 0; i < shape.text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, shape.text.data() + i, std::min<std::size_t>(8, shape.text.size() - i));
        h = hash_mix(h, word);
    }
    for (const Glyph& g : shape.glyphs) {
        h = hash_mix(h, g.cluster ^ std::uint64_t{g.glyph_id} << 48);
        h = hash_mix(h, static_cast<std::uint64_t>(g.advance) ^
                            static_cast<std::uint64_t>(g.x_offset) << 21 ^
                            static_cast<std::uint64_t>(g.y_offset) << 42);
    }
    for (std::size_t o : shape.source_offsets) h = hash_mix(h, o);
    return h;
}

// A share of the table under its own lock, so the layout threads seldom wait for each other.
// Shapes no line holds any more are let go when a share has grown to twice what was alive at its
// last sweep.
struct ShapeShard {
    std::mutex lock;
    std::unordered_multimap<std::uint64_t, ShapeRef> shapes;
    std::size_t sweep_at = 1024;

    ShapeRef share(RunShape&& shape, std::uint64_t hash) {
        const std::scoped_lock held(lock);
        const auto [first, last] = shapes.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (*it->second == shape) return it->second;
        if (shapes.size() >= sweep_at) {
            std::erase_if(shapes, [](const auto& entry) { return entry.second.use_count() == 1; });
            sweep_at = std::max<std::size_t>(1024, 2 * shapes.size());
        }
        ShapeRef made = ShapeRef::make(std::move(shape));
        shapes.emplace(hash, made);
        return made;
    }
};

constexpr std::size_t shard_count = 64;

std::array<ShapeShard, shard_count>& shape_shards() {
    // Never destroyed: layout threads may still share shapes while the program ends.
    static auto* shards = new std::array<ShapeShard, shard_count>();
    return *shards;
}

// The shapes this thread shared last, one slot per hash: a paragraph's words are mostly words
// it set a moment ago, and finding them here takes no lock and a single look.
struct RecentShape {
    std::uint64_t hash = 0;
    ShapeRef shape;
};
constexpr std::size_t recent_shape_slots = 4096;

}  // namespace

ShapeRef ShapeRef::make(RunShape shape) {
    ShapeRef made;
    made.node_ = new Node{{1}, std::move(shape)};
    return made;
}

ShapeRef shared_run_shape(RunShape shape) {
    thread_local std::unique_ptr<std::array<RecentShape, recent_shape_slots>> recent;
    if (!recent) recent = std::make_unique<std::array<RecentShape, recent_shape_slots>>();
    const std::uint64_t hash = shape_hash(shape);
    RecentShape& slot = (*recent)[hash % recent_shape_slots];
    if (slot.shape && slot.hash == hash && *slot.shape == shape) return slot.shape;
    slot.shape = shape_shards()[hash % shard_count].share(std::move(shape), hash);
    slot.hash = hash;
    return slot.shape;
}

void GlyphRun::set_shape(std::string text, std::vector<Glyph> glyphs,
                         std::vector<std::size_t> source_offsets) {
    if (text.empty() && glyphs.empty() && source_offsets.empty()) {
        shape.reset();
        return;
    }
    shape =
        shared_run_shape(RunShape{std::move(text), std::move(glyphs), std::move(source_offsets)});
}

bool GlyphRun::operator==(const GlyphRun& other) const {
    const bool same_shape =
        shape == other.shape || (shape && other.shape && *shape == *other.shape);
    return same_shape && x == other.x && size == other.size && width == other.width &&
           start == other.start && end == other.end && y == other.y && bold == other.bold &&
           italic == other.italic && family == other.family && underline == other.underline &&
           tracked == other.tracked;
}

}  // namespace qw
