// Typing into the middle of a novel: the time of one keystroke, with the new layout it makes
// (only the touched paragraph is set again; the pages are rebuilt when its line count changes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_support.hpp"
#include "qw/app.hpp"
#include "qw/edit/typing.hpp"
#include "qw/unicode.hpp"

namespace {

// Pure ASCII, so one byte is one whole character. The closing space keeps the last word apart from
// the first when the text starts over: 79 characters, so 1000 keys go through it twelve times and
// 52 characters more.
constexpr std::string_view typed_text =
    "She had a lively, playful disposition, which delighted in anything ridiculous. ";

// 1000 characters typed into the middle of the middle paragraph.
void TypeIntoNovel(benchmark::State& state, std::string_view preset) {
    qw::bench::use_scratch_home();
    qw::App app(qw::bench::novel(preset), std::nullopt);
    const std::size_t p = app.doc.paragraphs.size() / 2;
    const std::string text = app.paragraph_text(p);
    // Half the byte length can fall inside a multi-byte UTF-8 character, so the offset steps back
    // to where that character starts.
    std::size_t o = text.size() / 2;
    while (!qw::is_char_boundary(text, o)) --o;
    app.set_cursor(p, o);

    using clock = std::chrono::steady_clock;
    std::vector<double> key_us;
    // Reserved up front so that no key's push has to regrow the vector inside the timed loop.
    key_us.reserve(state.max_iterations);
    double worst_us = 0;
    double worst_cpu_us = 0;
    double worst_reflow_us = 0;
    std::size_t reflows = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // Read before the clocks start, and through app.layout afresh, since typing makes a new
        // layout.
        const std::size_t lines_before = app.layout->paragraphs[p]->lines.size();
        const auto start = clock::now();
        const double cpu_start = qw::bench::thread_cpu_us();
        qw::type_character(app, static_cast<unsigned char>(typed_text[i++ % typed_text.size()]));
        const double us = std::chrono::duration<double, std::micro>(clock::now() - start).count();
        worst_cpu_us = std::max(worst_cpu_us, qw::bench::thread_cpu_us() - cpu_start);
        worst_us = std::max(worst_us, us);
        key_us.push_back(us);
        // Words that shift between lines without changing the line count are not counted here.
        if (app.layout->paragraphs[p]->lines.size() != lines_before) {
            ++reflows;
            worst_reflow_us = std::max(worst_reflow_us, us);
        }
    }
    std::sort(key_us.begin(), key_us.end());
    // With 1000 keys this is index 500, the upper of the two middle times.
    state.counters["median_us"] = key_us.empty() ? 0 : key_us[key_us.size() / 2];
    state.counters["worst_us"] = worst_us;
    state.counters["worst_cpu_us"] = worst_cpu_us;
    state.counters["line_count_changes"] = static_cast<double>(reflows);
    state.counters["worst_line_change_us"] = worst_reflow_us;
    state.counters["paragraphs"] = static_cast<double>(app.doc.paragraphs.size());
}

// The count is fixed because the paragraph grows with every key, so the number of keys affects the
// times.
BENCHMARK_CAPTURE(TypeIntoNovel, a4_manuscript, "a4-manuscript")
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TypeIntoNovel, demy, "demy")->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
