/*
 * Checks the state a Painter keeps between frames: its sizes, the spare frame, the clocks behind
 * is_animating and the list of marble jobs, and also when an app shows the answered letter.
 * Animation tests move a fake clock with advance_clock. Marble tests replace marble_job with a
 * small body and poll in real time, because the bodies run on threads of their own.
 * start_marble_render both asks for a sheet and reports on one already kept, so a test repeats the
 * same call until the state it wants appears.
 */
#include "qw/painter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "answered_fixture.hpp"
#include "edit_fixture.hpp"
#include "qw/app.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::advance_clock;
using test::fake_now;

constexpr Rgba paper_pixel{248, 241, 227, 255};

class PainterTest : public test::EditorTest {};

TEST_F(PainterTest, ANewPainterHasTheParchmentThemeAndNothingRunning) {
    Painter p(24.0f, false);
    EXPECT_EQ(p.theme.name, "Parchment");
    // The label size is the larger of 0.62 times the text size and 12 times the scale: 14.88
    // against 12 here.
    EXPECT_FLOAT_EQ(p.label_size, 14.88f);
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(cell_height(p), 1.0f);
    EXPECT_FALSE(p.is_animating());
    // The free function gives at least 1 even when the field of the same name holds 0.
    p.cell_height = 0;
    EXPECT_EQ(cell_height(p), 1.0f);
    // Any value of the variable asks for no animation, the empty one included.
    EXPECT_TRUE(no_animation_asked(""));
    EXPECT_TRUE(no_animation_asked("0"));
    // Null is what std::getenv returns for a variable that is not set, so it must be told apart
    // from an empty value.
    EXPECT_FALSE(no_animation_asked(nullptr));
}

TEST_F(PainterTest, TakenFramesArePaperAndReuseTheSpareOfTheSameSize) {
    Painter p(24.0f, false);
    // A side of 0 is raised to 1, so the caller gets a frame with a pixel in it.
    Frame tiny = take_frame(p, 0, 0);
    EXPECT_EQ(tiny.width(), 1u);
    EXPECT_EQ(tiny.height(), 1u);
    EXPECT_EQ(tiny.pixel(0, 0), paper_pixel);

    Frame first = take_frame(p, 30, 20);
    first.set_pixel(3, 3, {1, 2, 3, 255});
    // The address of the pixels tells a reused buffer from a new one with equal contents. The odd
    // pixel set just before shows whether the reused buffer was painted over.
    const std::uint32_t* buffer = first.words().data();
    p.keep_frame(std::move(first));
    Frame second = take_frame(p, 30, 20);
    EXPECT_EQ(second.words().data(), buffer);
    EXPECT_EQ(second.pixel(3, 3), paper_pixel);
    EXPECT_FALSE(p.spare_frame);
    p.keep_frame(std::move(second));
    // A spare of the wrong size is given up rather than kept for later: 31 does not match 30, and
    // spare_frame is empty afterwards.
    Frame other = take_frame(p, 31, 20);
    EXPECT_EQ(other.width(), 31u);
    EXPECT_FALSE(p.spare_frame);
    // A frame made new for the size is paper throughout too.
    EXPECT_TRUE(std::all_of(other.words().begin(), other.words().end(),
                            [](std::uint32_t w) { return w == Frame::pack(paper_pixel); }));
}

