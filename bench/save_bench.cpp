// One save of the novel with every option: the file, a version, and git and a slow sync command
// started in the background. The time is what the writer waits for.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qw/app.hpp"
#include "qw/process.hpp"

namespace fs = std::filesystem;

namespace {

// Every non-empty line becomes a Body paragraph, chapter headings included, since a save needs the
// text and not its typeset look.
qw::Document novel() {
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    qw::Document doc;
    std::string line;
    while (std::getline(text, line))
        if (!line.empty())
            doc.paragraphs.push_back(qw::Paragraph::make(qw::ParagraphKind::Body, line));
    return doc;
}

// The arguments follow the program name as separate argv items, so one with spaces stays whole.
// The outcome is dropped.
void git(const fs::path& in, std::vector<std::string> args) {
    qw::ChildCommand c;
    c.argv = {"git"};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.working_dir = in;
    (void)qw::run_child(c);
}

void BM_SaveNovel(benchmark::State& state) {
    // mkdtemp writes the unique name over the six X's in place, so it needs this writable string
    // and not a temporary.
    std::string tmpl = (fs::temp_directory_path() / "qw-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    const fs::path writing = root / "writing";
    fs::create_directories(writing);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("QW_DATA_DIR", (root / "data").c_str(), 1);
    ::setenv("QW_CONFIG_DIR", (root / "config").c_str(), 1);
    ::setenv("QW_WRITING_DIR", writing.c_str(), 1);
    // The repository has to exist before the first save. Its author is set locally because HOME
    // now points into the new folder, where no personal git settings are found.
    git(writing, {"init", "-q"});
    git(writing, {"config", "user.name", "Bench"});
    git(writing, {"config", "user.email", "bench@example.com"});

    qw::App app(novel(), writing / "Pride and Prejudice.qw");
    app.settings.sync = "sleep 1";  // the save must not wait for it
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The first paragraph goes B, A, B and so on, so each save has text that differs from the
        // last. The swap is made with the clock paused.
        app.doc.paragraphs[0] = qw::Paragraph::make(qw::ParagraphKind::Body, flip ? "A" : "B");
        flip = !flip;
        state.ResumeTiming();
        auto saved = app.save_piece(qw::SaveOptions::all());
        if (!saved) state.SkipWithError(saved.error().c_str());
    }
    state.SetLabel(app.sync_report);
    // With an error code, a failed removal does not throw, which matters if a background command
    // still has files open here.
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_SaveNovel)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
