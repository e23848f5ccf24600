// Your writing over a folder of 200 short pieces and five copies of the novel, and History over
// sixty versions of the novel. Both read everything afresh on every showing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/storage/versions.hpp"

namespace fs = std::filesystem;

namespace {

// Both benchmarks lay out their files before the timed loop, so writing them is not measured. Each
// ends by giving the number of menu rows as a counter, which shows whether the call found anything
// to list. Both ask for this folder first, since the scratch home has to be in place before an App
// starts and reads its settings; the static keeps one folder for the whole process.
const fs::path& writing_folder() {
    static const fs::path folder = qw::bench::use_scratch_home() / "writing";
    return folder;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void BM_WritingList(benchmark::State& state) {
    const fs::path shelf = writing_folder() / "shelf";
    const std::string novel = qw::bench::novel("demy").to_text();
    for (int i = 0; i < 200; ++i)
        write(shelf / ("Short " + std::to_string(i) + ".qw"),
              "% preset: demy\nA short piece, number " + std::to_string(i) + ", of a few words.\n");
    for (int i = 0; i < 5; ++i) write(shelf / ("Novel " + std::to_string(i) + ".qw"), novel);
    qw::App app(qw::Document{}, shelf / "Short 0.qw");
    std::size_t rows = 0;
    for (auto _ : state) {
        (void)app.writing_list();
        // No menu counts as 0 rows, so a call that opened nothing shows in the counter.
        rows = app.menu ? app.menu->entries.size() : 0;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ShowHistory(benchmark::State& state) {
    const fs::path piece = writing_folder() / "Novel.qw";
    qw::Document doc = qw::bench::novel("demy");
    write(piece, doc.to_text());
    const fs::path versions = *qw::versions_dir(piece);
    // Sixty versions a minute apart, each a paragraph longer than the one before.
    const std::uint64_t start = 1'735'913'109;
    for (int i = 0; i < 60; ++i) {
        doc.paragraphs.push_back(qw::Paragraph::make(qw::ParagraphKind::Body, "One more line."));
        // The fixed start gives the same names when the library runs this function again, so files
        // are replaced, not added: i = 1 begins 1735913169, i = 59 begins 1735916649.
        write(versions / (std::to_string(start + 60 * i) + "-" + std::to_string(doc.word_count()) +
                          "w.qw"),
              doc.to_text());
    }
    // The document is moved only after the last version is written, so the App holds that
    // version's text, sixty paragraphs longer than the file at piece.
    qw::App app(std::move(doc), piece);
    std::size_t rows = 0;
    for (auto _ : state) {
        app.show_history();
        rows = app.menu ? app.menu->entries.size() : 0;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(BM_WritingList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowHistory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
