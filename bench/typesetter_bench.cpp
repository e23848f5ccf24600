// Typesetting the novel from nothing, and paginating again after one keystroke, in a book and
// in a screenplay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "novel_texts.hpp"
#include "qw/preset.hpp"
#include "qw/shared_caches.hpp"
#include "qw/typesetter.hpp"

namespace {

using qw::Document;
using qw::Paragraph;
using K = qw::ParagraphKind;

Document novel() {
    return qw::testing::novel_book(QW_BENCH_DATA "/pride-and-prejudice.txt");
}

// The novel as a script.
Document screenplay() {
    return qw::testing::novel_script(QW_BENCH_DATA "/pride-and-prejudice.txt");
}

// The novel laid out from nothing on state.range(0) threads (0: one per core, at most eight),
// by a calling thread that has laid it out before (an export of the open piece); the threads it
// starts begin with empty caches.
void typeset_novel(benchmark::State& state) {
    const Document document = novel();
    const qw::Preset& demy = *qw::Preset::by_name("demy");
    qw::Typesetter warm_up(demy);
    warm_up.layout_threads = 1;
    warm_up.paginate(document);
    std::size_t pages = 0;
    for (auto _ : state) {
        qw::Typesetter typesetter(demy);
        typesetter.layout_threads = static_cast<std::size_t>(state.range(0));
        auto layout = typesetter.paginate(document);
        pages = layout->pages->size();
        benchmark::DoNotOptimize(layout);
    }
    state.counters["paragraphs"] = static_cast<double>(document.paragraphs.size());
    state.counters["pages"] = static_cast<double>(pages);
}

// The opening of the novel, state.range(0) paragraphs, on state.range(1) threads, starting
// threads from as few paragraphs as there are: where laying out on threads begins to pay.
void typeset_opening(benchmark::State& state) {
    Document document = novel();
    document.paragraphs.resize(static_cast<std::size_t>(state.range(0)));
    const qw::Preset& demy = *qw::Preset::by_name("demy");
    for (auto _ : state) {
        qw::Typesetter typesetter(demy);
        typesetter.layout_threads = static_cast<std::size_t>(state.range(1));
        typesetter.parallel_from = 1;
        benchmark::DoNotOptimize(typesetter.paginate(document));
    }
}

// Each run on a new thread, whose shaping and hyphenation caches start empty, as a piece opened
// for the first time finds them; the caches the threads share are emptied first.
void typeset_novel_cold_caches(benchmark::State& state) {
    const Document document = novel();
    const qw::Preset& demy = *qw::Preset::by_name("demy");
    for (auto _ : state) {
        state.PauseTiming();
        qw::clear_shared_shape_cache();
        qw::clear_shared_hyphen_cache();
        state.ResumeTiming();
        std::thread([&] {
            qw::Typesetter typesetter(demy);
            typesetter.layout_threads = static_cast<std::size_t>(state.range(0));
            benchmark::DoNotOptimize(typesetter.paginate(document));
        }).join();
    }
}

// Types `text` into a paragraph in the middle and deletes it again, paginating after each; the
// typesetter is told which paragraph changed, as the editor tells it.
void keystroke(benchmark::State& state, Document document, std::string_view preset_id, K kind,
               std::string_view text = "x") {
    const qw::Preset& preset = *qw::Preset::by_name(preset_id);
    qw::Typesetter typesetter(preset);
    auto layout = typesetter.paginate(document);
    std::size_t target = document.paragraphs.size() / 2;
    while (document.paragraphs[target].kind != kind || document.paragraphs[target].len() < 40)
        ++target;
    Paragraph& paragraph = document.paragraphs[target];
    const std::size_t offset = 20;
    bool typed = false;
    using clock = std::chrono::steady_clock;
    std::vector<double> key_us;
    std::vector<double> key_cpu_us;
    for (auto _ : state) {
        const auto start = clock::now();
        const double cpu_start = qw::bench::thread_cpu_us();
        if (typed)
            paragraph.delete_range(offset, offset + text.size());
        else
            paragraph.insert_text(offset, text, false, false, false);
        typed = !typed;
        typesetter.note_edit(qw::ParagraphEdit{target, 1, 1});
        layout = typesetter.paginate(document);
        benchmark::DoNotOptimize(layout);
        key_us.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
        key_cpu_us.push_back(qw::bench::thread_cpu_us() - cpu_start);
    }
    std::sort(key_us.begin(), key_us.end());
    std::sort(key_cpu_us.begin(), key_cpu_us.end());
    state.counters["median_us"] = key_us.empty() ? 0 : key_us[key_us.size() / 2];
    state.counters["worst_us"] = key_us.empty() ? 0 : key_us.back();
    state.counters["worst_cpu_us"] = key_cpu_us.empty() ? 0 : key_cpu_us.back();
    state.counters["paragraphs"] = static_cast<double>(document.paragraphs.size());
    state.counters["pages"] = static_cast<double>(layout->pages->size());
}

void keystroke_novel(benchmark::State& state) {
    keystroke(state, novel(), "demy", K::Body);
}
void keystroke_screenplay(benchmark::State& state) {
    keystroke(state, screenplay(), "bbc-screenplay", K::Dialogue);
}
// A pasted sentence that adds a line, so the pages from there on move.
void paste_novel(benchmark::State& state) {
    keystroke(state, novel(), "demy", K::Body,
              "and then, after a long pause in which nobody said anything at all, ");
}

}  // namespace

BENCHMARK(typeset_novel)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Arg(8)->UseRealTime();
BENCHMARK(typeset_opening)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{64, 256, 512}, {1, 0}})
    ->UseRealTime();
BENCHMARK(typeset_novel_cold_caches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime();
BENCHMARK(keystroke_novel)->Unit(benchmark::kMicrosecond);
BENCHMARK(keystroke_screenplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(paste_novel)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
