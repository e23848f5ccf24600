// Typesetting the novel from nothing, and paginating again after one keystroke, in a book and
// in a screenplay.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

// The processor time of the whole process (every thread), in milliseconds.
double process_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct FromNothing {
    double wall_ms = 0;
    double cpu_ms = 0;    // every thread's
    double freed_ms = 0;  // dropping the layout and the typesetter afterwards, not counted above
};

// The novel laid out on a new thread, whose shaping and hyphenation caches start empty as a piece
// opened for the first time finds them; the caches the threads share are emptied first.
FromNothing novel_from_nothing(const Document& document, std::size_t threads) {
    qw::clear_shared_shape_cache();
    qw::clear_shared_hyphen_cache();
    using clock = std::chrono::steady_clock;
    FromNothing run;
    std::thread([&] {
        const auto start = clock::now();
        const double cpu_start = process_cpu_ms();
        auto typesetter = std::make_unique<qw::Typesetter>(*qw::Preset::by_name("demy"));
        typesetter->layout_threads = threads;
        auto layout = typesetter->paginate(document);
        benchmark::DoNotOptimize(layout);
        const auto done = clock::now();
        run.wall_ms = std::chrono::duration<double, std::milli>(done - start).count();
        run.cpu_ms = process_cpu_ms() - cpu_start;
        layout.reset();
        typesetter.reset();
        run.freed_ms = std::chrono::duration<double, std::milli>(clock::now() - done).count();
    }).join();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The novel from nothing on state.range(0) threads; the time is the layout's alone, manual.
void typeset_novel_cold_caches(benchmark::State& state) {
    const Document document = novel();
    double cpu_ms = 0;
    double freed_ms = 0;
    for (auto _ : state) {
        const FromNothing run =
            novel_from_nothing(document, static_cast<std::size_t>(state.range(0)));
        state.SetIterationTime(run.wall_ms / 1e3);
        cpu_ms += run.cpu_ms;
        freed_ms += run.freed_ms;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu_ms / runs;
    state.counters["freed_ms"] = freed_ms / runs;
}

// One thread and eight taken in turn, so that a machine busy with other work weighs on both
// alike: `ratio` is the median of eight threads' times over that of one thread's (the aim is at
// most 0.25).
void typeset_novel_cold_one_and_eight(benchmark::State& state) {
    const Document document = novel();
    std::vector<double> one;
    std::vector<double> eight;
    double one_cpu = 0;
    double eight_cpu = 0;
    double freed = 0;
    for (auto _ : state) {
        const FromNothing alone = novel_from_nothing(document, 1);
        const FromNothing shared = novel_from_nothing(document, 8);
        one.push_back(alone.wall_ms);
        eight.push_back(shared.wall_ms);
        one_cpu += alone.cpu_ms;
        eight_cpu += shared.cpu_ms;
        freed += alone.freed_ms;
        state.SetIterationTime((alone.wall_ms + shared.wall_ms) / 1e3);
    }
    const auto runs = static_cast<double>(one.size());
    state.counters["one_ms"] = median(one);
    state.counters["eight_ms"] = median(eight);
    state.counters["ratio"] = median(one) > 0 ? median(eight) / median(one) : 0;
    state.counters["one_cpu_ms"] = one_cpu / runs;
    state.counters["eight_cpu_ms"] = eight_cpu / runs;
    state.counters["freed_ms"] = freed / runs;
}

// Keys pressed in a paragraph in the middle, one per iteration, paginating after each; the
// typesetter is told which paragraph changed, as the editor tells it. `press` makes key n's edit
// 20 bytes into the paragraph. The counters give the median and the worst key, by the clock and
// by the processor time the key itself used (a loaded machine lends the core away mid-key).
template <class Press>
void press_keys(benchmark::State& state, Document document, std::string_view preset_id, K kind,
                Press press) {
    const qw::Preset& preset = *qw::Preset::by_name(preset_id);
    qw::Typesetter typesetter(preset);
    auto layout = typesetter.paginate(document);
    std::size_t target = document.paragraphs.size() / 2;
    while (document.paragraphs[target].kind != kind || document.paragraphs[target].len() < 40)
        ++target;
    Paragraph& paragraph = document.paragraphs[target];
    constexpr std::size_t offset = 20;
    std::size_t key = 0;
    using clock = std::chrono::steady_clock;
    std::vector<double> key_us;
    std::vector<double> key_cpu_us;
    for (auto _ : state) {
        const auto start = clock::now();
        const double cpu_start = qw::bench::thread_cpu_us();
        press(paragraph, offset, key++);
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

// Types `text` into a paragraph in the middle and deletes it again.
void keystroke(benchmark::State& state, Document document, std::string_view preset_id, K kind,
               std::string_view text = "x") {
    press_keys(state, std::move(document), preset_id, kind,
               [text](Paragraph& paragraph, std::size_t offset, std::size_t key) {
                   if (key % 2 == 1)
                       paragraph.delete_range(offset, offset + text.size());
                   else
                       paragraph.insert_text(offset, text, false, false, false);
               });
}

// A run of typing: a passage typed a letter at a time into a paragraph in the middle, then taken
// out again with Backspace. The paragraph's lines grow and break anew, so some keys move lines
// onto the next page and re-cut the pages after.
constexpr std::string_view passage =
    "It was some time before she could speak again, and when she did it was only to say that "
    "she had never in her life been so mistaken in anybody, and that she wished with all her "
    "heart she had listened to her sister, who had warned her of exactly this, more than once "
    "and in nearly the same words, over the whole of that long and tiresome winter. ";

void typing_run(benchmark::State& state, Document document, std::string_view preset_id, K kind) {
    press_keys(state, std::move(document), preset_id, kind,
               [](Paragraph& paragraph, std::size_t offset, std::size_t key) {
                   const std::size_t at = key % (2 * passage.size());
                   if (at < passage.size()) {
                       paragraph.insert_text(offset + at, passage.substr(at, 1), false, false,
                                             false);
                   } else {
                       const std::size_t end = offset + 2 * passage.size() - at;
                       paragraph.delete_range(end - 1, end);
                   }
               });
}

void typing_run_novel(benchmark::State& state) {
    typing_run(state, novel(), "demy", K::Body);
}
void typing_run_screenplay(benchmark::State& state) {
    typing_run(state, screenplay(), "bbc-screenplay", K::Dialogue);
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
    ->UseManualTime();
BENCHMARK(typeset_novel_cold_one_and_eight)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseManualTime();
BENCHMARK(keystroke_novel)->Unit(benchmark::kMicrosecond);
BENCHMARK(keystroke_screenplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(paste_novel)->Unit(benchmark::kMicrosecond);
// Two whole runs: the passage typed and taken out twice.
BENCHMARK(typing_run_novel)->Unit(benchmark::kMicrosecond)->Iterations(4 * passage.size());
BENCHMARK(typing_run_screenplay)->Unit(benchmark::kMicrosecond)->Iterations(4 * passage.size());
BENCHMARK_MAIN();
