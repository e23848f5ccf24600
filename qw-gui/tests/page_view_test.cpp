#include "qw/page_view.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/hint_line.hpp"
#include "qw/painter.hpp"
#include "qw/painter_helpers.hpp"
#include "qw/pixel_interface.hpp"
#include "qw/screen_painters.hpp"
#include "ready_sheets.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::make_app;
using test::novel_paragraphs;

// A spread of the novel in Demy fits 800 × 450 (the pages at x 153, y 33).
constexpr std::uint32_t W = 800;
constexpr std::uint32_t H = 450;

class PageViewTest : public test::EditorTest {
  protected:
    // The piece's marbled sheets are ready at once, in one colour; no render runs beside the test.
    static Painter painter_for(App& app, bool no_animation = false) {
        return test::painter_with_ready_sheets(app, no_animation);
    }

    static App novel() {
        App app = make_app(novel_paragraphs(150), "demy");
        app.screen = Screen::Page{1};
        return app;
    }

    // A page key just pressed: the corner stays still for a second.
    static Frame frame(Painter& painter, App& app, std::uint32_t w = W, std::uint32_t h = H) {
        app.page_key_at = test::fake_now;
        return *draw_page_view(painter, app, w, h);
    }

    static std::size_t differing(const Frame& a, const Frame& b, std::uint32_t x0, std::uint32_t y0,
                                 std::uint32_t x1, std::uint32_t y1) {
        std::size_t n = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
};

TEST(PageTurns, WhichChangesTurnALeafAndWhichWay) {
    struct Case {
        std::size_t from;
        PageViewMode from_mode;
        std::size_t to;
        PageViewMode to_mode;
        std::size_t last;
        std::uint32_t count;
        std::optional<bool> forward;
    };
    const Case cases[] = {
        {1, 2, 3, 2, 20, 2, true},     // the next spread
        {3, 2, 1, 2, 20, 2, false},    // the one before
        {1, 2, 9, 2, 20, 2, {}},       // a jump
        {2, 2, 4, 2, 20, 2, true},     // spreads start at 1 and 3
        {3, 2, 4, 2, 20, 2, {}},       // the same spread shown again
        {4, 2, 5, 2, 20, 1, true},     // single pages one apart
        {4, 2, 6, 2, 20, 1, {}},       // two apart
        {19, 2, 19, 0, 20, 2, true},   // the last spread to the back endpapers
        {17, 2, 19, 0, 20, 2, {}},     // from further back
        {19, 0, 19, 2, 20, 2, false},  // and back again
        {1, 2, 0, 1, 20, 2, false},    // to the front endpapers
        {3, 2, 0, 1, 20, 2, {}},
        {0, 1, 2, 2, 20, 2, true},  // from the front endpapers to index 2
        {0, 1, 3, 2, 20, 2, {}},
        {0, 0, 0, 1, 20, 2, {}},  // endpapers to endpapers
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_turn_direction(c.from, c.from_mode, c.to, c.to_mode, c.last, c.count),
                  c.forward)
            << c.from << "/" << int{c.from_mode} << " → " << c.to << "/" << int{c.to_mode};
}

TEST_F(PageViewTest, TheNextSpreadTurnsAJumpDoesNotAndTheTurnEndsOnTheNewPicture) {
    App app = novel();
    Painter painter = painter_for(app);
    frame(painter, app);
    ASSERT_TRUE(painter.paper_cache && painter.book_placement);
    EXPECT_EQ(painter.paper_cache->page_index, 1u);
    EXPECT_FALSE(painter.page_turn);
    EXPECT_EQ(painter.arrival_settled, false);

    app.screen = Screen::Page{3};
    const Frame start = frame(painter, app);
    ASSERT_TRUE(painter.page_turn);
    EXPECT_TRUE(painter.page_turn->forward);
    EXPECT_TRUE(painter.is_animating());
    const BookPlacement g = *painter.book_placement;
    const Frame to = painter.page_turn->to;

    test::advance_clock(250ms);
    const Frame middle = frame(painter, app);
    EXPECT_GT(differing(start, middle, 0, 0, W, H), 1000u);

    test::advance_clock(350ms);
    const Frame end = frame(painter, app);
    EXPECT_FALSE(painter.page_turn);
    EXPECT_TRUE(painter.paper_pending);  // one more frame
    for (std::uint32_t y = 0; y < to.height(); ++y)
        for (std::uint32_t x = 0; x < to.width(); x += 7)
            ASSERT_EQ(
                end.pixel(static_cast<std::uint32_t>(g.x) + x, static_cast<std::uint32_t>(g.y) + y),
                to.pixel(x, y));

    app.screen = Screen::Page{9};
    frame(painter, app);
    EXPECT_FALSE(painter.page_turn);
    EXPECT_EQ(painter.paper_cache->page_index, 9u);
}

TEST_F(PageViewTest, AResizeDuringATurnDropsItAndShowsTheNewPageAtOnce) {
    App app = novel();
    Painter painter = painter_for(app);
    frame(painter, app);
    app.screen = Screen::Page{3};
    frame(painter, app);
    ASSERT_TRUE(painter.page_turn);
    test::advance_clock(100ms);
    const Frame resized = frame(painter, app, 900, 500);
    EXPECT_FALSE(painter.page_turn);

    Painter fresh = painter_for(app);
    EXPECT_EQ(resized, frame(fresh, app, 900, 500));
}

// Three painters turn the same pages at the same moments: one with the pages ahead drawn as
// soon as they are asked for, one whose pages ahead never come (so each page is drawn in the
// frame that first shows it), and one that keeps no picture to reuse. Every frame is the same.
TEST_F(PageViewTest, TurnsDrawTheSameFramesWithOrWithoutThePagesAheadAndReusedPictures) {
    App app = novel();
    Painter ahead = painter_for(app);
    std::uint64_t drawn_ahead = 0;
    ahead.run_page_ahead = [&drawn_ahead](const std::function<void()>& job) {
        ++drawn_ahead;
        job();
    };
    Painter in_frame = painter_for(app);
    in_frame.run_page_ahead = [](const std::function<void()>&) {};
    Painter fresh = painter_for(app);
    fresh.run_page_ahead = [](const std::function<void()>& job) { job(); };

    // Still, a turn, a turn again the moment it ends, a turn back.
    const std::size_t steps[] = {1, 1, 1, 3, 3, 3, 3, 3, 5, 5, 5, 3, 3};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        app.screen = Screen::Page{steps[i]};
        fresh.spare_pictures.clear();
        const Frame a = frame(ahead, app);
        const Frame b = frame(in_frame, app);
        const Frame c = frame(fresh, app);
        ASSERT_EQ(a, b) << "step " << i;
        ASSERT_EQ(a, c) << "step " << i;
        EXPECT_EQ(ahead.page_turn.has_value(), in_frame.page_turn.has_value()) << i;
        test::advance_clock(150ms);
    }
    // Only the first spread was drawn in a frame: the pages around each spread the book
    // turned to were drawn while the turn to it ran, so the turn straight after found them.
    EXPECT_EQ(ahead.pages_drawn - drawn_ahead, 2u);
    EXPECT_GE(drawn_ahead, 7u);
    EXPECT_GT(in_frame.pages_drawn, 4u);
    EXPECT_LE(ahead.spare_pictures.size(), 2u);
}

