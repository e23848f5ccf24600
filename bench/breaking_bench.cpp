// Break items and line breaks for every paragraph of a novel at the "demy" measure, with the
// shaping and hyphenation caches cold (a fresh thread) and warm.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qw/break_items.hpp"
#include "qw/breaker.hpp"
#include "qw/font.hpp"
#include "qw/hyphen.hpp"
#include "qw/preset.hpp"

namespace {

const std::vector<std::vector<qw::Run>>& novel() {
    static const auto* paragraphs = [] {
        auto* out = new std::vector<std::vector<qw::Run>>;
        std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) out->push_back({qw::Run{line}});
        }
        return out;
    }();
    return *paragraphs;
}

std::size_t break_novel() {
    const qw::Preset& demy = *qw::Preset::by_name("demy");
    const qw::ParagraphStyle style = demy.style(qw::ParagraphKind::Body);
    const std::vector<qw::Length> widths{demy.width - demy.margin_inner - demy.margin_outer};
    std::size_t lines = 0;
    for (const auto& runs : novel()) {
        const qw::BreakList list = qw::build_break_items(runs, style, demy.features, 0, false);
        lines += qw::break_lines(list.items, style, widths).size();
    }
    return lines;
}

void set_counters(benchmark::State& state, std::size_t lines) {
    const auto paragraphs = static_cast<double>(novel().size());
    state.counters["paragraphs/s"] =
        benchmark::Counter(paragraphs, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(lines);
}

// The faces and the patterns load once per process, outside the caches being measured.
void load_once() {
    qw::builtin_face(qw::FontKey{qw::FontFamily::EbGaramond, false, false});
    qw::builtin_face(qw::FontKey{qw::FontFamily::EbGaramond, false, true});
    qw::load_hyphenation_patterns();
}

// Every thread starts with empty caches: a fresh thread per pass is a cold start.
void BM_BreakNovelCold(benchmark::State& state) {
    if (novel().empty()) state.SkipWithError("the novel is missing");
    load_once();
    std::size_t lines = 0;
    for (auto _ : state) {
        std::thread([&] { lines = break_novel(); }).join();
        benchmark::DoNotOptimize(lines);
    }
    set_counters(state, lines);
}
BENCHMARK(BM_BreakNovelCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BreakNovelWarm(benchmark::State& state) {
    if (novel().empty()) state.SkipWithError("the novel is missing");
    std::size_t lines = break_novel();
    for (auto _ : state) {
        lines = break_novel();
        benchmark::DoNotOptimize(lines);
    }
    set_counters(state, lines);
}
BENCHMARK(BM_BreakNovelWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
