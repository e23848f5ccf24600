// Shaping every word of a novel through the caches: cold (a fresh thread and the shared cache
// emptied) and warm (every word already cached), with uncached shaping and HarfBuzz alone on the
// distinct words for comparison; and one pathological run of marks.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "qw/font.hpp"
#include "qw/shared_caches.hpp"

namespace {

constexpr qw::FontKey book_face{qw::FontFamily::EbGaramond, false, false};
constexpr qw::FontFeatures kern_and_ligatures{1, 1, 0, 0};
constexpr qw::Length body_size = 11500;

// The novel's words, split at spaces as lines are set.
const std::vector<std::string>& novel_words() {
    static const std::vector<std::string> words = [] {
        std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt");
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ' || text[i] == '\n' || text[i] == '\r') {
                if (i > start) out.emplace_back(text, start, i - start);
                start = i + 1;
            }
        }
        return out;
    }();
    return words;
}

std::size_t shape_all(const std::vector<std::string>& words) {
    std::size_t glyphs = 0;
    for (const std::string& w : words)
        glyphs += qw::shape_cached(w, book_face, body_size, kern_and_ligatures).size();
    return glyphs;
}

void report(benchmark::State& state, std::size_t words) {
    state.counters["words/s"] = benchmark::Counter(static_cast<double>(words),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["words"] = static_cast<double>(words);
}

void BM_ShapeNovelCold(benchmark::State& state) {
    const std::vector<std::string>& words = novel_words();
    qw::builtin_face(book_face);  // loading the face is not shaping
    for (auto _ : state) {
        state.PauseTiming();
        qw::clear_shared_shape_cache();
        state.ResumeTiming();
        std::size_t glyphs = 0;
        std::jthread([&] { glyphs = shape_all(words); }).join();
        benchmark::DoNotOptimize(glyphs);
    }
    report(state, words.size());
}
BENCHMARK(BM_ShapeNovelCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShapeNovelWarm(benchmark::State& state) {
    const std::vector<std::string>& words = novel_words();
    shape_all(words);
    for (auto _ : state) benchmark::DoNotOptimize(shape_all(words));
    report(state, words.size());
}
BENCHMARK(BM_ShapeNovelWarm)->Unit(benchmark::kMillisecond);

void BM_ShapeNovelUncached(benchmark::State& state) {
    const std::vector<std::string>& words = novel_words();
    qw::builtin_face(book_face);
    for (auto _ : state) {
        std::size_t glyphs = 0;
        for (const std::string& w : words)
            glyphs += qw::shape_uncached(w, book_face, body_size, kern_and_ligatures).size();
        benchmark::DoNotOptimize(glyphs);
    }
    report(state, words.size());
}
BENCHMARK(BM_ShapeNovelUncached)->Unit(benchmark::kMillisecond);

// HarfBuzz alone, each distinct word of the novel shaped once with the same features: what the
// cold cache is weighed against.
struct HarfBuzzAlone {
    std::set<std::string> distinct;
    std::vector<std::string> first_seen;  // the same words in the order the novel brings them
    hb_font_t* font = qw::builtin_face(book_face).hb_font;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_language_t english = hb_language_from_string("en", -1);
    std::vector<hb_feature_t> features;

    explicit HarfBuzzAlone(const std::vector<std::string>& words)
        : distinct(words.begin(), words.end()) {
        std::set<std::string_view> seen;
        for (const std::string& word : words)
            if (seen.insert(word).second) first_seen.push_back(word);
        for (const auto& [tag, on] :
             {std::pair{"kern", 1u}, {"liga", 1u}, {"clig", 1u}, {"smcp", 0u}, {"c2sc", 0u}})
            features.push_back(hb_feature_t{hb_tag_from_string(tag, -1), on,
                                            HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    ~HarfBuzzAlone() { hb_buffer_destroy(buffer); }
    HarfBuzzAlone(const HarfBuzzAlone&) = delete;
    HarfBuzzAlone& operator=(const HarfBuzzAlone&) = delete;

    // In sorted order (what is weighed against) or as the novel brings them.
    template <class Words>
    unsigned shape_distinct(const Words& words) {
        unsigned glyphs = 0;
        for (const std::string& word : words) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, word.data(), static_cast<int>(word.size()), 0,
                               static_cast<int>(word.size()));
            hb_buffer_set_language(buffer, english);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, features.data(), static_cast<unsigned>(features.size()));
            glyphs += hb_buffer_get_length(buffer);
        }
        return glyphs;
    }
};

void BM_ShapeNovelDistinctWordsHarfBuzz(benchmark::State& state) {
    HarfBuzzAlone harfbuzz(novel_words());
    for (auto _ : state) benchmark::DoNotOptimize(harfbuzz.shape_distinct(harfbuzz.distinct));
    state.counters["distinct_words"] = static_cast<double>(harfbuzz.distinct.size());
}
BENCHMARK(BM_ShapeNovelDistinctWordsHarfBuzz)->Unit(benchmark::kMillisecond);

// The two taken in turn, so that a machine busy with other work weighs on both alike: `ratio` is
// the cold cache's time over HarfBuzz's own on the distinct words in sorted order (at most 2 is
// the aim). Neighbours in sorted order share their first letters, which HarfBuzz finds faster
// than the same words in the novel's order, the order the cache meets them: `first_seen_ms`.
void BM_ShapeNovelColdAgainstHarfBuzz(benchmark::State& state) {
    const std::vector<std::string>& words = novel_words();
    HarfBuzzAlone harfbuzz(words);
    using clock = std::chrono::steady_clock;
    std::vector<double> cold;
    std::vector<double> sorted;
    std::vector<double> first_seen;
    const auto time = [](std::vector<double>& times, const auto& work) {
        const auto start = clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
    };
    for (auto _ : state) {
        qw::clear_shared_shape_cache();
        std::size_t glyphs = 0;
        time(cold, [&] { std::jthread([&] { glyphs = shape_all(words); }).join(); });
        time(sorted, [&] { glyphs += harfbuzz.shape_distinct(harfbuzz.distinct); });
        time(first_seen, [&] { glyphs += harfbuzz.shape_distinct(harfbuzz.first_seen); });
        benchmark::DoNotOptimize(glyphs);
    }
    const auto median = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double cold_ms = median(cold);
    const double harfbuzz_ms = median(sorted);
    state.counters["cold_ms"] = cold_ms;
    state.counters["harfbuzz_ms"] = harfbuzz_ms;
    state.counters["first_seen_ms"] = median(first_seen);
    state.counters["ratio"] = harfbuzz_ms > 0 ? cold_ms / harfbuzz_ms : 0;
}
BENCHMARK(BM_ShapeNovelColdAgainstHarfBuzz)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseRealTime();

// 50,000 combining marks after one letter, shaped afresh: HarfBuzz is quadratic in such a run,
// so it is shaped in pieces of 30 marks.
void BM_ShapeLongRunOfMarks(benchmark::State& state) {
    std::string text = "a";
    for (int i = 0; i < 50'000; ++i) text += "\u0301";
    qw::builtin_face(book_face);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qw::shape_uncached(text, book_face, body_size, kern_and_ligatures));
}
BENCHMARK(BM_ShapeLongRunOfMarks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
