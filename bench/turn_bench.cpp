// A frame of a page turn at 1280 × 800: the novel's spread turning at 0.3 on 1, 2 and 8 threads,
// drawn as the page view draws it (the paper without its pages, the two still pages, the leaf);
// the page view itself in the middle of that turn, and its steady frame with the hint line; and
// every frame of turns to spreads not shown before at 1920 × 1080, their pages drawn ahead; and the
// leaf's pixels alone on one thread at both sizes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "gui_support.hpp"
#include "qw/edit/clock.hpp"
#include "qw/page_turn.hpp"
#include "qw/screen_painters.hpp"

namespace {

constexpr std::uint32_t W = 1280;
constexpr std::uint32_t H = 800;

// The book rectangle of the spread at the index, as the page view keeps it.
qw::Frame book_picture(qw::Painter& painter, qw::App& app, std::size_t index, std::uint32_t w = W,
                       std::uint32_t h = H) {
    qw::Frame f = qw::take_frame(painter, w, h);
    qw::draw_paper(painter, f, app, index, 2, static_cast<float>(w), static_cast<float>(h));
    const qw::BookPlacement& g = *painter.book_placement;
    qw::Frame picture = *qw::Frame::make(2 * g.page_width + g.gap, g.page_height);
    for (std::uint32_t y = 0; y < picture.height(); ++y)
        for (std::uint32_t x = 0; x < picture.width(); ++x)
            picture.row(y)[x] = f.row(static_cast<std::uint32_t>(g.y) + y)[g.x + x];
    return picture;
}

// The spread's leaf turning from the pictures of the book, as the page view sets it up.
qw::TurnSetup spread_turn(const qw::Frame& from, const qw::Frame& to, const qw::BookPlacement& g) {
    const std::uint32_t pw = g.page_width;
    const std::uint32_t book = 2 * pw + g.gap;
    return {from,
            &to,
            g.x,
            g.x + static_cast<std::int32_t>(book),
            pw + g.gap,
            static_cast<float>(g.x) + static_cast<float>(pw) + static_cast<float>(g.gap) / 2,
            static_cast<float>(g.gap) / 2,
            g.y,
            pw,
            g.page_height};
}

void TurnFrame(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f);
    const std::size_t index = 41;
    qw::bench::wait_for_endpapers(painter, app, index, W, H);
    const qw::Frame to = book_picture(painter, app, index + 2);
    const qw::Frame from = book_picture(painter, app, index);
    const qw::BookPlacement g = *painter.book_placement;
    // A turn in flight: the paper leaves the pages to it.
    painter.paper_cache = qw::PaperCache{index, 2, g, *qw::Frame::make(1, 1)};
    painter.page_turn =
        qw::PageTurn{from, to, g, qw::monotonic_now() + std::chrono::hours(1), true};

    const std::uint32_t pw = g.page_width;
    const qw::TurnSetup setup = spread_turn(from, to, g);
    const float t = 0.3f;
    const auto threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        qw::Frame f = qw::take_frame(painter, W, H);
        qw::draw_paper(painter, f, app, index, 2, W, H);
        qw::copy_rect(f, from, 0, pw, g.page_height, g.x, g.y);
        qw::copy_rect(f, to, pw + g.gap, pw, g.page_height,
                      g.x + static_cast<std::int32_t>(pw + g.gap), g.y);
        qw::draw_page_turn(f, setup, (3 - 2 * t) * t * t, threads);
        painter.keep_frame(std::move(f));
    }
    state.counters["leaf_px"] = static_cast<double>(pw) * g.page_height;
}
BENCHMARK(TurnFrame)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// The leaf of the spread at 41 turning to the next one, its pixels only (the strips, shadows and
// paint of every band) on this thread, at moments through the turn: what the band threads share
// between them, without starting one. Argument: the window's width (1280 × 800 or 1920 × 1080).
void TurnLeafOnOneThread(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t h = w == W ? H : 1080;
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f);
    const std::size_t index = 41;
    qw::bench::wait_for_endpapers(painter, app, index, w, h);
    const qw::Frame to = book_picture(painter, app, index + 2, w, h);
    const qw::Frame from = book_picture(painter, app, index, w, h);
    const qw::TurnSetup setup = spread_turn(from, to, *painter.book_placement);
    qw::Frame f = qw::take_frame(painter, w, h);
    const float moments[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
    std::size_t i = 0;
    for (auto _ : state) {
        const float t = moments[i++ % std::size(moments)];
        const qw::PageTurnScene scene = qw::page_turn_scene(f, setup, (3 - 2 * t) * t * t);
        qw::page_turn_band(scene, qw::TurnBand{f.words(), 0, h, w});
        benchmark::DoNotOptimize(f.words().data());
    }
    state.counters["leaf_px"] = static_cast<double>(setup.width) * setup.height;
}
BENCHMARK(TurnLeafOnOneThread)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);

