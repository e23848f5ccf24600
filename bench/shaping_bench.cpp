// Shaping every word of a novel through the caches: cold (a fresh thread and the shared cache
// emptied) and warm (every word already cached), with uncached shaping and HarfBuzz alone on the
// distinct words for comparison; and one pathological run of marks.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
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
void BM_ShapeNovelDistinctWordsHarfBuzz(benchmark::State& state) {
    const std::vector<std::string>& words = novel_words();
    const std::set<std::string> distinct(words.begin(), words.end());
    hb_font_t* font = qw::builtin_face(book_face).hb_font;
    const auto feature = [](const char* tag, unsigned on) {
        return hb_feature_t{hb_tag_from_string(tag, -1), on, HB_FEATURE_GLOBAL_START,
                            HB_FEATURE_GLOBAL_END};
    };
    const hb_feature_t features[] = {feature("kern", 1), feature("liga", 1), feature("clig", 1),
                                     feature("smcp", 0), feature("c2sc", 0)};
    hb_buffer_t* buffer = hb_buffer_create();
    const hb_language_t english = hb_language_from_string("en", -1);
    for (auto _ : state) {
        unsigned glyphs = 0;
        for (const std::string& word : distinct) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, word.data(), static_cast<int>(word.size()), 0,
                               static_cast<int>(word.size()));
            hb_buffer_set_language(buffer, english);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, features, 5);
            glyphs += hb_buffer_get_length(buffer);
        }
        benchmark::DoNotOptimize(glyphs);
    }
    hb_buffer_destroy(buffer);
    state.counters["distinct_words"] = static_cast<double>(distinct.size());
}
BENCHMARK(BM_ShapeNovelDistinctWordsHarfBuzz)->Unit(benchmark::kMillisecond);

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
