// The letters screen with a batch of three letters just opened (the novel's opening as letters,
// the open one of three pages), at 1280 × 800 and 1920 × 1080: a frame while the deck scrolls with
// every sheet already drawn, a frame at rest, the batch's first frame (every sheet it places
// drawn afresh, the page pictures too), and the top sheet drawn again at twice its size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gui_support.hpp"
#include "qw/letter_sheets.hpp"
#include "qw/letters/letters.hpp"
#include "qw/screen_painters.hpp"

namespace {

// The window's App with the batch open: the first letter shown, the other two still to come.
std::unique_ptr<qw::App> batch() {
    qw::bench::use_scratch_home();
    auto app = std::make_unique<qw::App>(qw::Document{}, std::nullopt);
    std::vector<qw::Letter> letters;
    for (const std::size_t paragraphs : {44, 12, 30}) {
        qw::Document doc = qw::bench::novel("letter");
        doc.paragraphs.resize(paragraphs);
        letters.push_back(qw::Letter{"bench-" + std::to_string(paragraphs), std::move(doc)});
    }
    app->open_letters(std::move(letters));
    // Past its arrival: the batch as it lies once the first letter is open.
    app->letter_app->seal_state = qw::SealState::opened();
    app->letter_app->arrival_phase = 2;
    return app;
}

struct Screen {
    std::unique_ptr<qw::App> app = batch();
    qw::Painter painter{24.0f, false};
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    qw::Frame frame() {
        std::optional<qw::Frame> f = qw::draw_letter_view(painter, *app, width, height);
        qw::Frame out = std::move(*f);
        return out;
    }
    void present() { painter.keep_frame(frame(), true); }

    // Frames until the deck has drawn and prepared all it does while idle.
    void settle() {
        for (int i = 0; i < 60; ++i) {
            present();
            if (!painter.is_animating()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
        }
    }
};

Screen screen_of(const benchmark::State& state) {
    Screen s;
    s.width = static_cast<std::uint32_t>(state.range(0));
    s.height = static_cast<std::uint32_t>(state.range(1));
    return s;
}

// Mid-way through a scroll of one sheet towards where the deck rests, every sheet drawn before.
void CachedScrollFrame(benchmark::State& state) {
    Screen s = screen_of(state);
    s.settle();
    for (auto _ : state) {
        qw::LetterStack& deck = *s.painter.letter_stack;
        deck.glide.from = deck.glide.to - 1;
        deck.glide.velocity = 0;
        deck.glide.start = qw::stack_seconds(deck) - 0.2f;
        s.present();
    }
}

void FrameAtRest(benchmark::State& state) {
    Screen s = screen_of(state);
    s.settle();
    for (auto _ : state) s.present();
    state.counters["sheets"] = static_cast<double>(s.painter.letter_stack->pictures.size());
}

// A new deck, and no page picture kept: every sheet the frame places is drawn.
void FirstFrameOfTheBatch(benchmark::State& state) {
    Screen s = screen_of(state);
    s.present();
    for (auto _ : state) {
        s.painter.letter_stack.reset();
        s.painter.letter_layout.reset();
        s.painter.page_images.clear();
        s.present();
    }
}

void ZoomedRender(benchmark::State& state) {
    Screen s = screen_of(state);
    s.settle();
    const qw::SheetKey top{s.app->letters_read.size(), 0};
    for (auto _ : state) {
        qw::render_zoomed_sheet(s.painter, *s.app->letter_app, top, s.width, s.height, 2.0f);
        benchmark::DoNotOptimize(s.painter.letter_stack->pictures.size());
    }
}

#define QW_WINDOWS(name)                \
    BENCHMARK(name)                     \
        ->Args({1280, 800})             \
        ->Args({1920, 1080})            \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()

QW_WINDOWS(CachedScrollFrame);
QW_WINDOWS(FrameAtRest);
QW_WINDOWS(FirstFrameOfTheBatch);
QW_WINDOWS(ZoomedRender);

}  // namespace

BENCHMARK_MAIN();
