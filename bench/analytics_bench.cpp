// What usage statistics and feature flags cost the views and the keys: a flag lookup on a loaded
// map (views ask several times a frame) and the counting one key does, with statistics on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench_support.hpp"
#include "qw/analytics/flags.hpp"
#include "qw/analytics/session.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/commands/command.hpp"

namespace {

// A released copy with statistics on and its flags kept in "flags"; no "QW_FLAGS".
void released_copy_with_flags() {
    const std::filesystem::path& home = qw::bench::use_scratch_home();
    ::unsetenv("QW_FLAGS");
    ::unsetenv("QW_TEST_RUN");
    ::unsetenv("QW_INTERNAL");
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "flags", std::ios::binary)
        << "dropcap-lines:spread\nexport-layouts\nletters:corran\nlock\nmacros\ntour\nwriting-back";
    qw::inject_usage_marks(qw::UsageMarks{});
    qw::usage_switch().store(true);
}

void BM_FlagLookup(benchmark::State& state) {
    released_copy_with_flags();
    if (!qw::flag_enabled("lock")) state.SkipWithError("the flags did not load");
    const char* names[] = {"lock", "tour", "macros", "export-layouts", "not-a-flag"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qw::flag_enabled(names[i]));
        i = (i + 1) % std::size(names);
    }
}
BENCHMARK(BM_FlagLookup);

void BM_VariantLookup(benchmark::State& state) {
    released_copy_with_flags();
    for (auto _ : state) benchmark::DoNotOptimize(qw::flag_variant("dropcap-lines"));
}
BENCHMARK(BM_VariantLookup);

// What one key press counts: its command and the screen it leaves and enters.
void BM_OneKeyCounting(benchmark::State& state) {
    released_copy_with_flags();
    const qw::Command commands[] = {qw::Command::plain(qw::Command::Tag::Bold),
                                    qw::Command::plain(qw::Command::Tag::Save),
                                    qw::Command::plain(qw::Command::Tag::MainMenu)};
    const char* screens[] = {"desk", "desk", "menu"};
    std::size_t i = 0;
    for (auto _ : state) {
        qw::count_feature_use(commands[i]);
        qw::note_screen(screens[i], screens[(i + 1) % 3]);
        i = (i + 1) % 3;
    }
    qw::usage_switch().store(false);  // the session is not recorded into the scratch outbox
}
BENCHMARK(BM_OneKeyCounting);

}  // namespace

BENCHMARK_MAIN();
