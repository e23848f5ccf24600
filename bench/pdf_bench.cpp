// The whole novel typeset as "demy" and written as PDF, the steps timed apart and together.
#include <benchmark/benchmark.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "qw/document.hpp"
#include "qw/front_matter.hpp"
#include "qw/import.hpp"
#include "qw/pdf.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace {

constexpr const char* novel_path = QW_BENCH_DATA "/pride-and-prejudice.txt";

// One paragraph a line, blank lines between; "Chapter" lines open chapters.
qw::Document novel() {
    std::ifstream file(novel_path);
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

// The file's size, or 0 with the benchmark stopped on the error.
std::size_t write(benchmark::State& state, const qw::PageLayout& layout,
                  std::span<const std::vector<qw::FreeLine>> front, qw::GlyphCalls calls) {
    const auto pdf = qw::export_pdf(layout, front, calls);
    if (!pdf) {
        state.SkipWithError(pdf.error().c_str());
        return 0;
    }
    benchmark::DoNotOptimize(pdf);
    return pdf->size();
}

// The PDF step alone, the runs handed over together or (the plain way) one by one.
void write_pdf(benchmark::State& state, qw::GlyphCalls calls) {
    const auto layout = qw::layout_document(novel(), demy());
    std::size_t bytes = 0;
    for (auto _ : state)
        if ((bytes = write(state, *layout, {}, calls)) == 0) return;
    state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_WritePdf(benchmark::State& state) {
    write_pdf(state, qw::GlyphCalls::Batched);
}
void BM_WritePdfRunByRun(benchmark::State& state) {
    write_pdf(state, qw::GlyphCalls::RunByRun);
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WritePdfRunByRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// What an export of the text file does: bring it in, typeset it, add the front pages, write.
// The plain way lays the paragraphs out on one thread and hands cairo each run alone, as the
// program did before either was made faster.
void import_typeset_pdf(benchmark::State& state, std::size_t threads, qw::GlyphCalls calls) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto imported = qw::import_file(novel_path);
        if (!imported) {
            state.SkipWithError(imported.error().c_str());
            return;
        }
        qw::Typesetter typesetter(demy());
        typesetter.layout_threads = threads;
        const auto layout = typesetter.paginate(imported->document);
        const auto front = qw::layout_front_matter(imported->document, demy(), *layout,
                                                   std::string("Pride and Prejudice"));
        if ((bytes = write(state, *layout, front, calls)) == 0) return;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_ImportTypesetPdf(benchmark::State& state) {
    import_typeset_pdf(state, 0, qw::GlyphCalls::Batched);
}
void BM_ImportTypesetPdfPlain(benchmark::State& state) {
    import_typeset_pdf(state, 1, qw::GlyphCalls::RunByRun);
}
BENCHMARK(BM_ImportTypesetPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportTypesetPdfPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
