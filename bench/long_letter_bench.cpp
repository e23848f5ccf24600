// A letter of 2,500 pages (the novel over and over) on the letters screen at 1280 × 800 and
// 1920 × 1080: its seal broken and the deck drawn, five pages turned, and the letter put away with
// Esc, every frame drawn until the deck rests. Cold: a new painter, no sheet picture made yet;
// warm: the turns again on the deck that is already drawn. The counters give the slowest frame
// in milliseconds and the process's peak resident size in MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "gui_support.hpp"
#include "qw/letters/letters.hpp"
#include "qw/screen_painters.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPages = 2500;

double peak_megabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The novel's paragraphs again and again, as a letter of at least kPages pages.
const qw::Document& long_letter() {
    static const qw::Document* doc = [] {
        qw::bench::use_scratch_home();
        const qw::Document novel = qw::bench::novel("letter");
        auto* letter = new qw::Document(novel);
        while (qw::App::from_doc(*letter).page_count() < kPages)
            letter->paragraphs.insert(letter->paragraphs.end(), novel.paragraphs.begin(),
                                      novel.paragraphs.end());
        letter->metadata["from"] = "Ilvane";
        return letter;
    }();
    return *doc;
}

struct Screen {
    std::unique_ptr<qw::App> app;
    qw::Painter painter{24.0f, false};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double slowest_ms = 0;

    void frame() {
        const auto start = Clock::now();
        std::optional<qw::Frame> f = qw::draw_letter_view(painter, *app, width, height);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        slowest_ms = std::max(slowest_ms, ms);
        if (f) painter.keep_frame(std::move(*f), true);
    }
    // Frames at the window's pace until the deck asks for no more.
    void until_still() {
        for (int i = 0; i < 400; ++i) {
            frame();
            if (!painter.is_animating()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    void press(qw::Key::Tag tag) {
        app->handle_key(qw::KeyEvent{qw::Key::plain(tag)});
        until_still();
    }
};

// The window's App with the long letter open, its seal just broken.
std::unique_ptr<qw::App> opened(const qw::Document& doc) {
    auto app = std::make_unique<qw::App>(qw::Document{}, std::nullopt);
    app->zoomable = true;
    app->open_letters({qw::Letter{"", doc}});
    app->letter_app->seal_state = qw::SealState::opened();
    app->letter_app->arrival_phase = 2;
    return app;
}

void LongLetterCold(benchmark::State& state) {
    const qw::Document& doc = long_letter();
    double slowest = 0;
    for (auto _ : state) {
        Screen s;
        s.width = static_cast<std::uint32_t>(state.range(0));
        s.height = static_cast<std::uint32_t>(state.range(1));
        s.app = opened(doc);
        s.until_still();
        for (int i = 0; i < 5; ++i) s.press(qw::Key::Tag::Right);
        s.press(qw::Key::Tag::Esc);
        benchmark::DoNotOptimize(s.app->letter_app.get());
        slowest = std::max(slowest, s.slowest_ms);
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["peak_mb"] = peak_megabytes();
}

void LongLetterWarmTurns(benchmark::State& state) {
    Screen s;
    s.width = static_cast<std::uint32_t>(state.range(0));
    s.height = static_cast<std::uint32_t>(state.range(1));
    s.app = opened(long_letter());
    s.until_still();
    for (int i = 0; i < 5; ++i) s.press(qw::Key::Tag::Right);
    s.slowest_ms = 0;
    for (auto _ : state) {
        s.press(qw::Key::Tag::Left);
        s.press(qw::Key::Tag::Right);
    }
    state.counters["slowest_frame_ms"] = s.slowest_ms;
    state.counters["peak_mb"] = peak_megabytes();
    state.counters["pictures"] = static_cast<double>(s.painter.letter_stack->pictures.size());
}

BENCHMARK(LongLetterCold)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LongLetterWarmTurns)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