TEST_F(PainterTest, TheScaleFactorIsClampedAndMovesTheLabelSize) {
    struct Case {
        float factor;
        float scale;
    };
    // Finite factors are held between 1 and 4. Infinity falls back to 1 like NaN, not to the upper
    // limit.
    for (const Case c : {Case{0.5f, 1}, Case{7, 4}, Case{2.5f, 2.5f},
                         Case{std::numeric_limits<float>::infinity(), 1},
                         Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
        Painter p(24.0f, false);
        p.set_scale_factor(c.factor);
        EXPECT_EQ(p.scale, c.scale) << c.factor;
        // At scale 2.5 the second term wins with 30 over 14.88; at scale 1 the first wins with
        // 14.88 over 12.
        EXPECT_FLOAT_EQ(p.label_size, std::fmax(24 * 0.62f, 12 * c.scale));
    }
    Painter small(10.0f, false);
    small.set_scale_factor(2);
    EXPECT_FLOAT_EQ(small.label_size, 24.0f);
    // The factor already in force changes nothing, even a label size set meanwhile.
    small.label_size = 99;
    small.set_scale_factor(2);
    EXPECT_EQ(small.label_size, 99);
}

TEST_F(PainterTest, AnimationsRunByTheirClocks) {
    Painter p(24.0f, false);
    const SteadyTime start = fake_now;
    // The transition lasts longer than 500 ms and is over at 600 ms. The field is still set by
    // then, so it is the clock and not its presence that ends the animation.
    p.transition = ScreenTransition{LetterStack({}, 0), std::nullopt, std::nullopt, start};
    advance_clock(500ms);
    EXPECT_TRUE(p.is_animating());
    advance_clock(100ms);
    EXPECT_FALSE(p.is_animating());
    p.transition.reset();

    // Timed effects: still running just before their end, over at it.
    struct Timed {
        // Pointers to members let one loop drive each start time. The field is reset after its
        // turn, so the next effect is tested with no other one set.
        std::optional<SteadyTime> Painter::*field;
        std::chrono::milliseconds running, over;
    };
    for (const Timed t : {Timed{&Painter::letter_fade_at, 390ms, 400ms},
                          Timed{&Painter::hint_shown_at, 840ms, 850ms},
                          Timed{&Painter::letter_effect_at, 840ms, 850ms}}) {
        p.*t.field = fake_now;
        advance_clock(t.running);
        EXPECT_TRUE(p.is_animating());
        advance_clock(t.over - t.running);
        EXPECT_FALSE(p.is_animating());
        (p.*t.field).reset();
    }

    // The deck keeps frames coming until its busy_until on its own clock, made with it.
    p.letter_stack.emplace(StackIdentity{}, 0.0f);
    // busy_until is in seconds. After 1.9 s the deck is still busy, after 2.1 s it is not, and
    // raising the limit to 2.5 makes it busy again without a restart of its clock.
    p.letter_stack->busy_until = 2.0f;
    advance_clock(1900ms);
    EXPECT_TRUE(p.is_animating());
    advance_clock(200ms);
    EXPECT_FALSE(p.is_animating());
    p.letter_stack->busy_until = 2.5f;  // a deck that has more to show asks for more
    EXPECT_TRUE(p.is_animating());
    p.letter_stack.reset();

    // Arrivals run until they settle; flags and a page turn run while present.
    p.page_arrival = PageArrival{fake_now};
    EXPECT_TRUE(p.is_animating());
    p.arrival_settled = true;
    EXPECT_FALSE(p.is_animating());
    // Both kinds of arrival share arrival_settled, so a letter arrival set while the flag is still
    // true does not animate. Clearing the flag and removing the page arrival then leaves the
    // letter arrival as the sole cause.
    p.letter_arrival = LetterArrival{};
    EXPECT_FALSE(p.is_animating());
    p.arrival_settled = false;
    p.page_arrival.reset();
    EXPECT_TRUE(p.is_animating());
    p.letter_arrival.reset();
    for (bool Painter::*flag :
         {&Painter::paper_pending, &Painter::marble_pending, &Painter::arrow_pulse}) {
        // Each flag is cleared before the next is set, so every one must keep the frames coming by
        // itself.
        p.*flag = true;
        EXPECT_TRUE(p.is_animating());
        p.*flag = false;
    }
    p.page_turn = PageTurn{*Frame::make(1, 1), *Frame::make(1, 1), {}, fake_now};
    EXPECT_TRUE(p.is_animating());
}

TEST_F(PainterTest, SecondsSinceCountsWholeSecondsAndNanoseconds) {
    const SteadyTime start = fake_now;
    advance_clock(2s + 250ms);
    EXPECT_FLOAT_EQ(seconds_since(start), 2.25f);
    // A start that lies in the future gives 0, not a negative time.
    EXPECT_EQ(seconds_since(fake_now + 1s), 0.0f);
}

TEST_F(PainterTest, FillRectCoversWholePixelsExactly) {
    Frame f = *Frame::make(20, 10);
    fill_rect(f, {10, 20, 30}, 3, 5, 10, 1);
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) {
            // The rectangle is given as x, y, width and height: columns 3 to 12 of row 5 are
            // filled opaque, and the other pixels keep the zero value of a new frame.
            const Rgba want = y == 5 && x >= 3 && x < 13 ? Rgba{10, 20, 30, 255} : Rgba{};
            EXPECT_EQ(f.pixel(x, y), want) << x << "," << y;
        }
    const Frame before = f;
    // A position that is not a number and a negative width both draw nothing, and neither may
    // touch the frame.
    fill_rect(f, {1, 1, 1}, std::numeric_limits<float>::quiet_NaN(), 0, 4, 4);
    fill_rect(f, {1, 1, 1}, 0, 0, -4, 4);
    EXPECT_EQ(f, before);
}

