// Writing back: the letter being answered asked for on every frame of a letter piece that finds
// it by name (the cached answer and the kept letter App), and R's search of a folder of 200
// pieces for the newest unposted letter to the sender.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/pending_reply.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kPieces = 200;

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Ilvane's copy with a letter from Corran posted and seen.
const fs::path& ilvanes_copy() {
    static const fs::path root = [] {
        const fs::path& home = qw::bench::use_scratch_home();
        ::setenv("QW_FLAGS", "letters,writing-back", 1);
        write_text(home / "config" / "settings", "author = Ilvane Test\n");
        write_text(home / "data" / "letters-posted",
                   qw::letter_json_line({"c1", "Corran Smith",
                                         "% preset: letter\n\n{Salutation}Dear Ilvane,\n\n" +
                                             qw::bench::novel_text().substr(0, 4000) + "\n"}));
        write_text(home / "data" / "letters-read", "post:c1\n");
        return home;
    }();
    return root;
}

void BM_AnsweredLetterViewPerFrame(benchmark::State& state) {
    const fs::path& home = ilvanes_copy();
    const fs::path piece = home / "writing" / "Reply.qw";
    write_text(piece, "% preset: letter\n\n{Salutation}Dear Corran,\n");
    qw::App app(qw::Document{}, std::nullopt);
    if (!app.open_piece(piece, true)) state.SkipWithError("the piece did not open");
    const qw::App* first = app.answered_letter_view();
    if (!first) state.SkipWithError("no letter found by name");
    for (auto _ : state) {
        qw::App* letter = app.answered_letter_view();
        if (letter != first) state.SkipWithError("the letter App was built again");
        benchmark::DoNotOptimize(letter);
    }
}
BENCHMARK(BM_AnsweredLetterViewPerFrame)->Unit(benchmark::kMicrosecond);

// R on Corran's letter from the start screen: 200 pieces in the writing folder, one of them an
// unposted letter to Corran.
void BM_ReplySearchOf200Pieces(benchmark::State& state) {
    const fs::path& home = ilvanes_copy();
    const fs::path folder = home / "writing" / "Search";
    const std::string novel = qw::bench::novel_text().substr(0, 20000);
    for (int i = 0; i < kPieces; ++i) {
        const std::string text = i == 77 ? "% preset: letter\n\n{Salutation}Dear Corran,\n"
                                         : "% preset: demy\n\n" + novel + "\n";
        write_text(folder / ("Piece " + std::to_string(i) + ".qw"), text);
    }
    ::setenv("QW_WRITING_DIR", folder.c_str(), 1);
    qw::Document letter = qw::Document::parse("{Salutation}Dear Ilvane,\n");
    letter.metadata["preset"] = "letter";
    letter.metadata["from"] = "Corran Smith";
    for (auto _ : state) {
        state.PauseTiming();
        qw::App app = qw::App::home();
        app.settings = qw::Settings::load();
        app.open_letters({qw::Letter{"", letter}});
        app.letter_app->seal_state = qw::SealState::opened();
        state.ResumeTiming();
        const std::optional<qw::DesktopAction> action = app.reply_to_letter(
            qw::KeyEvent{qw::Key::typed(U'r'), false, false, false});
        if (!action || action->path.filename() != "Piece 77.qw")
            state.SkipWithError("the letter to Corran was not chosen");
        (void)qw::take_pending_reply(folder / "Piece 77.qw");
    }
}
BENCHMARK(BM_ReplySearchOf200Pieces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
