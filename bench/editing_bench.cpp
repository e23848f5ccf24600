// Editing steps on the whole novel and a long screenplay, each timed with the new layout it
// makes: the last Shift+↓ of a selection of every paragraph, the name offered in an action line,
// a new chapter after the first, and Enter in the middle of an early paragraph.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/enter.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/selection.hpp"
#include "qw/text.hpp"
#include "qw/unicode.hpp"

namespace {

using K = qw::ParagraphKind;

// Shift+↓ that takes in the novel's last paragraph, with every paragraph before it selected.
void BM_LastParagraphStepOfTheNovel(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel("a4-manuscript"), std::nullopt);
    const std::size_t last = app.doc.paragraphs.size() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        app.paragraph_snap.reset();
        app.anchor = qw::Position{0, 0};
        app.set_cursor(last - 1, app.paragraph_len(last - 1));
        state.ResumeTiming();
        qw::extend_selection(app, qw::SelectionStep::ParagraphDown);
    }
    if (app.cursor.paragraph != last) state.SkipWithError("the step did not reach the end");
    state.counters["paragraphs"] = static_cast<double>(app.doc.paragraphs.size());
}
BENCHMARK(BM_LastParagraphStepOfTheNovel)->Unit(benchmark::kMillisecond);

// The offer in an action line at the end of a screenplay of 3000 paragraphs, which reads every
// cue of the piece each time.
void BM_SuggestionInALongScreenplay(benchmark::State& state) {
    qw::bench::use_scratch_home();
    qw::Document doc;
    doc.metadata["preset"] = "bbc-screenplay";
    const char* names[] = {"JOHN", "MARY", "JOSEPHINE", "ALBERT"};
    for (int i = 0; doc.paragraphs.size() < 2999; ++i) {
        doc.paragraphs.push_back(qw::Paragraph::make(K::SceneHeading, "INT. KITCHEN - DAY"));
        doc.paragraphs.push_back(
            qw::Paragraph::make(K::Action, "The kettle sings while the rain comes down."));
        doc.paragraphs.push_back(qw::Paragraph::make(K::Character, names[i % 4]));
        doc.paragraphs.push_back(qw::Paragraph::make(K::Dialogue, "Is it still raining?"));
    }
    doc.paragraphs.resize(2999);
    doc.paragraphs.push_back(qw::Paragraph::make(K::Action, "Then Jo"));
    qw::App app(std::move(doc), std::nullopt);
    app.set_cursor(app.doc.paragraphs.size() - 1, app.paragraph_len(app.doc.paragraphs.size() - 1));
    app.last_key_typed = true;
    for (auto _ : state) benchmark::DoNotOptimize(app.suggestion_at_cursor());
    if (app.suggestion_at_cursor() != "HN") state.SkipWithError("no offer of JOHN");
}
BENCHMARK(BM_SuggestionInALongScreenplay)->Unit(benchmark::kMicrosecond);

// The novel as it is brought in: 61 numbered chapters.
qw::App brought_in_novel() {
    qw::bench::use_scratch_home();
    qw::Document doc = qw::import_text(qw::bench::novel_text());
    doc.metadata["preset"] = "a4-manuscript";
    return qw::App(std::move(doc), std::nullopt);
}

// One edit from a cursor, timed; undone untimed before the next.
template <class Edit>
void time_edit(benchmark::State& state, qw::App& app, qw::Position at, Edit edit) {
    for (auto _ : state) {
        state.PauseTiming();
        app.set_cursor(at.paragraph, at.offset);
        state.ResumeTiming();
        edit(app);
        state.PauseTiming();
        qw::undo(app);
        state.ResumeTiming();
    }
}

// Ctrl+Enter at the end of chapter 1: a new heading and the sixty after it renumbered.
void BM_NewChapterAfterTheFirst(benchmark::State& state) {
    qw::App app = brought_in_novel();
    std::size_t chapters = 0, second = 0;
    for (std::size_t i = 0; i < app.doc.paragraphs.size() && chapters < 2; ++i) {
        if (app.doc.paragraphs[i].kind == K::Chapter && ++chapters == 2) second = i;
    }
    time_edit(state, app, {second - 1, app.paragraph_len(second - 1)}, qw::new_chapter);
}
BENCHMARK(BM_NewChapterAfterTheFirst)->Unit(benchmark::kMillisecond);

// Enter in the middle of a paragraph near the start of the novel.
void BM_EnterNearTheStart(benchmark::State& state) {
    qw::App app = brought_in_novel();
    const std::size_t p = 5;
    const std::string text = app.paragraph_text(p);
    std::size_t o = text.size() / 2;
    while (!qw::is_char_boundary(text, o)) --o;
    time_edit(state, app, {p, o}, qw::press_enter);
}
BENCHMARK(BM_EnterNearTheStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
