// A copy of the novel as the writer makes it from Print and export: a PDF in the piece's own
// layout (its pages shared with the window's), a PDF in the Manuscript layout (laid out afresh)
// and a Word document. The writer waits for each on the UI thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"

namespace fs = std::filesystem;

namespace {

qw::App novel_piece() {
    const fs::path writing = qw::bench::use_scratch_home() / "writing";
    fs::create_directories(writing);
    qw::Document doc = qw::bench::novel("demy", true);
    doc.metadata["title"] = "Pride and Prejudice";
    return qw::App(std::move(doc), writing / "Pride and Prejudice.qw");
}

void run_export(benchmark::State& state, std::string_view format, const char* layout) {
    if (layout != nullptr) ::setenv("QW_FLAGS", "export-layouts", 1);
    qw::App app = novel_piece();
    if (layout != nullptr) app.export_layouts[std::string(format)].choice = layout;
    const fs::path out = qw::bench::use_scratch_home() / "writing" / fmt::format("copy.{}", format);
    for (auto _ : state) {
        app.export_piece(format, out, false);
        if (!app.status || !app.status->starts_with("Made ")) state.SkipWithError("not made");
    }
    state.SetLabel(app.status.value_or(""));
    ::unsetenv("QW_FLAGS");
}

void BM_ExportPdfOwnLayout(benchmark::State& state) {
    run_export(state, "pdf", nullptr);
}
void BM_ExportPdfManuscript(benchmark::State& state) {
    run_export(state, "pdf", "a4-manuscript");
}
void BM_ExportWord(benchmark::State& state) {
    run_export(state, "docx", nullptr);
}

// Runs pdflatex on `tex` in its own folder, its output thrown away; true when it made the PDF.
bool run_pdflatex(const fs::path& tex) {
    const std::string folder = tex.parent_path().string();
    std::string arg0 = "pdflatex", batch = "-interaction=batchmode", halt = "-halt-on-error";
    std::string out = "-output-directory=" + folder;
    char* argv[] = {arg0.data(), batch.data(), halt.data(), out.data(),
                    const_cast<char*>(tex.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "pdflatex", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processor time, in milliseconds, of this process (all its threads) or of its waited-for children.
double cpu_ms(int who) {
    rusage u{};
    ::getrusage(who, &u);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The novel's PDF as the writer makes it, side by side with pdflatex setting the same novel from
// the LaTeX file the program exports: one pdflatex pass, as the fastest a TeX user could get it.
// The counters give both times and their ratio, taken in one run on the same machine, in wall time
// and in processor time (which a busy machine inflates less).
void BM_ExportPdfBesidePdflatex(benchmark::State& state) {
    qw::App app = novel_piece();
    const fs::path folder = qw::bench::use_scratch_home() / "latex";
    fs::create_directories(folder);
    const fs::path tex = folder / "novel.tex";
    app.export_piece("tex", tex, false);
    if (!fs::exists(tex)) {
        state.SkipWithError("no LaTeX file");
        return;
    }
    const fs::path pdf = qw::bench::use_scratch_home() / "writing" / "beside.pdf";
    double ours = 0, theirs = 0, ours_cpu = 0, theirs_cpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_ms(RUSAGE_SELF);
        app.export_piece("pdf", pdf, false);
        const auto t1 = std::chrono::steady_clock::now();
        ours_cpu += cpu_ms(RUSAGE_SELF) - c0;
        const double k0 = cpu_ms(RUSAGE_CHILDREN);
        if (!run_pdflatex(tex)) {
            state.SkipWithError("pdflatex failed (is TeX installed?)");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        theirs_cpu += cpu_ms(RUSAGE_CHILDREN) - k0;
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["quenwick_ms"] = ours / n;
    state.counters["pdflatex_ms"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["quenwick_cpu_ms"] = ours_cpu / n;
    state.counters["pdflatex_cpu_ms"] = theirs_cpu / n;
    state.counters["cpu_ratio"] = theirs_cpu > 0 ? ours_cpu / theirs_cpu : 0;
}

}  // namespace

BENCHMARK(BM_ExportPdfOwnLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPdfManuscript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPdfBesidePdflatex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
