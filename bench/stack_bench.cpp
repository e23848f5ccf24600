// The letters screen's deck of sheets: five letter sheets with the top one half turned, at
// 1280 × 800 and 1920 × 1080, on one band and on four; and a resting deck of twelve sheets
// against a deck of one, where what lies under the top sheet is never sampled. Each sheet is the
// novel's opening as a letter page, drawn at the window's size and cut to the page.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gui_support.hpp"
#include "qw/screen_painters.hpp"
#include "qw/stack.hpp"
#include "qw/transitions.hpp"

namespace {

// A deck of `sheets` copies of the letter's page, resting in the middle of the window.
qw::LetterStack deck(std::uint32_t w, std::uint32_t h, std::uint64_t sheets) {
    qw::Painter painter(24.0f, false);
    std::optional<qw::LetterStack> page =
        qw::render_opening_snapshot(painter, qw::bench::novel_letter(), w, h);
    qw::LetterStack stack(qw::StackIdentity{w, h, {}, {}, 1}, 0);
    stack.anchor_x = page->anchor_x;
    stack.anchor_y = page->anchor_y;
    stack.background = {62, 54, 47};
    const qw::SheetTexture& picture = page->pictures.at(qw::SheetKey{0, 0});
    for (std::uint64_t i = 0; i < sheets; ++i) stack.pictures.emplace(qw::SheetKey{0, i}, picture);
    return stack;
}

void draw_deck(benchmark::State& state, std::uint64_t sheets, float position) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const auto h = static_cast<std::uint32_t>(state.range(1));
    const auto processors = static_cast<std::size_t>(state.range(2));
    const qw::LetterStack stack = deck(w, h, sheets);
    const std::array<std::uint64_t, 1> groups{sheets};
    const float slide = static_cast<float>(stack.pictures.at(qw::SheetKey{0, 0}).width);
    const std::vector<qw::SheetPlacement> placements =
        qw::animated_deck(stack, groups, position, slide);
    std::optional<qw::Frame> frame = qw::Frame::make(w, h);
    for (auto _ : state) {
        qw::draw_sheets(stack, *frame, placements, nullptr, nullptr, 0, processors);
        benchmark::DoNotOptimize(frame->words().data());
    }
}

// Five sheets, the top one lifted and sliding out (deck position 2.3).
void FiveSheetsTurning(benchmark::State& state) {
    draw_deck(state, 5, 2.3f);
}
BENCHMARK(FiveSheetsTurning)
    ->Args({1280, 800, 1})
    ->Args({1280, 800, 4})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Resting decks of twelve sheets and of one, on four bands, and on one, where the cost of
// the sheets underneath shows without the threads' start-up and the machine's other work.
void RestingDeck(benchmark::State& state) {
    draw_deck(state, static_cast<std::uint64_t>(state.range(3)), 0.0f);
}
BENCHMARK(RestingDeck)
    ->Args({1280, 800, 1, 1})
    ->Args({1280, 800, 1, 12})
    ->Args({1280, 800, 4, 1})
    ->Args({1280, 800, 4, 12})
    ->Args({1920, 1080, 4, 1})
    ->Args({1920, 1080, 4, 12})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
