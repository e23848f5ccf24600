// The scrapbook screen over a full store: 2,000 entry files of passages from the novel, spread
// over five pieces and their chapters, of which the App has loaded the 200 newest. Opening reads
// every file; a frame and a search key rebuild the rows from the snapshot.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/view/scrapview.hpp"
#include "qw/view/view.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kEntryFiles = 2000;
constexpr std::uint64_t kFirstSecond = 1700000000;

// The novel open as a piece with its chapters, and the scrapbook folder filled once.
qw::App& scrapbook_app() {
    static qw::App* app = [] {
        const fs::path& root = qw::bench::use_scratch_home();
        const fs::path folder = root / "data" / "scrapbook";
        fs::create_directories(folder);
        qw::Document novel = qw::bench::novel("a4-manuscript", true);
        std::vector<std::string> chapters;
        for (const qw::Paragraph& p : novel.paragraphs)
            if (p.kind == qw::ParagraphKind::Chapter) chapters.push_back(p.text());
        const char* pieces[] = {"Novel.qw", "Notes.qw", "Letters.qw", "Draft.qw", "Ideas.qw"};
        for (int i = 0; i < kEntryFiles; ++i) {
            const qw::Paragraph& p =
                novel.paragraphs[(static_cast<std::size_t>(i) * 37) % novel.paragraphs.size()];
            const char* kinds[] = {"copied", "cut", "copied", "deleted", "kept"};
            std::ofstream(folder / fmt::format("{}-000.qw", kFirstSecond + i))
                << fmt::format(
                       "% dropped: {}\n% from: {}\n% kind: {}\n% place: {}\n% placed: {}\n"
                       "% used: 0\n% when: {}\n% whole: no\n",
                       i % 17 == 0 ? "yes" : "no", pieces[i % 5], kinds[i % 5],
                       chapters[static_cast<std::size_t>(i) % chapters.size()],
                       // Older cuts were pasted, so the App loads only the 200 newest files.
                       i < kEntryFiles - 200 ? "yes" : "no", kFirstSecond + i)
                << p.text() << "\n";
        }
        const fs::path file = root / "writing" / "Novel.qw";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << novel.to_text();
        return new qw::App(std::move(novel), file);
    }();
    return *app;
}

void BM_OpenScrapbook(benchmark::State& state) {
    qw::App& app = scrapbook_app();
    for (auto _ : state) qw::open_scrapbook(app);
    state.counters["entries"] = static_cast<double>(app.scrapbook_screen->entries.size());
    state.counters["loaded"] = static_cast<double>(app.scrapbook.entries.size());
}
BENCHMARK(BM_OpenScrapbook)->Unit(benchmark::kMillisecond);

// Every group open, so the list is as long as it gets.
void open_every_group(qw::App& app) {
    qw::open_scrapbook(app);
    qw::ScrapbookScreen& s = *app.scrapbook_screen;
    // Pieces first, then the chapters their opening shows.
    for (int round = 0; round < 2; ++round)
        for (const qw::ScrapbookRow& row :
             qw::scrapbook_rows(s, app.file_name(), qw::heading_titles(app)))
            if (row.is_group()) s.open.insert(row);
}

void BM_ScrapbookFrame(benchmark::State& state) {
    qw::App& app = scrapbook_app();
    open_every_group(app);
    std::size_t rows = 0;
    for (auto _ : state) {
        qw::View view = qw::scrapbook_view(app, 40);
        rows = view.rows.size();
        benchmark::DoNotOptimize(view);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["list"] = static_cast<double>(
        qw::scrapbook_rows(*app.scrapbook_screen, app.file_name(), qw::heading_titles(app)).size());
}
BENCHMARK(BM_ScrapbookFrame)->Unit(benchmark::kMicrosecond);

// Typing a letter into the search and taking it back out, one key an iteration.
void BM_ScrapbookSearchKey(benchmark::State& state) {
    qw::App& app = scrapbook_app();
    open_every_group(app);
    bool typed = false;
    for (auto _ : state) {
        const qw::KeyEvent key{typed ? qw::Key::plain(qw::Key::Tag::Backspace)
                                     : qw::Key::typed(U'e')};
        qw::handle_scrapbook_key(app, key);
        typed = !typed;
    }
}
BENCHMARK(BM_ScrapbookSearchKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
