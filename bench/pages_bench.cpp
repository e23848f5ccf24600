// Page pictures of the novel: one page rasterised and tinted at 96 and 192 ppi, and a steady
// two-page spread at 1920 × 1080, whose pages and endpapers are all kept, so a frame only copies
// pictures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "gui_support.hpp"
#include "qw/typeset_page.hpp"

namespace {

// Each iteration draws another page of the book (a miss every time, on a warm glyph cache).
void PagePicture(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f);
    const float ppi = static_cast<float>(state.range(0));
    const qw::PageDrawContext context{app, *app.layout, ppi, true, 0, 0};
    const std::size_t first = app.front_matter_page_count();
    const std::size_t count = app.page_count() - first;
    for (std::size_t i = 0; i < 20; ++i) qw::draw_typeset_page(context, painter, first + i);
    std::size_t next = 0;
    for (auto _ : state) {
        painter.page_images.clear();
        qw::draw_typeset_page(context, painter, first + next);
        next = (next + 7) % count;
    }
    state.counters["pages"] = static_cast<double>(count);
    state.counters["px"] = static_cast<double>(painter.page_images.front().picture.width());
}
BENCHMARK(PagePicture)->Arg(96)->Arg(192)->Unit(benchmark::kMillisecond);

// A spread the page view has kept: the pages ahead are drawn first, then frames copy only.
void SteadySpread(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f);
    const std::size_t index = 40;
    qw::bench::wait_for_endpapers(painter, app, index, 1920, 1080);
    auto frame = [&] {
        qw::Frame f = qw::take_frame(painter, 1920, 1080);
        qw::draw_paper(painter, f, app, index, 2, 1920, 1080);
        painter.keep_frame(std::move(f));
    };
    frame();
    painter.paper_cache = qw::PaperCache{index, 2, *painter.book_placement, *qw::Frame::make(1, 1)};
    // The pages ahead come from their threads.
    for (int i = 0; i < 2000 && (i < 8 || painter.paper_pending); ++i) {
        frame();
        if (painter.paper_pending) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::uint64_t drawn = painter.pages_drawn;
    for (auto _ : state) frame();
    if (painter.pages_drawn != drawn || painter.paper_pending) state.SkipWithError("not steady");
}
BENCHMARK(SteadySpread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
