// One frame of the reader over the licences, which run to thousands of rows, with the top
// mid-document, on the start screen and beside the novel; and the first frame after opening,
// which lays the whole document out.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/reader.hpp"
#include "qw/view/view.hpp"

namespace {

constexpr std::size_t kHeight = 50;

void read_repeatedly(benchmark::State& state, qw::App& app) {
    app.show_in_reader(qw::open_licences());
    const std::size_t rows = qw::reader_rows(app.reader_document, false).size();
    const std::size_t middle = rows / 2;
    // The first frame after opening lays the whole document out; the frames after it are timed.
    app.reader_top = middle;
    benchmark::DoNotOptimize(qw::reader_view(app, kHeight));
    for (auto _ : state) {
        app.reader_top = middle;
        qw::View view = qw::reader_view(app, kHeight);
        benchmark::DoNotOptimize(view);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ReaderOnTheStartScreen(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app = qw::App::home();
    read_repeatedly(state, app);
}
BENCHMARK(BM_ReaderOnTheStartScreen)->Unit(benchmark::kMillisecond);

void BM_ReaderBesideTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("demy", true), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    read_repeatedly(state, app);
}
BENCHMARK(BM_ReaderBesideTheNovel)->Unit(benchmark::kMillisecond);

void BM_ReaderFirstFrameOfTheLicences(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app = qw::App::home();
    const qw::ReaderDocument licences = qw::open_licences();
    for (auto _ : state) {
        // A changed document is laid out afresh: alternate two, so every frame is a first.
        qw::ReaderDocument doc = licences;
        if (state.iterations() % 2 == 1) doc.push_back({qw::ReaderBlock::Text, "end"});
        app.show_in_reader(std::move(doc));
        qw::View view = qw::reader_view(app, kHeight);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_ReaderFirstFrameOfTheLicences)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
