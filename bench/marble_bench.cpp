// Marbled endpapers: a 1400 × 990 sheet rendered on 1, 2 and 8 threads, the same sheet loaded
// from its file in "endpapers", and the first frame of the front endpapers at 1920 × 1080 once
// both sheets are ready (each fitted to the spread). Beside them, what sharing a frame's rows out
// over four bands costs on the kept band threads and on threads made for the call.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui_support.hpp"
#include "qw/marble.hpp"
#include "qw/row_bands.hpp"

namespace {

void MarbleSheet(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qw::render_marble_sheet(1400, 990, 255, threads));
}
BENCHMARK(MarbleSheet)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void MarbleSheetFromCache(benchmark::State& state) {
    qw::bench::use_scratch_home();
    auto job = [] {
        auto slot = std::make_shared<qw::MarbleSlot>();
        qw::render_marble_job(255, 990, slot);
        return slot;
    };
    job();  // renders once and stores the file
    const std::uint64_t renders = qw::marble_renders();
    for (auto _ : state) benchmark::DoNotOptimize(job());
    if (qw::marble_renders() != renders) state.SkipWithError("rendered, not loaded");
}
BENCHMARK(MarbleSheetFromCache)->Unit(benchmark::kMillisecond);

void FrontEndpapersFrame(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f);
    qw::bench::wait_for_endpapers(painter, app, 0, 1920, 1080);
    for (auto _ : state) {
        painter.marble_sheets.clear();  // the first frame fits both sheets
        qw::Frame f = qw::take_frame(painter, 1920, 1080);
        qw::draw_paper(painter, f, app, 0, 1, 1920, 1080);
        painter.keep_frame(std::move(f));
    }
    if (painter.marble_pending) state.SkipWithError("sheets not ready");
}
BENCHMARK(FrontEndpapersFrame)->Unit(benchmark::kMillisecond);

// range(0): 0 the kept threads, 1 a thread made for each band; range(1): 1 when each band fills
// its rows of a 1920 × 1080 frame, 0 when the bands do nothing (the cost of sharing out alone).
void FrameBands(benchmark::State& state) {
    const qw::BandThreads threads =
        state.range(0) == 0 ? qw::BandThreads::Kept : qw::BandThreads::Own;
    const bool fill = state.range(1) != 0;
    std::vector<std::uint32_t> words(std::size_t{1920} * 1080);
    const qw::BandPlan plan = qw::band_plan(qw::BandWork::Stack, 4, 1080);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        ++colour;
        qw::run_row_bands(
            std::span(words), plan.rows_per_band, 1920, 1080,
            [&](std::size_t, std::size_t, std::span<std::uint32_t> slice) {
                if (fill) std::fill(slice.begin(), slice.end(), colour);
            },
            threads);
        benchmark::DoNotOptimize(words.data());
    }
}
BENCHMARK(FrameBands)
    ->ArgNames({"own", "fill"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
