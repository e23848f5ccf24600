// Keys through the whole key handling on the novel, beside type_character alone, so that what
// the handling adds to a typed key shows; and the tick with the wait it asks for on an idle App.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/edit/typing.hpp"
#include "qw/unicode.hpp"

namespace {

constexpr std::string_view typed_text =
    "She had a lively, playful disposition, which delighted in anything ridiculous. ";

// The novel as a piece on disk, so that the key handling keeps its recovery copies.
qw::App novel_app() {
    const std::filesystem::path& root = qw::bench::use_scratch_home();
    const std::filesystem::path file = root / "writing" / "Novel.qw";
    std::filesystem::create_directories(file.parent_path());
    qw::Document doc = qw::bench::novel("a4-manuscript");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << doc.to_text();
    qw::App app(std::move(doc), file);
    const std::size_t p = app.doc.paragraphs.size() / 2;
    const std::string text = app.paragraph_text(p);
    std::size_t o = text.size() / 2;
    while (!qw::is_char_boundary(text, o)) --o;
    app.set_cursor(p, o);
    return app;
}

template <class Key>
void type_keys(benchmark::State& state, Key&& key) {
    qw::App app = novel_app();
    using clock = std::chrono::steady_clock;
    std::vector<double> key_us;
    key_us.reserve(state.max_iterations);
    std::size_t i = 0;
    for (auto _ : state) {
        const char32_t c = static_cast<unsigned char>(typed_text[i++ % typed_text.size()]);
        const auto start = clock::now();
        key(app, c);
        key_us.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
    }
    double sum = 0;
    for (double us : key_us) sum += us;
    std::sort(key_us.begin(), key_us.end());
    state.counters["mean_us"] = key_us.empty() ? 0 : sum / static_cast<double>(key_us.size());
    state.counters["median_us"] = key_us.empty() ? 0 : key_us[key_us.size() / 2];
    state.counters["worst_us"] = key_us.empty() ? 0 : key_us.back();
}

// 1000 characters typed into the middle of the middle paragraph.
void TypeCharacterAlone(benchmark::State& state) {
    type_keys(state, [](qw::App& app, char32_t c) { qw::type_character(app, c); });
}

void HandleKeyTyping(benchmark::State& state) {
    type_keys(state, [](qw::App& app, char32_t c) {
        benchmark::DoNotOptimize(app.handle_key(qw::KeyEvent{qw::Key::typed(c)}));
    });
}

BENCHMARK(TypeCharacterAlone)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandleKeyTyping)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The frame around a key and its routing alone: a key the writing screen answers with a hint
// (Ctrl+M), on the novel, with nothing edited.
void HandleKeyFrameOnly(benchmark::State& state) {
    qw::App app = novel_app();
    const qw::KeyEvent key{qw::Key::typed(U'm'), true, false, false};
    for (auto _ : state) benchmark::DoNotOptimize(app.handle_key(key));
}

BENCHMARK(HandleKeyFrameOnly)->Unit(benchmark::kMicrosecond);

// One timer wake-up on the idle novel: the tick and the wait it leaves.
void TickAndNextWake(benchmark::State& state) {
    qw::App app = novel_app();
    const std::chrono::nanoseconds idle = std::chrono::seconds(5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.tick(idle));
        benchmark::DoNotOptimize(app.next_wake(idle));
    }
}

BENCHMARK(TickAndNextWake)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
