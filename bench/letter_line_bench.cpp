// The letter screen's line, built every frame while a letter is open, and a page turn of a
// twelve-page letter (the novel's paragraphs in the letter preset), which lays nothing out again.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "qw/app.hpp"

namespace {

constexpr std::size_t kPages = 12;

// The novel's opening, cut at the paragraph that makes a letter of exactly twelve pages.
const qw::Document& twelve_page_letter() {
    static const qw::Document letter = [] {
        const qw::Document novel = qw::bench::novel();
        qw::Document doc;
        doc.metadata["preset"] = "letter";
        doc.metadata["from"] = "Corran Smith";
        for (const qw::Paragraph& paragraph : novel.paragraphs) {
            doc.paragraphs.push_back(paragraph);
            if (qw::App::from_doc(doc).page_count() > kPages) {
                doc.paragraphs.pop_back();
                break;
            }
        }
        return doc;
    }();
    return letter;
}

// The window's App reading the letter, one more letter waiting after it.
qw::App window_reading(const qw::Document& letter) {
    qw::bench::use_scratch_home();
    qw::App app(qw::Document{}, std::nullopt);
    app.letter_app = std::make_unique<qw::App>(qw::App::from_doc(letter));
    app.letter_app->seal_state = qw::SealState::opened();
    app.open_letter_id = "n1";
    app.letters_waiting.push_back({"n2", letter});
    return app;
}

void BM_LetterLine(benchmark::State& state) {
    qw::App app = window_reading(twelve_page_letter());
    app.letter_app->screen = qw::Screen::Page{5};
    for (auto _ : state) {
        std::optional<std::string> line = app.letter_view();
        if (!line) state.SkipWithError("no line for the open letter");
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_LetterLine)->Unit(benchmark::kMicrosecond);

// Forwards to the last page, back to the first, and again: every turn stays within the letter.
void BM_LetterPageTurn(benchmark::State& state) {
    qw::App app = window_reading(twelve_page_letter());
    const std::size_t pages = qw::App::page_position(app.letter_app.get()).second;
    if (pages != kPages) state.SkipWithError("the letter is not twelve pages long");
    bool forwards = true;
    std::size_t page = 0;
    for (auto _ : state) {
        if (page + 1 == pages) forwards = false;
        if (page == 0) forwards = true;
        app.turn_letter_page(forwards);
        const std::size_t turned = qw::App::page_position(app.letter_app.get()).first;
        if (turned == page) state.SkipWithError("the page did not turn");
        page = turned;
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LetterPageTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
