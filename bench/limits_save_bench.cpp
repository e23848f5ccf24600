// The memory a piece at the shape limits takes when the writer opens it, types a word and saves:
// 100,000 paragraphs of 103 characters of the novel (10.4 MB), in a fresh process whose peak
// resident size is its own. The counters give the peak of the whole run and of each step (the
// peak is set back to the current size between steps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/edit/typing.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/text_format.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kParagraphs = 100'000;
constexpr std::size_t kCharacters = 103;

// The novel's paragraphs run on, cut into lines of exactly 103 characters (it is ASCII).
std::string piece_at_the_limits() {
    std::string novel;
    for (const qw::Paragraph& p : qw::bench::novel().paragraphs) {
        novel += p.text();
        novel += ' ';
    }
    std::string piece;
    piece.reserve(kParagraphs * (kCharacters + 1));
    std::size_t at = 0;
    for (std::size_t i = 0; i < kParagraphs; ++i) {
        if (at + kCharacters > novel.size()) at = 0;
        piece.append(novel, at, kCharacters);
        piece += '\n';
        at += kCharacters;
    }
    return piece;
}

struct Outcome {
    long peak_kb = 0;
    long open_kb = 0;
    long type_kb = 0;
    long save_kb = 0;
    double save_seconds = 0;
    bool ok = false;
};

Outcome open_type_and_save_in_child(const fs::path& file) {
    using qw::bench::peak_kilobytes;
    using qw::bench::reset_peak;
    return qw::bench::in_child<Outcome>([&] {
        Outcome out;
        qw::App app(qw::Document{}, std::nullopt);
        const bool opened = app.open_piece(file, true).has_value();
        out.open_kb = peak_kilobytes();
        reset_peak();
        // A word in the middle of the piece, and the recovery copy the pause after it takes.
        app.set_cursor(kParagraphs / 2, 0);
        for (char c : std::string_view("Word ")) qw::type_character(app, static_cast<char32_t>(c));
        app.keep_recovery_copy(std::chrono::milliseconds(300));
        qw::flush_recovery_copies();
        out.type_kb = peak_kilobytes();
        reset_peak();
        const auto start = std::chrono::steady_clock::now();
        app.run_save_command();
        out.save_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.save_kb = peak_kilobytes();
        out.peak_kb = std::max({out.open_kb, out.type_kb, out.save_kb});
        out.ok = opened && !app.modified;
        return out;
    });
}

void BM_TypeAndSaveAtTheShapeLimits(benchmark::State& state) {
    const fs::path root = qw::bench::use_scratch_home();
    fs::create_directories(root / "writing");
    const fs::path file = root / "writing" / "Limits.qw";
    {
        std::ofstream out(file, std::ios::binary);
        out << piece_at_the_limits();
    }
    Outcome outcome;
    for (auto _ : state) outcome = open_type_and_save_in_child(file);
    constexpr double mib = 1024.0;
    state.counters["peak_MiB"] = static_cast<double>(outcome.peak_kb) / mib;
    state.counters["open_MiB"] = static_cast<double>(outcome.open_kb) / mib;
    state.counters["type_MiB"] = static_cast<double>(outcome.type_kb) / mib;
    state.counters["save_MiB"] = static_cast<double>(outcome.save_kb) / mib;
    state.counters["save_seconds"] = outcome.save_seconds;
    state.counters["saved"] = outcome.ok ? 1 : 0;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_TypeAndSaveAtTheShapeLimits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
