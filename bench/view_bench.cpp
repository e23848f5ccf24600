// Building the writing screen's View, as every frame does: the novel with the cursor mid-book,
// with the Reveal codes panel off and on, and a screenplay of a few thousand paragraphs.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/view/view.hpp"

namespace {

using K = qw::ParagraphKind;

constexpr std::size_t kHeight = 40;

void view_repeatedly(benchmark::State& state, qw::App& app) {
    for (auto _ : state) {
        qw::View view = app.view(kHeight);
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
BENCHMARK(BM_WritingViewOfTheNovel)->Arg(0)->Arg(1)->ArgName("reveal")->Unit(benchmark::kMicrosecond);

void BM_WritingViewOfAScreenplay(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc;
    doc.metadata["preset"] = "bbc-screenplay";
    const char* names[] = {"JOHN", "MARY", "JOSEPHINE", "ALBERT"};
    for (int i = 0; doc.paragraphs.size() < 3000; ++i) {
        doc.paragraphs.push_back(qw::Paragraph::make(K::SceneHeading, "int. kitchen - day"));
        doc.paragraphs.push_back(
            qw::Paragraph::make(K::Action, "The kettle sings while the rain comes down."));
        for (int s = 0; s < 4; ++s) {
            doc.paragraphs.push_back(qw::Paragraph::make(K::Character, names[(i + s) % 4]));
            doc.paragraphs.push_back(qw::Paragraph::make(
                K::Dialogue, "I said I would be home by six, and here I am, soaked through."));
        }
    }
    qw::App app(std::move(doc), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    view_repeatedly(state, app);
}
BENCHMARK(BM_WritingViewOfAScreenplay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
