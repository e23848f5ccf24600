// Laying out every paragraph of a novel in the "demy" book preset: in its Body style alone, and
// in context (each paragraph's effective style, with chapter openings and drop capitals), the
// way a whole-piece layout does it. Caches are warm after the first pass; a cold pass runs on a
// fresh thread.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qw/layout.hpp"
#include "qw/para_style.hpp"
#include "qw/preset.hpp"

namespace {

const qw::Document& novel() {
    static const qw::Document doc = [] {
        qw::Document d;
        std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            const bool chapter = line.starts_with("Chapter ");
            d.paragraphs.push_back(qw::Paragraph::make(
                chapter ? qw::ParagraphKind::Chapter : qw::ParagraphKind::Body, line));
        }
        return d;
    }();
    return doc;
}

const qw::Preset& demy() { return *qw::Preset::by_name("demy"); }

qw::Length measure() { return demy().width - demy().margin_inner - demy().margin_outer; }

std::size_t layout_body(const qw::Document& doc) {
    const qw::ParagraphStyle style = demy().style(qw::ParagraphKind::Body);
    std::size_t lines = 0;
    for (const qw::Paragraph& p : doc.paragraphs) {
        lines += qw::layout_paragraph(p, style, demy().features, measure()).size();
    }
    return lines;
}

std::size_t layout_in_context(const qw::Document& doc) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < doc.paragraphs.size(); ++i) {
        const qw::ParagraphStyle style = qw::paragraph_style_at(doc, demy(), i);
        lines += qw::layout_page_paragraph(doc.paragraphs[i], style, demy().features, measure())
                     .size();
    }
    return lines;
}

void report(benchmark::State& state, std::size_t lines) {
    const double n = static_cast<double>(novel().paragraphs.size());
    state.counters["paragraphs/s"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["paragraphs"] = n;
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_LayoutNovelBodyWarm(benchmark::State& state) {
    std::size_t lines = layout_body(novel());
    for (auto _ : state) benchmark::DoNotOptimize(lines = layout_body(novel()));
    report(state, lines);
}
BENCHMARK(BM_LayoutNovelBodyWarm)->Unit(benchmark::kMillisecond);

void BM_LayoutNovelInContextWarm(benchmark::State& state) {
    std::size_t lines = layout_in_context(novel());
    for (auto _ : state) benchmark::DoNotOptimize(lines = layout_in_context(novel()));
    report(state, lines);
}
BENCHMARK(BM_LayoutNovelInContextWarm)->Unit(benchmark::kMillisecond);

// A fresh thread has empty shaping and hyphenation caches.
void BM_LayoutNovelBodyCold(benchmark::State& state) {
    std::size_t lines = 0;
    for (auto _ : state) {
        std::thread([&] { lines = layout_body(novel()); }).join();
    }
    report(state, lines);
}
BENCHMARK(BM_LayoutNovelBodyCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
