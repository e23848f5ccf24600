// Opening a piece: the novel as the writer keeps it, in a fresh process, and a piece as large as a
// piece may be (the novel repeated to just under 10 MB) opened for the first time, read, parsed,
// laid out and given its opening version. Time, and the peak memory the opening took.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/text_format.hpp"

namespace fs = std::filesystem;

namespace {

// The novel's paragraphs, one a line, repeated while the piece stays within the largest size
// (with room for the lines a save adds to the header).
std::string ten_megabytes_of_novel() {
    std::ifstream in(QW_BENCH_DATA "/pride-and-prejudice.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string paragraphs;
    std::string line;
    for (std::istringstream lines(all.str()); std::getline(lines, line);)
        if (!line.empty()) paragraphs += line + "\n";
    std::string piece = "% preset: demy\n";
    while (piece.size() + paragraphs.size() <= qw::largest_piece_bytes - 1024) piece += paragraphs;
    std::istringstream rest(paragraphs);
    while (std::getline(rest, line) &&
           piece.size() + line.size() + 1 <= qw::largest_piece_bytes - 1024)
        piece += line + "\n";
    return piece;
}

// The process's resident peak in kB ("VmHWM"); writing 5 to clear_refs starts it afresh.
long peak_kilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}
long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return 0;
}
void restart_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of this process, all its threads, in milliseconds.
double cpu_ms() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct Opening {
    double wall_ms = 0;
    double cpu_ms = 0;
    long peak_kb = 0;     // the process's resident peak while it opened
    long opening_kb = 0;  // how far that peak rose over what the process held before
    bool failed = false;
};

// Opens the piece in a child that has done nothing else yet (no face loaded, no word shaped), as
// the program does when the writer starts it on the piece.
Opening open_in_fresh_process(const fs::path& piece) {
    int fds[2];
    if (::pipe(fds) != 0) return {.failed = true};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        qw::App app = qw::App::home();
        restart_peak();
        const long before = resident_kilobytes();
        const double c0 = cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        const bool opened = app.open_piece(piece, true).has_value();
        const long peak = peak_kilobytes();
        Opening out{.wall_ms = std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count(),
                    .cpu_ms = cpu_ms() - c0,
                    .peak_kb = peak,
                    .opening_kb = peak - before,
                    .failed = !opened};
        (void)!::write(fds[1], &out, sizeof out);
        ::_exit(0);
    }
    ::close(fds[1]);
    Opening out{.failed = true};
    if (::read(fds[0], &out, sizeof out) != sizeof out) out.failed = true;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

template <typename Field>
double median_of(const std::vector<Opening>& runs, Field field) {
    std::vector<double> v;
    for (const Opening& r : runs) v.push_back(static_cast<double>(r.*field));
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The novel as a piece of the writing folder ("demy", with its chapters), opened in a fresh
// process each time, as the program opens a piece named on its command line: `App::open_piece`
// on the start-up `App`, the piece laid out whole. Its opening
// version is kept once; later openings find the same text already kept.
void BM_OpenNovelInFreshProcess(benchmark::State& state) {
    const fs::path writing = qw::bench::use_scratch_home() / "writing";
    fs::create_directories(writing);
    const fs::path piece = writing / "Pride and Prejudice.qw";
    {
        qw::Document doc = qw::bench::novel("demy", true);
        doc.metadata["title"] = "Pride and Prejudice";
        std::ofstream(piece, std::ios::binary) << doc.to_text();
    }
    (void)open_in_fresh_process(piece);
    std::vector<Opening> runs;
    for (auto _ : state) {
        const Opening run = open_in_fresh_process(piece);
        if (run.failed) {
            state.SkipWithError("the novel did not open");
            return;
        }
        state.SetIterationTime(run.wall_ms / 1e3);
        runs.push_back(run);
    }
    state.counters["median_ms"] = median_of(runs, &Opening::wall_ms);
    state.counters["median_cpu_ms"] = median_of(runs, &Opening::cpu_ms);
}

// The largest piece opened for the first time: each opening in a fresh process, in a home of
// its own where nothing is kept yet (no opening version, no settings), as a writer's first
// start on it. Medians of the time taken, the processor time and the resident peak.
void BM_OpenTenMegabytePiece(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "qw-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    const std::string text = ten_megabytes_of_novel();
    std::vector<Opening> runs;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path home = root / std::to_string(round++);
        qw::bench::use_home(home);
        fs::create_directories(home / "writing");
        const fs::path piece = home / "writing" / "Ten megabytes.qw";
        std::ofstream(piece, std::ios::binary) << text;
        state.ResumeTiming();
        const Opening run = open_in_fresh_process(piece);
        if (run.failed) {
            state.SkipWithError("the piece did not open");
            break;
        }
        state.SetIterationTime(run.wall_ms / 1e3);
        runs.push_back(run);
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["median_ms"] = median_of(runs, &Opening::wall_ms);
    state.counters["median_cpu_ms"] = median_of(runs, &Opening::cpu_ms);
    state.counters["peak_MB"] = median_of(runs, &Opening::peak_kb) / 1024.0;
    state.counters["opening_MB"] = median_of(runs, &Opening::opening_kb) / 1024.0;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_OpenNovelInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseManualTime();
BENCHMARK(BM_OpenTenMegabytePiece)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK_MAIN();