// The book standing, the two pictures a turn copies it into are made; the first turn takes
// them, so that its first frame asks for no fresh memory.
TEST_F(PageViewTest, TheFirstTurnCopiesTheBookIntoPicturesMadeWhileItStood) {
    App app = novel();
    Painter painter = painter_for(app);
    frame(painter, app);
    EXPECT_TRUE(painter.spare_pictures.empty());  // the frame that copied the book out
    frame(painter, app);
    const BookPlacement g = *painter.book_placement;
    ASSERT_EQ(painter.spare_pictures.size(), 2u);
    std::vector<const std::uint32_t*> made;
    for (const Frame& picture : painter.spare_pictures) {
        EXPECT_EQ(picture.width(), 2 * g.page_width + g.gap);
        EXPECT_EQ(picture.height(), g.page_height);
        made.push_back(picture.words().data());
    }
    frame(painter, app);
    EXPECT_EQ(painter.spare_pictures.size(), 2u);  // standing on, none more

    app.screen = Screen::Page{3};
    frame(painter, app);
    ASSERT_TRUE(painter.page_turn);
    std::vector<const std::uint32_t*> taken{painter.paper_cache->picture.words().data(),
                                            painter.page_turn->to.words().data()};
    std::sort(made.begin(), made.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, made);
}

