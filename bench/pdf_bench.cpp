// The whole novel typeset as "demy" and written as PDF, the two steps timed apart.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "qw/document.hpp"
#include "qw/pdf.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace {

// One paragraph a line, blank lines between; "Chapter" lines open chapters.
qw::Document novel() {
    std::ifstream file(QW_BENCH_DATA "/pride-and-prejudice.txt");
    qw::Document document;
    for (std::string line; std::getline(file, line);) {
        if (line.empty()) continue;
        const bool chapter = line.starts_with("Chapter ");
        document.paragraphs.push_back(qw::Paragraph::make(
            chapter ? qw::ParagraphKind::Chapter : qw::ParagraphKind::Body, line));
    }
    return document;
}

const qw::Preset& demy() {
    return *qw::Preset::by_name("demy");
}

void BM_TypesetDemy(benchmark::State& state) {
    const qw::Document document = novel();
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto layout = qw::layout_document(document, demy());
        pages = layout->pages ? layout->pages->size() : 0;
        benchmark::DoNotOptimize(layout);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_TypesetDemy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WritePdf(benchmark::State& state) {
    const auto layout = qw::layout_document(novel(), demy());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto pdf = qw::export_pdf(*layout, {});
        if (!pdf) {
            state.SkipWithError(pdf.error().c_str());
            return;
        }
        bytes = pdf->size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
