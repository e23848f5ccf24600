// Opening the scrapbook at start: the 200 newest entry files parsed, 1000 older ones peeked at,
// of which one in ten still waits and is parsed too.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.hpp"
#include "qw/tools/scrapbook.hpp"

namespace fs = std::filesystem;

namespace {

void BM_LoadScrapbook(benchmark::State& state) {
    const fs::path folder = qw::bench::use_scratch_home() / "scrapbook";
    fs::create_directories(folder);
    const std::string passage =
        "It is a truth universally acknowledged, that a single man in possession of a good "
        "fortune, must be in want of a wife.\nHowever little known the feelings or views of such "
        "a man may be on his first entering a neighbourhood, this truth is so well fixed.\n";
    // Names and "when" rise with i from 1700000000 to 1700001199, so the 200 newest files are i =
    // 1000 to 1199.
    for (int i = 0; i < 1200; ++i) {
        // True for i = 0, 10, 20 and so on: 100 of the 1000 older files. These are cuts not yet
        // placed; the rest are copies.
        const bool waits = i % 10 == 0;
        // The stream is a temporary, so each file is flushed and closed at the end of this
        // statement, before any load reads the folder.
        std::ofstream(folder / fmt::format("{}-000.qw", 1700000000 + i))
            << fmt::format(
                   "% dropped: no\n% from: Novel.qw\n% kind: {}\n% place: Chapter 1\n"
                   "% placed: no\n% used: 0\n% when: {}\n% whole: no\n",
                   waits ? "cut" : "copied", 1700000000 + i)
            << passage;
    }
    std::size_t loaded = 0;
    // Each pass reads the folder from disk into a new scrapbook, and only its entry count outlives
    // the pass.
    for (auto _ : state) loaded = qw::Scrapbook::load(folder).entries.size();
    state.counters["entries"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadScrapbook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