TEST_F(PageViewTest, TheCornerLiftsOnTheArrowClockAndTheLeftPageWhenOnlyEarlierPagesExist) {
    App app = novel();
    Painter painter = painter_for(app);
    const Frame still = frame(painter, app);
    const BookPlacement g = *painter.book_placement;
    const auto x = static_cast<std::uint32_t>(g.x);
    const auto y = static_cast<std::uint32_t>(g.y);
    const std::uint32_t pw = g.page_width;
    const std::uint32_t ph = g.page_height;

    // 0.7 s into a period: a page follows, the right page's lower outer corner lifts.
    app.page_shown_at = test::fake_now - 10s;
    app.page_key_at = test::fake_now - 1700ms;
    const Frame lifted = *draw_page_view(painter, app, W, H);
    EXPECT_TRUE(painter.arrow_pulse);
    EXPECT_GT(
        differing(still, lifted, x + pw + g.gap + pw / 2, y + ph / 2, x + 2 * pw + g.gap, y + ph),
        50u);
    EXPECT_EQ(differing(still, lifted, 0, 0, x + pw, H), 0u);

    // Out of the pulse: nothing lifts, no frames are asked for.
    app.page_key_at = test::fake_now - 4s;
    EXPECT_EQ(*draw_page_view(painter, app, W, H), still);
    EXPECT_FALSE(painter.arrow_pulse);

    // On the last spread only earlier pages exist: the left page lifts, mirrored.
    while (app.page_count() % 2 == 1) {
        app.doc.paragraphs.pop_back();
        app.after_edit();
    }
    app.screen = Screen::Page{app.page_count() - 1};
    const Frame last = frame(painter, app);
    ASSERT_EQ(app.page_arrow_state().state, 0);
    app.page_key_at = test::fake_now - 1700ms;
    const Frame left = *draw_page_view(painter, app, W, H);
    EXPECT_GT(differing(last, left, x, y + ph / 2, x + pw / 2, y + ph), 50u);
    EXPECT_EQ(differing(last, left, x + pw, 0, W, H), 0u);
}

TEST_F(PageViewTest, NoLiftInTheFirstSecondOrWithNothingToTurnToAndTheNextPulseComesOnTheWake) {
    App one = make_app({test::body("One line.")}, "a4-manuscript");
    one.screen = Screen::Page{0};
    Painter painter = painter_for(one);
    one.page_shown_at = test::fake_now - 3s;
    draw_page_view(painter, one, W, H);
    EXPECT_EQ(one.page_arrow_state().state, 2);
    EXPECT_FALSE(painter.arrow_pulse);

    // No page key at all: the clock runs from the showing, and the wake falls on the next pulse.
    App app = novel();
    Painter other = painter_for(app);
    app.page_shown_at = test::fake_now;
    draw_page_view(other, app, W, H);
    EXPECT_FALSE(other.arrow_pulse);  // within the first second
    test::advance_clock(3s);
    draw_page_view(other, app, W, H);
    EXPECT_FALSE(other.arrow_pulse);
    const std::optional<std::chrono::nanoseconds> wake = app.next_wake(0ns);
    ASSERT_TRUE(wake);
    EXPECT_LE(*wake, 3400ms);
    test::advance_clock(*wake);
    EXPECT_TRUE(app.tick(0ns));
    draw_page_view(other, app, W, H);
    EXPECT_TRUE(other.arrow_pulse);
    EXPECT_TRUE(other.is_animating());
}

TEST_F(PageViewTest, TheHintLineFadesInHalfwayBelowTheBook) {
    App app = novel();
    ASSERT_TRUE(app.print_preview());
    Painter painter = painter_for(app);
    const Frame first = frame(painter, app);
    // The first frame letters nothing under the book yet.
    const Rgba paper{248, 241, 227, 255};
    const auto below = static_cast<std::uint32_t>(painter.below_book_y) + 2;
    for (std::uint32_t y = below; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) ASSERT_EQ(first.pixel(x, y), paper) << x << "," << y;

    test::advance_clock(850ms);
    const Frame full = frame(painter, app);
    const float u = hint_unit(painter);
    const float baseline =
        std::fmin((painter.below_book_y + static_cast<float>(H)) / 2 + 0.3f * u, H - 0.3f * u);
    std::uint32_t lowest = 0;
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x)
            if (full.pixel(x, y) != first.pixel(x, y)) {
                lowest = y;
                ++inked;
                // Between the paper and the faint ink, no darker.
                ASSERT_GE(full.pixel(x, y).r, 150) << x << "," << y;
            }
    EXPECT_GT(inked, 50u);
    // The print preview's line has descenders ("Page", the brackets): its lowest ink lies on the
    // baseline or a little below it, never above.
    EXPECT_GE(static_cast<float>(lowest), baseline - 1.5f);
    EXPECT_LE(static_cast<float>(lowest), baseline + 0.3f * u);

    Painter quick = painter_for(app, true);
    EXPECT_EQ(frame(quick, app), full);
    // A letter's pages give no hint line: it goes, and fades in afresh next time.
    app.is_letter = true;
    ASSERT_FALSE(app.print_preview());
    frame(painter, app);
    EXPECT_FALSE(painter.hint_shown_at);
}

