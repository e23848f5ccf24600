// A copy of the novel as the writer makes it from Print and export: a PDF in the piece's own
// layout (its pages shared with the window's), a PDF in the Manuscript layout (laid out afresh)
// and a Word document. The writer waits for each on the UI thread.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"

namespace fs = std::filesystem;

namespace {

qw::App novel_piece() {
    const fs::path writing = qw::bench::use_scratch_home() / "writing";
    fs::create_directories(writing);
    qw::Document doc = qw::bench::novel("demy", true);
    doc.metadata["title"] = "Pride and Prejudice";
    return qw::App(std::move(doc), writing / "Pride and Prejudice.qw");
}

void run_export(benchmark::State& state, std::string_view format, const char* layout) {
    if (layout != nullptr) ::setenv("QW_FLAGS", "export-layouts", 1);
    qw::App app = novel_piece();
    if (layout != nullptr) app.export_layouts[std::string(format)].choice = layout;
    const fs::path out = qw::bench::use_scratch_home() / "writing" / fmt::format("copy.{}", format);
    for (auto _ : state) {
        app.export_piece(format, out, false);
        if (!app.status || !app.status->starts_with("Made ")) state.SkipWithError("not made");
    }
    state.SetLabel(app.status.value_or(""));
    ::unsetenv("QW_FLAGS");
}

void BM_ExportPdfOwnLayout(benchmark::State& state) {
    run_export(state, "pdf", nullptr);
}
void BM_ExportPdfManuscript(benchmark::State& state) {
    run_export(state, "pdf", "a4-manuscript");
}
void BM_ExportWord(benchmark::State& state) {
    run_export(state, "docx", nullptr);
}

}  // namespace

BENCHMARK(BM_ExportPdfOwnLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPdfManuscript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
