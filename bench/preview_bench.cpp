// The piece chosen in Your writing, previewed behind the list as each arrow key does: the novel's
// file read, parsed and cut, its editor state built and its writing screen laid out.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/commands/menu.hpp"
#include "qw/view/menu_columns.hpp"

namespace {

constexpr std::size_t kHeight = 40;

void BM_PreviewTheNovel(benchmark::State& state) {
    const std::filesystem::path root = qw::bench::use_scratch_home();
    const std::filesystem::path piece = root / "writing" / "Pride and Prejudice.qw";
    std::filesystem::create_directories(piece.parent_path());
    {
        std::ofstream out(piece, std::ios::binary | std::ios::trunc);
        out << qw::bench::novel("demy", true).to_text();
    }
    qw::App app(qw::Document{}, std::nullopt);
    app.list_paths = {piece.string()};
    qw::Menu main;
    main.title = "Menu";
    app.menu_stack = {main};
    qw::Menu list;
    list.title = "Your writing";
    list.entries.emplace_back("Pride and Prejudice", "",
                              qw::Command::with_index(qw::Command::Tag::OpenFile, 0));
    app.menu = list;
    app.screen = qw::Screen::Menu{};
    for (auto _ : state) {
        app.preview.reset();  // another piece chosen in between: built afresh
        std::optional<qw::View> view = qw::piece_preview_view(app, kHeight);
        if (!view) state.SkipWithError("the novel's preview was not built");
        benchmark::DoNotOptimize(view);
    }
    state.counters["paragraphs"] = static_cast<double>(app.preview->app.doc.paragraphs.size());
}
BENCHMARK(BM_PreviewTheNovel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
