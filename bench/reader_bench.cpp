// One frame of the reader over the licences, which run to thousands of rows: laid out afresh
// every frame, with the top mid-document, on the start screen and beside the novel.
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

}  // namespace

BENCHMARK_MAIN();