// Counts the marble threads that ran and waits for them.
struct CountingBody {
    // Shared with the job bodies, so the count stays alive for a thread that runs after this
    // object is gone.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    MarbleJobBody body() const {
        // Captures a copy of the shared pointer and not this object, for the same reason. The slot
        // is failed so that the job ends without a sheet to draw.
        return [runs = runs](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot> slot) {
            ++*runs;
            slot->fail();
        };
    }
    void wait_for(int n) const {
        // Gives the threads at least two seconds to reach n. The exact comparison afterwards also
        // catches surplus runs counted by then.
        for (int i = 0; i < 2000 && *runs < n; ++i) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(*runs, n);
    }
};

TEST_F(PainterTest, MarbleJobsKeepTheFourNewestAndStartOnceEach) {
    Painter p(24.0f, false);
    const CountingBody counter;
    p.marble_job = counter.body();
    for (std::uint64_t seed = 1; seed <= 5; ++seed) start_marble_render(p, seed, 700);
    counter.wait_for(5);
    ASSERT_EQ(p.marble_jobs.size(), 4u);
    // New jobs go in at the front and the fifth pushes out the oldest, which leaves the seeds 5,
    // 4, 3, 2.
    EXPECT_EQ(p.marble_jobs.front().seed, 5u);
    EXPECT_EQ(p.marble_jobs.back().seed, 2u);
    // Asked again, a kept sheet starts nothing; the dropped first one starts anew.
    start_marble_render(p, 3, 700);
    start_marble_render(p, 1, 700);
    // Seven requests have been made but only six bodies run, because seed 3 was still in the list.
    counter.wait_for(6);
    EXPECT_EQ(p.marble_jobs.front().seed, 1u);
    // Another height is another sheet.
    start_marble_render(p, 1, 701);
    // A job is found by seed and height together, so one more row makes a seventh run.
    counter.wait_for(7);
}

TEST_F(PainterTest, AMarbleSheetIsReadyPendingOrFailed) {
    Painter p(24.0f, false);
    // A body that publishes only when told.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // The gate is held by a shared pointer because the body reads it from another thread. While it
    // is shut nothing can be published, which makes the Pending answer below certain rather than a
    // matter of timing.
    p.marble_job = [gate](std::uint64_t, std::uint32_t height, std::shared_ptr<MarbleSlot> slot) {
        while (!*gate) std::this_thread::sleep_for(1ms);
        Frame sheet = *Frame::make(marble_sheet_width, height);
        sheet.fill({9, 8, 7, 255});
        slot->publish(std::move(sheet));
        slot->fail();  // too late: the sheet stays
    };
    EXPECT_EQ(start_marble_render(p, 7, 3).state, MarbleState::Pending);
    *gate = true;
    MarbleRender render;
    // Repeating the same request starts no second render; it only reads the slot of the kept job.
    for (int i = 0; i < 2000 && render.state != MarbleState::Ready; ++i) {
        std::this_thread::sleep_for(1ms);
        render = start_marble_render(p, 7, 3);
    }
    ASSERT_EQ(render.state, MarbleState::Ready);
    EXPECT_EQ(render.sheet->width(), 1400u);
    EXPECT_EQ(render.sheet->height(), 3u);
    EXPECT_EQ(render.sheet->pixel(0, 0), (Rgba{9, 8, 7, 255}));

    // A body that throws fails its own slot.
    p.marble_job = [](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot>) {
        // An exception that leaves the function of a std::thread ends the program, so it has to be
        // caught around the body and turned into a failed slot.
        throw std::runtime_error("no sheet");
    };
    // A seed not asked for before is needed here: seed 7 would be answered from its kept job and
    // the new body would not run.
    start_marble_render(p, 100, 3);
    MarbleRender failed;
    for (int i = 0; i < 2000 && failed.state != MarbleState::Failed; ++i) {
        std::this_thread::sleep_for(1ms);
        failed = start_marble_render(p, 100, 3);
    }
    EXPECT_EQ(failed.state, MarbleState::Failed);
}

TEST_F(PainterTest, TheSheetsOfAPieceWithACoverAreAskedForOnce) {
    EXPECT_EQ(marble_sheet_height(2, 0), 1u);
    // The height is 1400 times the page height over twice the page width, since a sheet spans two
    // pages. A width of 0 divides by 1 instead, and a result of 0 is raised to 1.
    EXPECT_EQ(marble_sheet_height(0, 1000), 1400u * 1000);
    // Rounded down: 857196200 / 782362 gives 1095.
    EXPECT_EQ(marble_sheet_height(391181, 612283), 612283u * 1400 / (2 * 391181));

    Painter p(24.0f, false);
    const CountingBody counter;
    p.marble_job = counter.body();
    App one_sided = test::make_app({test::body("Plain.")}, "a4-manuscript");
    request_marble_sheets(p, one_sided);
    EXPECT_TRUE(p.marble_jobs.empty());

    App book = test::make_app({test::body("Bound.")}, "demy");
    request_marble_sheets(p, book);
    // The second request finds both jobs in the list, so the count stays at two.
    request_marble_sheets(p, book);
    counter.wait_for(2);
    ASSERT_EQ(p.marble_jobs.size(), 2u);
    const std::uint64_t seed = *book.marbling_seed();
    // The sheet of the piece's own seed is started first and so lies behind the other, whose seed
    // is derived from it by XOR.
    EXPECT_EQ(p.marble_jobs[1].seed, seed);
    EXPECT_EQ(p.marble_jobs[0].seed, seed ^ 0x9e3779b97f4a7c15);
    EXPECT_EQ(p.marble_jobs[0].height, marble_sheet_height(391181, 612283));
}

