// A closed letter's page going back: a frame of its flight to the page beside the writing, drawn
// from the kept backdrop into the spare frame, and a frame of its drift over a writing frame, at
// 1280 × 800 and 1920 × 1080. The letter is the novel's opening in the letter preset.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gui_support.hpp"
#include "qw/edit/clock.hpp"
#include "qw/screen_painters.hpp"
#include "qw/transitions.hpp"

namespace {

qw::SteadyTime seconds_ago(double seconds) {
    return qw::monotonic_now() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::duration<double>(seconds));
}

// The letter's page at rest in the middle and, for a flight, the same page drawn for a window a
// quarter the size as the picture beside the writing.
qw::ScreenTransition transition(qw::Painter& painter, std::uint32_t w, std::uint32_t h,
                                bool flight) {
    std::optional<qw::LetterStack> snapshot =
        qw::render_opening_snapshot(painter, qw::bench::novel_letter(), w, h);
    std::optional<qw::BesidePlace> place;
    if (flight) {
        std::optional<qw::LetterStack> small =
            qw::render_opening_snapshot(painter, qw::bench::novel_letter(), w / 4, h / 4);
        const qw::SheetTexture beside = small->pictures.at(qw::SheetKey{0, 0});
        snapshot->pictures.emplace(qw::SheetKey{1, 0}, beside);
        const float scale = static_cast<float>(beside.width) /
                            static_cast<float>(snapshot->pictures.at(qw::SheetKey{0, 0}).width);
        place = qw::BesidePlace{
            0, 0.15f * static_cast<float>(w), 0.5f * static_cast<float>(h), -6, scale, 1, scale};
    }
    return qw::ScreenTransition{std::move(*snapshot),
                                place,
                                qw::take_frame(painter, w, h),
                                qw::monotonic_now(),
                                w,
                                h,
                                false};
}

// Half-way through the flight's time, where the page is turned and the backdrop mixed in.
void FlightFrame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    qw::Painter painter(24.0f, false);
    painter.transition = transition(painter, w, h, true);
    qw::App& app = qw::bench::novel_letter();
    for (auto _ : state) {
        painter.transition->started_at = seconds_ago(0.2);
        std::optional<qw::Frame> f = qw::draw_transition(painter, app, w, h);
        if (!f) {
            state.SkipWithError("no flight frame");
            break;
        }
        painter.keep_frame(std::move(*f));
    }
}
BENCHMARK(FlightFrame)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Late in the drift, while the writing screen shows through.
void DriftFrame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    qw::Painter painter(24.0f, false);
    const qw::ScreenTransition t = transition(painter, w, h, false);
    const qw::Frame writing = qw::take_frame(painter, w, h);
    qw::Frame f = qw::take_frame(painter, w, h);
    for (auto _ : state) {
        qw::paint_transition(t, f, &writing, 0.8f);
        benchmark::DoNotOptimize(f.words().data());
    }
}
BENCHMARK(DriftFrame)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
