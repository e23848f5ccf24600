// Building the writing screen's View, as every frame does: the novel with the cursor mid-book,
// with the Reveal codes panel off and on, and a screenplay of a few thousand paragraphs.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/commands/tour.hpp"
#include "qw/view/view.hpp"

namespace {

using K = qw::ParagraphKind;

constexpr std::size_t kHeight = 40;

// The caller builds and sets up the app before this runs, so only the view calls are timed. The
// same app serves each iteration, with nothing reset in between.
void view_repeatedly(benchmark::State& state, qw::App& app) {
    for (auto _ : state) {
        qw::View view = app.view(kHeight);
        // Without this the compiler could drop a view that nothing reads, and the loop would time
        // less than the full build.
        benchmark::DoNotOptimize(view);
    }
    state.counters["rows"] = static_cast<double>(app.rows.size());
}

void BM_WritingViewOfTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("demy", true), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    app.reveal_codes = state.range(0) != 0;
    view_repeatedly(state, app);
}
// Registers two runs: reveal 0 leaves the panel off, reveal 1 turns it on.
BENCHMARK(BM_WritingViewOfTheNovel)->Arg(0)->Arg(1)->ArgName("reveal")->Unit(benchmark::kMicrosecond);

// The novel at 160 × 50 cells, with the novel tour's panel placed beside the text and without.
void BM_WritingViewWithTheTour(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("demy", true), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    app.window_columns = 160;
    if (state.range(0) != 0) {
        std::vector<qw::TourStep> steps;
        for (std::string_view id : qw::tour_items_for_kind(qw::TourKind::Novel))
            steps.push_back(*qw::TourStep::by_id(id));
        app.tour = qw::Tour::make(qw::TourKind::Novel, std::move(steps), {"chapter"});
    }
    // Loops here rather than through view_repeatedly, which is fixed at kHeight, because this
    // window is 50 rows high.
    for (auto _ : state) {
        qw::View view = app.view(50);
        benchmark::DoNotOptimize(view);
    }
    // Counted after the timed loop, so these extra views cost the result nothing. A view without a
    // panel counts as 0.
    state.counters["panel rows"] =
        static_cast<double>(app.view(50).panel ? app.view(50).panel->lines.size() : 0);
}
BENCHMARK(BM_WritingViewWithTheTour)->Arg(0)->Arg(1)->ArgName("tour")->Unit(benchmark::kMicrosecond);

void BM_WritingViewOfAScreenplay(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc;
    doc.metadata["preset"] = "bbc-screenplay";
    const char* names[] = {"JOHN", "MARY", "JOSEPHINE", "ALBERT"};
    // Each pass adds 2 paragraphs and then 4 pairs, 10 in all, so 300 passes end at exactly 3000.
    for (int i = 0; doc.paragraphs.size() < 3000; ++i) {
        doc.paragraphs.push_back(qw::Paragraph::make(K::SceneHeading, "int. kitchen - day"));
        doc.paragraphs.push_back(
            qw::Paragraph::make(K::Action, "The kettle sings while the rain comes down."));
        for (int s = 0; s < 4; ++s) {
            // Adding i turns the order of speakers from scene to scene: pass 0 starts with JOHN,
            // pass 1 with MARY, and each scene has all four once.
            doc.paragraphs.push_back(qw::Paragraph::make(K::Character, names[(i + s) % 4]));
            doc.paragraphs.push_back(qw::Paragraph::make(
                K::Dialogue, "I said I would be home by six, and here I am, soaked through."));
        }
    }
    qw::App app(std::move(doc), std::nullopt);
    // The document was moved into the app, so its size has to be read from app.doc: 3000 / 2 puts
    // the cursor at paragraph 1500.
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    view_repeatedly(state, app);
}
BENCHMARK(BM_WritingViewOfAScreenplay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
