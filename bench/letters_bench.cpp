// The letters' costs on the UI thread: the stamp over the record files, taken once a frame, and
// the unread list built afresh from a full data folder (1,000 letters from the server and a
// makers' text of 100 letters, their bodies the novel's paragraphs).
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench_support.hpp"
#include "qw/letters/answered_letter.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"

namespace {

constexpr std::size_t kReceived = 1000;
constexpr std::size_t kMakersParts = 100;

void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A data folder as a long-standing correspondent's might be: every tenth letter read.
const std::filesystem::path& full_data_folder() {
    static const std::filesystem::path data = [] {
        const std::filesystem::path folder = qw::bench::use_scratch_home() / "data";
        const qw::Document novel = qw::bench::novel();
        std::size_t next = 0;
        const auto paragraph = [&] {
            return novel.paragraphs[next++ % novel.paragraphs.size()].text();
        };
        std::string posted, read, opened, makers, sent;
        for (std::size_t i = 0; i < kReceived; ++i) {
            const std::string id = "1772533800-" + std::to_string(i) + "-1";
            posted += qw::letter_json_line({id, "Corran",
                                            "Dear Ilvane,\n" + paragraph() + "\n" + paragraph() +
                                                "\n{Closing}Yours,\n{Signature}Corran\n"});
            if (i % 10 == 0) {
                read += "post:" + id + "\n";
                opened += "post:" + id + "\t1772533800\n";
            }
        }
        for (std::size_t i = 0; i < kMakersParts; ++i) {
            if (i > 0) makers += "===\n";
            makers += "% version: 1.2" + std::to_string(i % 10) + ".0\n% note: n" +
                      std::to_string(i) + "\nDear {name},\n\n" + paragraph() + " {note}\n\n" +
                      paragraph() + "\n\nWith love,\nCorran\n";
            sent += "n" + std::to_string(i) + "\t" + paragraph() + "\n";
        }
        write(folder / "letters-posted", posted);
        write(folder / "letters-read", read);
        write(folder / "letters-opened", opened);
        write(folder / "letters", makers);
        write(folder / "sent-notes", sent);
        return folder;
    }();
    return data;
}

void BM_LettersStateStamp(benchmark::State& state) {
    (void)full_data_folder();
    for (auto _ : state) benchmark::DoNotOptimize(qw::letters_state_stamp());
}
BENCHMARK(BM_LettersStateStamp)->Unit(benchmark::kMicrosecond);

void BM_UnreadLetters(benchmark::State& state) {
    (void)full_data_folder();
    std::size_t listed = 0;
    for (auto _ : state) {
        std::vector<qw::Letter> unread = qw::unread_letters("1.29.1", "Ann");
        listed = unread.size();
        benchmark::DoNotOptimize(unread);
    }
    state.counters["letters"] = static_cast<double>(listed);
}
BENCHMARK(BM_UnreadLetters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
