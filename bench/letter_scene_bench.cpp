// A letter arriving over a pile of three and a letter being posted, at 1280 × 800 and at
// 1920 × 1080: every frame of the timeline 0.05 s apart on one thread, as the window draws them,
// with the slowest frame and the moment it shows as counters; and one build of the scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "qw/arrival.hpp"

namespace {

constexpr qw::Rgb background{231, 224, 211};
constexpr qw::PileOffset pile_of_three[] = {{14, -9, 4}, {-18, 6, -6}, {9, 14, 9}};

// The window with a page of the page view's proportions in its middle.
struct Window {
    qw::Frame frame;
    qw::PageRect page;
};

// Sizes are cut to whole pixels: at 1280 × 800 the page is 680 high and 680 / 1.4142 = 480 wide,
// with its corner at (400, 60).
Window window(std::uint32_t width, std::uint32_t height) {
    const auto page_height = static_cast<std::int32_t>(height * 0.85);
    const auto page_width = static_cast<std::int32_t>(page_height / 1.4142);
    const qw::PageRect page{static_cast<std::int32_t>(width / 2) - page_width / 2,
                            static_cast<std::int32_t>(height) / 2 - page_height / 2, page_width,
                            page_height};
    qw::Frame frame =
        *qw::Frame::make(width, height, {background.r, background.g, background.b, 255});
    for (std::int32_t y = 0; y < page.height; ++y)
        for (std::int32_t x = 0; x < page.width; ++x) {
            // Stands in for lines of text: bands of 24 rows are inked and blank by turns, and
            // within an inked band 14 of every 21 pixels are dark, as words with gaps. The 60
            // pixels at either side stay paper.
            const bool ink = (y / 24) % 2 == 0 && (x / 7) % 3 != 0 && x > 60 && x < page.width - 60;
            frame.set_pixel(page.x + x, page.y + y,
                            ink ? qw::Rgba{59, 47, 36, 255} : qw::Rgba{248, 241, 227, 255});
        }
    return {std::move(frame), page};
}

qw::LetterScene build(qw::GlyphCache& cache, const Window& w) {
    return *qw::LetterScene::build(cache, w.frame, w.page, {248, 241, 227}, {59, 47, 36},
                                   {59, 47, 36}, background, std::string("Ilvane Marsh"));
}

void LetterTimeline(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const bool posting = state.range(2) != 0;
    qw::GlyphCache cache;
    const Window w = window(width, height);
    const qw::LetterScene scene = build(cache, w);
    // One frame is drawn over again throughout, so its allocation, like the building of the scene,
    // stays out of the timing.
    qw::Frame frame = *qw::Frame::make(width, height);
    double worst = 0;
    float worst_at = 0;
    for (auto _ : state) {
        // One iteration is the whole timeline of 56 frames, so the reported time is their sum. An
        // arrival runs from 0 to 2.75 s; a posting takes the same moments backwards, starting at
        // 2.75.
        for (int i = 0; i <= 55; ++i) {
            const float t =
                posting ? 2.75f - 0.05f * static_cast<float>(i) : 0.05f * static_cast<float>(i);
            const auto start = std::chrono::steady_clock::now();
            qw::LetterScene::draw(scene, frame, posting,
                                  posting ? std::span<const qw::PileOffset>{} : pile_of_three, true,
                                  t);
            // Inside the timed span, so that the drawing can't be dropped as unused.
            benchmark::DoNotOptimize(frame.bytes());
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            // Kept across all iterations, so the counters name the slowest single frame of the
            // run. For a posting the moment is still the scene's t, which falls as the frames go
            // on.
            if (took.count() > worst) {
                worst = took.count();
                worst_at = t;
            }
        }
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_at_s"] = worst_at;
}
BENCHMARK(LetterTimeline)
    ->Args({1280, 800, 0})
    ->Args({1280, 800, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

void LetterSceneBuild(benchmark::State& state) {
    qw::GlyphCache cache;
    const Window w = window(1920, 1080);
    // The cache outlives the iterations, so later builds find whatever earlier ones left in it.
    // Each scene is destroyed within the timing.
    for (auto _ : state) benchmark::DoNotOptimize(build(cache, w));
}
BENCHMARK(LetterSceneBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