// The writing frame's request only starts the jobs; it must keep the very jobs, and so the very
// sheets, that rendering each sheet at once would.
TEST_F(PainterTest, RequestingTheSheetsStartsWhatRenderingThemWould) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    const MarbleJobBody body = [runs](std::uint64_t seed, std::uint32_t height,
                                      std::shared_ptr<MarbleSlot> slot) {
        ++*runs;
        Frame sheet = *Frame::make(marble_sheet_width, height);
        // The colour is taken from the two low bytes of the seed, so a sheet made for the wrong
        // seed shows up when the frames are compared.
        sheet.fill({static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8), 7, 255});
        slot->publish(std::move(sheet));
    };
    App book = test::make_app({test::body("Bound.")}, "demy");
    const std::uint64_t seed = *book.marbling_seed();
    const std::uint32_t height = marble_sheet_height(book.preset().width, book.preset().height);

    Painter requested(24.0f, false);
    requested.marble_job = body;
    request_marble_sheets(requested, book);
    Painter rendered(24.0f, false);
    rendered.marble_job = body;
    // The same order as the request uses. The lists are compared by index with the newest job in
    // front, so swapping these two calls would make the seeds differ.
    start_marble_render(rendered, seed, height);
    start_marble_render(rendered, seed ^ second_marble_seed, height);

    ASSERT_EQ(requested.marble_jobs.size(), rendered.marble_jobs.size());
    for (std::size_t i = 0; i < requested.marble_jobs.size(); ++i) {
        EXPECT_EQ(requested.marble_jobs[i].seed, rendered.marble_jobs[i].seed) << i;
        EXPECT_EQ(requested.marble_jobs[i].height, rendered.marble_jobs[i].height) << i;
    }
    for (const std::uint64_t s : {seed, seed ^ second_marble_seed}) {
        MarbleRender a;
        MarbleRender b;
        // Both painters render on threads of their own, so the loop goes on until both sheets are
        // ready or the tries run out.
        for (int i = 0; i < 2000 && (a.state != MarbleState::Ready || b.state != MarbleState::Ready);
             ++i) {
            std::this_thread::sleep_for(1ms);
            a = start_marble_render(requested, s, height);
            b = start_marble_render(rendered, s, height);
        }
        ASSERT_EQ(a.state, MarbleState::Ready);
        ASSERT_EQ(b.state, MarbleState::Ready);
        // Compares the pixels: each painter has its own frame, so the pointers would differ.
        EXPECT_EQ(*a.sheet, *b.sheet);
    }
    // Two jobs each, and asking again started none.
    EXPECT_EQ(*runs, 4);
}

TEST_F(PainterTest, TheLetterBesideTheWritingShowsOnlyOnTheOpenWritingScreen) {
    test::AnsweringCopy ilvanes;
    App app = test::make_app({test::body("Dear Corran,")}, "letter");
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    Document letter;
    letter.paragraphs.push_back(test::body("Dear Ilvane,"));
    test::attach_answered_letter(app, letter);
    ASSERT_NE(app.answered_letter_view(), nullptr);
    // The view returned is the one held in answered_view, not a copy.
    EXPECT_EQ(app.answered_letter_view(), app.answered_view.letter->second.get());
    app.lock_state.stage = LockState::Stage::Locked;
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    // Each condition is put back before the next is tried, so every null below has a single cause.
    app.lock_state.stage = LockState::Stage::Open;
    app.screen = Screen::Help{};
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    app.screen = Screen::Writing{};
    app.letter_app = std::make_unique<App>(App::from_doc(letter));
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    app.letter_app.reset();
    app.is_home = true;
    EXPECT_EQ(app.answered_letter_view(), nullptr);
    // On the writing screen: no print preview, not a letters-screen letter.
    EXPECT_FALSE(app.print_preview());
    EXPECT_FALSE(app.is_letter);
}

}  // namespace
}  // namespace qw
