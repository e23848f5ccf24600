// Building the outline of the whole novel, brought in as a text file (its 61 chapters found by
// the bringing in), and of a screenplay of 3000 paragraphs; and one frame of the outline screen.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/text.hpp"
#include "qw/view/compose.hpp"

namespace {

using K = qw::ParagraphKind;

// The outline is dropped and built again on each pass, from an App whose document and cursor the
// caller has set beforehand, so importing or making up the text stays outside the timing. Dropping
// the old outline is inside it. Both building benchmarks end here, and the entry and paragraph
// counters let a time be read against the size of the work. The frame benchmark builds its outline
// once and times only the drawing.
void build_repeatedly(benchmark::State& state, qw::App& app) {
    for (auto _ : state) {
        app.outline.reset();
        app.build_outline();
        benchmark::DoNotOptimize(app.outline);
    }
    if (!app.outline) {
        state.SkipWithError("nothing was outlined");
        return;
    }
    state.counters["entries"] = static_cast<double>(app.outline->entries.size());
    state.counters["paragraphs"] = static_cast<double>(app.doc.paragraphs.size());
}

void BM_OutlineOfTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc = qw::import_text(qw::bench::novel_text());
    doc.metadata["preset"] = "demy";
    qw::App app(std::move(doc), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    std::size_t chapters = 0;
    // Counted from the App's copy, since doc has been moved from by now; each comparison adds 0 or
    // 1.
    for (const qw::Paragraph& p : app.doc.paragraphs) chapters += p.kind == K::Chapter;
    state.counters["chapters"] = static_cast<double>(chapters);
    build_repeatedly(state, app);
}
BENCHMARK(BM_OutlineOfTheNovel)->Unit(benchmark::kMillisecond);

void BM_OutlineOfALongScreenplay(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc;
    doc.metadata["preset"] = "bbc-screenplay";
    const char* names[] = {"JOHN", "MARY (V.O.)", "JOSEPHINE", "ALBERT"};
    // A round adds 11 paragraphs: a heading, an action and three speeches of three. The size is
    // tested only between rounds, so the loop stops after 273 rounds with 3003.
    for (int i = 0; doc.paragraphs.size() < 3000; ++i) {
        doc.paragraphs.push_back(qw::Paragraph::make(K::SceneHeading, "int. kitchen - day"));
        doc.paragraphs.push_back(
            qw::Paragraph::make(K::Action, "The kettle sings while the rain comes down."));
        for (int j = 0; j < 3; ++j) {
            // The names shift by one each round: JOHN, MARY (V.O.), JOSEPHINE, then MARY (V.O.),
            // JOSEPHINE, ALBERT.
            doc.paragraphs.push_back(qw::Paragraph::make(K::Character, names[(i + j) % 4]));
            doc.paragraphs.push_back(qw::Paragraph::make(K::Parenthetical, "(quietly)"));
            doc.paragraphs.push_back(
                qw::Paragraph::make(K::Dialogue, "I said we would be home before the rain."));
        }
    }
    // Cuts the 3 paragraphs over, which are the last speech with its name and parenthetical.
    doc.paragraphs.resize(3000);
    qw::App app(std::move(doc), std::nullopt);
    app.set_cursor(1500, 0);
    build_repeatedly(state, app);
}
BENCHMARK(BM_OutlineOfALongScreenplay)->Unit(benchmark::kMillisecond);

// One frame of the outline screen over the novel: height 40, the deepest zoom, the choice
// mid-book. The screen is built afresh for every frame.
void BM_OutlineScreenFrame(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc = qw::import_text(qw::bench::novel_text());
    doc.metadata["preset"] = "demy";
    qw::App app(std::move(doc), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() / 2, 0);
    app.build_outline();
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // what keeps the lines below from reading an empty outline.
    if (!app.outline) {
        state.SkipWithError("nothing was outlined");
        return;
    }
    app.outline->set_depth(app.outline->levels.size());
    app.outline->chosen = app.outline->entries.size() / 2;
    // This takes the chosen index, so it has to follow the choice above.
    app.outline->open_ancestors_of(app.outline->chosen);
    for (auto _ : state) benchmark::DoNotOptimize(qw::outline_view_text(app, 40));
    state.counters["visible"] = static_cast<double>(app.outline->visible_rows().size());
}
BENCHMARK(BM_OutlineScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