TEST_F(PageViewTest, ANovelShowsItsBookAtOnceAndALetterPlaysItsArrivalFirst) {
    App app = novel();
    Painter painter = painter_for(app);
    frame(painter, app);
    EXPECT_TRUE(painter.book_placement);
    EXPECT_FALSE(painter.page_arrival);
    EXPECT_EQ(app.arrival_phase, 2);

    Document doc;
    doc.metadata["preset"] = "letter";
    doc.metadata["from"] = "Corran";
    doc.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
    App letter = App::from_doc(std::move(doc));
    Painter lp = painter_for(letter);
    draw_page_view(lp, letter, W, H);
    EXPECT_EQ(letter.arrival_phase, 1);
    ASSERT_TRUE(lp.page_arrival);
    EXPECT_FALSE(lp.paper_cache);  // the book was drawn aside
    EXPECT_TRUE(lp.is_animating());
    test::advance_clock(2800ms);
    draw_page_view(lp, letter, W, H);
    EXPECT_EQ(letter.arrival_phase, 2);
    EXPECT_FALSE(lp.page_arrival);
    EXPECT_TRUE(lp.paper_cache);
}

// The letter's seal decides whether its arrival rests, plays on from the breaking, or runs on its
// own; a letter opened before arrives with its seal already cracked.
TEST_F(PageViewTest, TheSealHoldsOrReleasesTheArrival) {
    using State = App::ArrivalClock::State;
    const SteadyTime broke = test::fake_now + 3s;
    struct Case {
        SealState seal;
        State state;
        bool already_broken;
    };
    const Case cases[] = {
        {SealState::sealed(), State::Waiting, false},
        {SealState::broken(broke), State::Released, false},
        {SealState{}, State::Neither, false},
        {SealState::opened(), State::Neither, true},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.metadata["preset"] = "letter";
        doc.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
        App letter = App::from_doc(std::move(doc));
        letter.seal_state = c.seal;
        const App::ArrivalClock clock = letter.arrival_clock();
        EXPECT_EQ(clock.state, c.state) << static_cast<int>(c.seal.kind);
        if (c.state == State::Released) {
            EXPECT_EQ(clock.released_at, broke);
        }
        Painter painter = painter_for(letter);
        const std::optional<LetterScene> scene =
            page_view_arrival_scene(painter, letter, W, H, std::nullopt);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->seal_already_broken, c.already_broken) << static_cast<int>(c.seal.kind);
    }
}

TEST_F(PageViewTest, ALetterArrivesFoldedAndRestsSealedUntilItsSealBreaks) {
    auto letter_app = [] {
        Document doc;
        doc.metadata["preset"] = "letter";
        doc.metadata["from"] = "Corran";
        doc.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
        App letter = App::from_doc(std::move(doc));
        letter.seal_state = SealState::sealed();
        return letter;
    };
    App letter = letter_app();
    Painter lp = painter_for(letter);
    draw_page_view(lp, letter, W, H);
    ASSERT_TRUE(lp.page_arrival);
    const std::shared_ptr<const LetterScene> kept = lp.page_arrival->scene;
    const LetterScene& scene = *kept;
    EXPECT_EQ(scene.frame_width, W);
    EXPECT_FALSE(scene.seal_already_broken);
    auto scene_at = [&](float t) {
        Frame expected = *Frame::make(W, H);
        LetterScene::draw(scene, expected, false, {}, true, t);
        return expected;
    };
    test::advance_clock(500ms);
    EXPECT_TRUE(*draw_page_view(lp, letter, W, H) == scene_at(0.5f));
    test::advance_clock(500ms);
    const Frame resting = *draw_page_view(lp, letter, W, H);
    EXPECT_TRUE(resting == scene_at(1.0f));
    EXPECT_TRUE(lp.arrival_settled);
    test::advance_clock(29s);
    EXPECT_TRUE(*draw_page_view(lp, letter, W, H) == resting);
    EXPECT_TRUE(lp.arrival_settled);

    // Broken at 40 s, it plays on from its rest and hands over to the book 1.75 s later.
    test::advance_clock(10s);
    letter.seal_state = SealState::broken(test::fake_now);
    test::advance_clock(500ms);
    EXPECT_TRUE(*draw_page_view(lp, letter, W, H) == scene_at(1.5f));
    EXPECT_FALSE(lp.arrival_settled);
    EXPECT_EQ(lp.page_arrival->scene, kept);  // the same scene, never built again
    test::advance_clock(1200ms);
    draw_page_view(lp, letter, W, H);
    EXPECT_EQ(letter.arrival_phase, 1);
    test::advance_clock(50ms);
    draw_page_view(lp, letter, W, H);
    EXPECT_EQ(letter.arrival_phase, 2);
    EXPECT_FALSE(lp.page_arrival);
    EXPECT_TRUE(lp.paper_cache);

    // With animations off the sealed letter lies still, folded.
    App still = letter_app();
    Painter quiet = painter_for(still, true);
    const Frame sealed = *draw_page_view(quiet, still, W, H);
    ASSERT_TRUE(quiet.page_arrival);
    EXPECT_TRUE(sealed == LetterScene::sealed_picture(*quiet.page_arrival->scene));
    EXPECT_TRUE(quiet.arrival_settled);
}

