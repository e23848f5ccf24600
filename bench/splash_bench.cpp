// The screens in pixels alone at 1920 × 1080: the splash with its title and tagline showing, and
// the update screen with its bar half full.
#include <benchmark/benchmark.h>

#include "qw/splash.hpp"

namespace {

void SplashFrame(benchmark::State& state) {
    qw::Painter painter(24.0f);
    for (auto _ : state) benchmark::DoNotOptimize(qw::draw_splash(painter, 1920, 1080, 2.0f));
}
BENCHMARK(SplashFrame)->Unit(benchmark::kMillisecond);

void UpdateScreenFrame(benchmark::State& state) {
    qw::Painter painter(24.0f);
    for (auto _ : state)
        painter.keep_frame(qw::draw_update_screen(painter, 1920, 1080, "Quenwick 1.30.0", 0.5f));
}
BENCHMARK(UpdateScreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
