// The writing frame of the novel in the cell look at 1280 × 800 and 1920 × 1080: cold (a new
// Painter and TuiState, so every cell image and glyph outline is drawn afresh) and warm (the
// caches and the spare frame of the frame before).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/painter.hpp"
#include "qw/tui_state.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"
#include "qw/writing_frame.hpp"

namespace {

// The novel open in the writing view: its body rows are the novel's lines wrapped to the
// writing width, with the status line the writing screen shows.
qw::App& novel_writing() {
    static qw::App* app = [] {
        qw::bench::use_scratch_home();
        auto* made = new qw::App(qw::bench::novel(), std::nullopt);
        auto lines = std::make_shared<std::vector<std::string>>();
        const std::size_t width = made->chars_per_line;
        for (const qw::Paragraph& paragraph : qw::bench::novel().paragraphs) {
            std::string text;
            for (const qw::Run& run : paragraph.runs) text += run.text;
            std::string line;
            for (std::string_view word : qw::split_white_space(text)) {
                if (!line.empty() && qw::char_count(line) + qw::char_count(word) + 1 > width) {
                    lines->push_back(std::move(line));
                    line.clear();
                }
                if (!line.empty()) line += ' ';
                line += word;
            }
            lines->push_back(std::move(line));
            lines->emplace_back();
            if (lines->size() > 200) break;
        }
        made->view_hook = [lines, width](qw::View& view) {
            view.width = width;
            for (std::size_t i = 0; i < view.rows.size(); ++i)
                view.rows[i] = qw::ViewLine::of((*lines)[i % lines->size()], qw::RowKind::Text);
            view.cursor = qw::CellPos{12, view.rows.size() / 2};
            view.status_items = {qw::StatusItem::left("Chapter 1"),
                                 qw::StatusItem::left("120,697 words").shorter(3, ""),
                                 qw::StatusItem::right("Page 1 of 212")};
        };
        return made;
    }();
    return *app;
}

void WritingFrameCold(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    qw::App& app = novel_writing();
    for (auto _ : state) {
        state.PauseTiming();
        auto painter = std::make_unique<qw::Painter>(24.0f, true);
        auto tui = std::make_unique<qw::TuiState>(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(qw::draw_writing_frame(*painter, *tui, app, width, height));
        state.PauseTiming();
        painter.reset();
        tui.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(WritingFrameCold)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void WritingFrameWarm(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    qw::App& app = novel_writing();
    qw::Painter painter(24.0f, true);
    qw::TuiState tui(true);
    painter.keep_frame(qw::draw_writing_frame(painter, tui, app, width, height));
    for (auto _ : state)
        painter.keep_frame(qw::draw_writing_frame(painter, tui, app, width, height));
}
BENCHMARK(WritingFrameWarm)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
