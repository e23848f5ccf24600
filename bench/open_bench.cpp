// Opening a piece as large as a piece may be: the novel repeated to just under 10 MB, read,
// parsed, laid out and given its opening version. Time, and the peak memory the opening took.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

void BM_OpenTenMegabytePiece(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "qw-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                    {"QW_DATA_DIR", "data"},
                                    {"QW_CONFIG_DIR", "config"},
                                    {"QW_WRITING_DIR", "writing"}})
        ::setenv(name, (root / sub).c_str(), 1);
    fs::create_directories(root / "writing");
    const fs::path piece = root / "writing" / "Ten megabytes.qw";
    const std::string text = ten_megabytes_of_novel();
    std::ofstream(piece, std::ios::binary) << text;

    // The first opening, in a fresh process, shows what opening takes; later ones reuse memory the
    // first left with the allocator, so the largest figures are the ones kept.
    long peak = 0, opening = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = resident_kilobytes();
        restart_peak();
        state.ResumeTiming();
        {
            qw::App app(qw::Document{}, std::nullopt);
            auto opened = app.open_piece(piece, true);
            if (!opened) state.SkipWithError(opened.error().c_str());
            state.PauseTiming();
            peak = std::max(peak, peak_kilobytes());
            opening = std::max(opening, peak_kilobytes() - before);
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["opening_MB"] = static_cast<double>(opening) / 1024.0;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_OpenTenMegabytePiece)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
