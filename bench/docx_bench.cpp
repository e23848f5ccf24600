// The novel read as plain text, written as a Word document and read back.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "qw/docx.hpp"
#include "qw/preset.hpp"
#include "qw/text.hpp"

namespace {

// The file is read and imported once, on the first call; later calls return the same document, so
// the export and round-trip benchmarks share one source.
const qw::Document& novel() {
    static const qw::Document document = [] {
        std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return qw::import_text(s.str());
    }();
    return document;
}

void BM_ImportText(benchmark::State& state) {
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The text is in memory before the loop starts, so the timing covers the import and not the
    // disk.
    const std::string text = s.str();
    for (auto _ : state) benchmark::DoNotOptimize(qw::import_text(text));
    // Turns the time into bytes per second: 10 passes over a text of 1,000 bytes count as 10,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond);

void BM_ExportDocx(benchmark::State& state) {
    const qw::Preset& preset = *qw::Preset::by_name("demy");
    for (auto _ : state) benchmark::DoNotOptimize(qw::export_docx(novel(), preset));
}
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond);

void BM_ImportDocx(benchmark::State& state) {
    const auto bytes = qw::export_docx(novel(), *qw::Preset::by_name("demy"));
    // A failed export holds no bytes to read, so the run ends with an error before the loop
    // dereferences the result.
    if (!bytes) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qw::import_docx(*bytes));
    state.counters["docx_bytes"] = static_cast<double>(bytes->size());
}
BENCHMARK(BM_ImportDocx)->Unit(benchmark::kMillisecond);

void BM_DocxRoundTrip(benchmark::State& state) {
    const qw::Preset& preset = *qw::Preset::by_name("demy");
    for (auto _ : state) {
        // Exports anew on each pass, so the time holds both the writing and the reading.
        auto bytes = qw::export_docx(novel(), preset);
        benchmark::DoNotOptimize(qw::import_docx(*bytes));
    }
}
BENCHMARK(BM_DocxRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