// The page view turning from the spread at 41 to the next one, held 0.3 of the way through the
// turn's time on every frame, on the machine's own threads.
void PageViewTurnFrame(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f, false);
    const std::size_t index = 41;
    qw::bench::wait_for_endpapers(painter, app, index, W, H);
    app.screen = qw::Screen::Page{index};
    app.page_key_at = qw::monotonic_now();
    painter.keep_frame(*qw::draw_page_view(painter, app, W, H));
    app.screen = qw::Screen::Page{index + 2};
    painter.keep_frame(*qw::draw_page_view(painter, app, W, H));
    if (!painter.page_turn) state.SkipWithError("no turn started");
    for (auto _ : state) {
        painter.page_turn->started_at =
            qw::monotonic_now() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::duration<double>(0.3 * 0.55));
        app.page_key_at = qw::monotonic_now();
        std::optional<qw::Frame> f = qw::draw_page_view(painter, app, W, H);
        painter.keep_frame(std::move(*f));
    }
}
BENCHMARK(PageViewTurnFrame)->Unit(benchmark::kMillisecond);

// A steady page-view frame: the spread from the cached pictures, the hint line at full colour.
void SteadyPageViewFrame(benchmark::State& state) {
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f, true);
    const std::size_t index = 41;
    qw::bench::wait_for_endpapers(painter, app, index, W, H);
    app.screen = qw::Screen::Page{index};
    app.page_key_at = qw::monotonic_now();
    for (int i = 0; i < 12; ++i) painter.keep_frame(*qw::draw_page_view(painter, app, W, H));
    for (auto _ : state) {
        app.page_key_at = qw::monotonic_now();
        std::optional<qw::Frame> f = qw::draw_page_view(painter, app, W, H);
        painter.keep_frame(std::move(*f));
    }
}
BENCHMARK(SteadyPageViewFrame)->Unit(benchmark::kMillisecond);

// Each iteration turns once to the next spread, which has not been shown: the page view has
// stood still at the spread before until its pages ahead came in, as a writer reading would.
// Counters: the slowest frame of all the turns, the slowest first frame (the key's), the median
// frame, and the page view's own processor time in its costliest frame (what a loaded machine
// inflates less than the time taken; the leaf's bands on other threads are not in it).
void TurnToUnseenSpread(benchmark::State& state) {
    constexpr std::uint32_t w = 1920;
    constexpr std::uint32_t h = 1080;
    qw::App& app = qw::bench::novel_book();
    qw::Painter painter(24.0f, false);
    std::size_t index = 41;
    qw::bench::wait_for_endpapers(painter, app, index, w, h);
    const auto thread_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    std::vector<double> times;
    // Over every turn's frames, the first turn after opening included; standing frames not.
    double worst_work = 0;
    const auto frame = [&](bool turning) {
        const double work = thread_ms();
        const auto started = std::chrono::steady_clock::now();
        std::optional<qw::Frame> f = qw::draw_page_view(painter, app, w, h);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        if (turning) worst_work = std::max(worst_work, thread_ms() - work);
        painter.keep_frame(std::move(*f));
        return ms;
    };
    // Pages drawn in a frame are those drawn less those handed to the threads, once the book has
    // stood still long enough for the threads' pages to come in.
    std::uint64_t handed_over = 0;
    painter.run_page_ahead = [&handed_over](std::function<void()> job) {
        ++handed_over;
        qw::run_on_own_thread(std::move(job));
    };
    const auto stand_still = [&] {
        app.screen = qw::Screen::Page{index};
        for (int i = 0; i < 2000 && (i < 3 || painter.paper_pending); ++i) {
            app.page_key_at = qw::monotonic_now() - std::chrono::seconds(10);
            frame(false);
            if (painter.paper_pending) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (painter.paper_pending) state.SkipWithError("the pages ahead never came");
        return painter.pages_drawn - handed_over;
    };
    const std::uint64_t drawn_in_frames = stand_still();
    double worst = 0;
    double worst_first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (stand_still() != drawn_in_frames) state.SkipWithError("a turn drew a page");
        state.ResumeTiming();
        index += 2;
        app.screen = qw::Screen::Page{index};
        app.page_key_at = qw::monotonic_now();
        times.push_back(frame(true));
        worst_first = std::max(worst_first, times.back());
        while (painter.page_turn) {
            times.push_back(frame(true));
            worst = std::max(worst, times.back());
        }
    }
    if (stand_still() != drawn_in_frames) state.SkipWithError("a turn drew a page");
    std::sort(times.begin(), times.end());
    state.counters["worst_frame_ms"] = std::max(worst, worst_first);
    state.counters["worst_first_ms"] = worst_first;
    state.counters["median_frame_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["worst_ui_cpu_ms"] = worst_work;
    state.counters["frames"] = static_cast<double>(times.size());
}
BENCHMARK(TurnToUnseenSpread)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
