// Finding and replacing in the whole novel: every match of a name (what each Ctrl+G and each
// frame of the replace card lists), one Ctrl+G from the middle, and replacing every match of a
// name with the new layout it makes, then taking it back with one Ctrl+Z.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/tools/find.hpp"

namespace {

void BM_AllMatchesInTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("a4-manuscript"), std::nullopt);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto matches = app.all_matches("elizabeth", false);
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    if (found == 0) state.SkipWithError("no match found");
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_AllMatchesInTheNovel)->Unit(benchmark::kMillisecond);

void BM_FindNextFromTheMiddle(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("a4-manuscript"), std::nullopt);
    app.find_text = "elizabeth";
    const std::size_t middle = app.doc.paragraphs.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        app.last_match.reset();
        app.current_match.reset();
        app.set_cursor(middle, 0);
        state.ResumeTiming();
        app.find_next();
    }
    if (!app.current_match) state.SkipWithError("no match shown");
}
BENCHMARK(BM_FindNextFromTheMiddle)->Unit(benchmark::kMillisecond);

// Replace all with the new layout it makes; then, timed apart, the Ctrl+Z that takes it back.
void BM_ReplaceAllInTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("a4-manuscript"), std::nullopt);
    app.replace_text = "Elizabeth";
    for (auto _ : state) {
        app.replace_all("Eliza", true, qw::Position{0, 0}, 0);
        state.PauseTiming();
        qw::undo(app);
        state.ResumeTiming();
    }
    if (!app.undo_stack.empty()) state.SkipWithError("the replacement was not taken back");
    state.counters["replaced"] = static_cast<double>(app.all_matches("Elizabeth", true).size());
}
BENCHMARK(BM_ReplaceAllInTheNovel)->Unit(benchmark::kMillisecond);

void BM_UndoReplaceAllInTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("a4-manuscript"), std::nullopt);
    app.replace_text = "Elizabeth";
    for (auto _ : state) {
        state.PauseTiming();
        app.replace_all("Eliza", true, qw::Position{0, 0}, 0);
        state.ResumeTiming();
        qw::undo(app);
    }
    if (!app.undo_stack.empty()) state.SkipWithError("the replacement was not taken back");
}
BENCHMARK(BM_UndoReplaceAllInTheNovel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