TEST_F(PageViewTest, AMarbledSheetArrivingLateReplacesTheCachedPictureWithoutATurn) {
    App app = novel();
    app.screen = Screen::Page{0};
    Painter painter(24.0f, false);
    painter.marble_job = [](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot>) {};
    frame(painter, app);
    EXPECT_TRUE(painter.marble_pending);
    EXPECT_TRUE(painter.paper_awaits_marble);
    const Frame plain = painter.paper_cache->picture;

    for (MarbleJob& job : painter.marble_jobs) {
        Frame sheet = *Frame::make(8, 8);
        sheet.fill({120, 40, 40, 255});
        job.slot->publish(std::move(sheet));
    }
    const Frame marbled = frame(painter, app);
    EXPECT_FALSE(painter.paper_awaits_marble);
    EXPECT_FALSE(painter.page_turn);
    const BookPlacement g = *painter.book_placement;
    const Frame& cached = painter.paper_cache->picture;
    EXPECT_NE(cached, plain);
    for (std::uint32_t y = 0; y < cached.height(); y += 3)
        for (std::uint32_t x = 0; x < cached.width(); x += 3)
            ASSERT_EQ(cached.pixel(x, y), marbled.pixel(static_cast<std::uint32_t>(g.x) + x,
                                                        static_cast<std::uint32_t>(g.y) + y));
}

TEST_F(PageViewTest, BehindTheLockOrOffThePageScreenTheViewIsDrawnInPixels) {
    App app = novel();
    app.view_hook = [](View& view) {
        view.rows.assign(view.rows.size(), ViewLine::of("The app is locked", RowKind::Block));
        view.status_items.clear();
        view.status_text = "Locked";
    };
    app.lock_state.stage = LockState::Stage::Locked;
    Painter painter = painter_for(app);
    const Frame locked = *draw_page_view(painter, app, W, H);
    EXPECT_FALSE(painter.book_placement);

    Painter other(24.0f, true);
    Frame expected = take_frame(other, W, H);
    draw_pixel_interface(other, app, expected);
    EXPECT_EQ(locked, expected);

    // From behind a field: the screen the App remembers, the App keeping its own.
    app.lock_state.stage = LockState::Stage::Open;
    app.screen = Screen::Help{};
    app.field_screen = std::make_unique<Screen>(Screen::Page{1});
    Painter behind = painter_for(app);
    const Frame page = *draw_page_view_behind(behind, app, W, H);
    EXPECT_EQ(app.screen, Screen(Screen::Help{}));
    EXPECT_TRUE(behind.book_placement);
    app.screen = Screen::Page{1};
    Painter direct = painter_for(app);
    EXPECT_EQ(page, *draw_page_view(direct, app, W, H));
}

TEST_F(PageViewTest, TinyWindowsNeverFail) {
    App app = novel();
    for (const auto& [w, h] : {std::pair{0u, 0u}, {1u, 1u}, {2u, 300u}, {300u, 2u}, {30u, 20u}}) {
        Painter painter = painter_for(app);
        app.screen = Screen::Page{1};
        frame(painter, app, w, h);
        app.screen = Screen::Page{3};
        frame(painter, app, w, h);
        app.page_key_at = test::fake_now - 1700ms;
        EXPECT_TRUE(draw_page_view(painter, app, w, h)) << w << "×" << h;
        app.screen = Screen::Writing{};
        EXPECT_TRUE(draw_page_view(painter, app, w, h)) << w << "×" << h;
    }
}

}  // namespace
}  // namespace qw
