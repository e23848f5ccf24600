#include "qw/letters_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/arrival.hpp"
#include "qw/hint_line.hpp"
#include "qw/letter_sheets.hpp"
#include "qw/letters/letters.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t a4_width = 595276;
constexpr std::int64_t a4_height = 841890;
constexpr std::int64_t a5_width = 419528;
constexpr std::int64_t a5_height = 595276;

// A small window keeps the sheets cheap to draw.
constexpr std::uint32_t W = 480;
constexpr std::uint32_t H = 360;

Document letter_doc(std::string_view text, std::size_t extra_paragraphs = 0,
                    std::string_view preset = "letter") {
    Document doc;
    doc.metadata["preset"] = std::string(preset);
    doc.paragraphs.push_back(test::body(text));
    for (Paragraph& p : test::novel_paragraphs(extra_paragraphs)) doc.paragraphs.push_back(p);
    return doc;
}

Painter quiet_painter(bool no_animation) {
    Painter painter(24.0f, no_animation);
    painter.marble_job = [](std::uint64_t, std::uint32_t, std::shared_ptr<MarbleSlot> slot) {
        slot->fail();
    };
    return painter;
}

TEST(LetterSheetDpi, TheLargestPageFitsTheAreaAboveTheLinesAndNeverLargerThanLife) {
    struct Case {
        std::optional<float> pixels_per_mm;
        std::vector<std::pair<std::int64_t, std::int64_t>> pages;
        float dpi;
    };
    // 1200 × 900, label 14.88: hint 12.648, band 30.355, area 1134.53 × 804.17, so 0.9552 px/pt.
    const Case cases[] = {
        {std::nullopt, {{a4_width, a4_height}}, 68.77f},
        {3.0f, {{a4_width, a4_height}}, 68.77f},  // the limit, 1.0583 px/pt, does not bite
        {1.0f, {{a4_width, a4_height}}, 25.4f},   // it bites: life size
        {std::nullopt, {{a5_width, a5_height}, {a4_width, a4_height}}, 68.77f},
        {std::nullopt, {{a5_width, a5_height}}, 97.26f},
    };
    Painter painter = quiet_painter(true);
    painter.label_size = 14.88f;
    painter.scale = 1;
    EXPECT_NEAR(hint_unit(painter), 12.648f, 1e-4f);
    for (const Case& c : cases) {
        painter.pixels_per_mm = c.pixels_per_mm;
        EXPECT_NEAR(letter_sheet_dpi(painter, 1200, 900, c.pages), c.dpi, 0.01f)
            << c.pages.size() << " pages, " << c.pixels_per_mm.value_or(0) << " px/mm";
    }
}

TEST(LettersPathCounts, UnseenAndArrivingLettersLieAsOneSheetAndTheArrivingPageDoesNotCount) {
    struct Case {
        std::uint64_t seen_after;
        bool arriving;
        std::vector<std::uint64_t> counts;
        std::uint64_t target;  // on the open letter's second page
    };
    const std::vector<std::uint64_t> stored{2, 3, 4, 5};
    const Case cases[] = {
        {0, false, {2, 3, 1, 1}, 3},
        {0, true, {2, 1, 1, 1}, 2},
        {1, false, {2, 3, 4, 1}, 3},
        {2, false, {2, 3, 4, 5}, 3},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint64_t> counts =
            letters_path_counts(stored, 1, c.seen_after, c.arriving);
        EXPECT_EQ(counts, c.counts) << c.seen_after << " " << c.arriving;
        EXPECT_EQ(deck_target(counts, 1, 1, c.arriving), c.target);
    }
    // A three-page letter after two letters of one page, on its second page.
    EXPECT_EQ(deck_target({1, 1, 3}, 2, 1, false), 3u);
}

TEST(LetterNudge, AShakeThatDiesOutAndAShiftThatFillsWithTheCorner) {
    Painter painter = quiet_painter(true);
    EXPECT_EQ(letter_nudge(painter), 0);
    painter.letter_fade_at = std::chrono::steady_clock::now() + 1h;  // still to come
    EXPECT_EQ(letter_nudge(painter), 0);

    std::optional<Frame> frame = Frame::make(5, 2, {9, 9, 9, 255});
    for (std::uint32_t x = 0; x < 5; ++x)
        frame->set_pixel(x, 1, {static_cast<std::uint8_t>(x), 0, 0, 255});
    shift_frame_left(*frame, 2);
    EXPECT_EQ(frame->pixel(0, 1), (Rgba{2, 0, 0, 255}));
    EXPECT_EQ(frame->pixel(2, 1), (Rgba{4, 0, 0, 255}));
    EXPECT_EQ(frame->pixel(3, 1), (Rgba{9, 9, 9, 255}));
    shift_frame_left(*frame, 99);
    EXPECT_EQ(frame->pixel(0, 1), (Rgba{9, 9, 9, 255}));
}

TEST(LetterEntriesTest, TheBrowsedListOrTheBatchWithItsStampMarkedForEachPath) {
    App app = test::make_app({test::body("Writing")});
    Painter moving = quiet_painter(false);
    Painter still = quiet_painter(true);
    EXPECT_FALSE(letters_arrive(moving, app));  // no letter open

    app.letter_app = std::make_unique<App>(App::from_doc(letter_doc("Dear Ann, open.")));
    app.letters_serial = 5;
    EXPECT_FALSE(letters_arrive(moving, app));  // a lone letter
    app.letters_read = {{"r", letter_doc("Dear Ann, read.")}};
    app.letters_waiting = {{"w1", letter_doc("Dear Ann, one.")}, {"w2", letter_doc("Two.")}};
    EXPECT_TRUE(letters_arrive(moving, app));
    EXPECT_FALSE(letters_arrive(still, app));
    const LetterEntries on_letters = letter_entries(app, true);
    const LetterEntries on_stack = letter_entries(app, false);
    EXPECT_EQ(on_letters.count, 4u);
    EXPECT_EQ(on_letters.current, 1u);
    EXPECT_EQ(on_letters.stamp, 5u | (std::uint64_t{1} << 63));
    EXPECT_EQ(on_stack.stamp, 5u | (std::uint64_t{1} << 62));

    app.stack = {letter_doc("A."), letter_doc("B."), letter_doc("C.")};
    app.read_again_index = 2;
    app.read_again_serial = 77;
    EXPECT_FALSE(letters_arrive(moving, app));
    const LetterEntries browsed = letter_entries(app, false);
    EXPECT_EQ(browsed.count, 3u);
    EXPECT_EQ(browsed.current, 2u);
    EXPECT_EQ(browsed.stamp, 77u);
}

class LettersScreenTest : public test::EditorTest {
  protected:
    // The Your letters list: two letters of one page, then one of three, which is open.
    void browse_three(std::size_t page = 0) {
        app.stack = {letter_doc("Dear Ann, the first."), letter_doc("Dear Ann, the second."),
                     letter_doc("Dear Ann, the long one.", 40)};
        app.read_again_index = 2;
        app.read_again_serial = 41;
        open_browsed(page);
    }

    void open_browsed(std::size_t page) {
        app.letter_app = std::make_unique<App>(App::from_doc(app.stack[app.read_again_index]));
        app.letter_app->seal_state = SealState::opened();
        app.letter_app->arrival_phase = 2;
        app.letter_app->screen = Screen::Page{page};
    }

    Frame draw(std::uint32_t w = W, std::uint32_t h = H) {
        std::optional<Frame> frame = draw_letter_view(painter, app, w, h);
        EXPECT_TRUE(frame);
        EXPECT_EQ(frame->width(), w);
        return std::move(*frame);
    }

    LetterStack& stack() { return *painter.letter_stack; }

    App app = test::make_app({test::body("Some writing")});
    Painter painter = quiet_painter(false);
};

TEST_F(LettersScreenTest, WithoutAnOpenLetterThePaperIsPlain) {
    painter.letter_sheet_flag = true;
    const Frame frame = draw();
    EXPECT_FALSE(painter.letter_sheet_flag);
    const Rgb paper = painter.theme.paper;
    for (std::uint32_t y = 0; y < H; y += 7)
        for (std::uint32_t x = 0; x < W; x += 7)
            ASSERT_EQ(frame.pixel(x, y), (Rgba{paper.r, paper.g, paper.b, 255}));
}

TEST_F(LettersScreenTest, TheBrowsedDeckRestsOnTheOpenPageAndItsSizeIsWorkedOutOnce) {
    browse_three(1);
    ASSERT_GE(app.letter_app->page_count(), 3u);
    const Frame frame = draw();
    ASSERT_TRUE(painter.letter_stack);
    ASSERT_TRUE(painter.letter_layout);
    EXPECT_TRUE(app.letter_app->is_letter);
    const std::uint64_t pages = app.letter_app->page_count();
    EXPECT_EQ(stack().page_counts, (std::vector<std::uint64_t>{1, 1, pages}));
    EXPECT_EQ(stack().identity.stamp, 41u);
    EXPECT_EQ(stack().glide.to, 3.0f);
    EXPECT_EQ(stack().glide.start, never_seconds);  // a new deck rests at once
    EXPECT_TRUE(stack().pictures.contains(SheetKey{2, 1}));
    // The sheets lie on the deck's own background, the corner of the first sheet drawn.
    const Rgb bg = stack().background;
    EXPECT_EQ(frame.pixel(0, 0), (Rgba{bg.r, bg.g, bg.b, 255}));

    // The same key: nothing is measured again, though the list's first letter is now an A5 of
    // many pages.
    const float dpi = painter.letter_layout->sheet_dpi;
    app.stack[0] = letter_doc("Dear Ann, small.", 60, "loveletter");
    test::advance_clock(100ms);
    draw();
    EXPECT_EQ(painter.letter_layout->sheet_dpi, dpi);
    EXPECT_EQ(stack().page_counts[0], 1u);
    // A new window size measures again and builds a new deck, resting on its target.
    test::advance_clock(100ms);
    draw(W + 40, H + 30);
    EXPECT_EQ(stack().identity.width, W + 40);
    EXPECT_GT(stack().page_counts[0], 1u);
    EXPECT_EQ(stack().glide.start, never_seconds);
    EXPECT_EQ(stack().glide.to, static_cast<float>(stack().page_counts[0] + 1 + 1));
    EXPECT_TRUE(stack().pictures.contains(SheetKey{2, 1}));
}

TEST_F(LettersScreenTest, TurningAPageScrollsOverAQuarterSecondAndTurningBackKeepsTheSpeed) {
    browse_three(0);
    draw();
    EXPECT_EQ(stack().glide.to, 2.0f);
    const float t0 = stack_seconds(stack());
    app.letter_app->screen = Screen::Page{1};
    draw();
    EXPECT_EQ(stack().glide.to, 3.0f);
    EXPECT_NEAR(stack().glide.start, t0, 1e-4f);
    EXPECT_NEAR(stack().glide.at(t0 + 0.275f).value, 2.5f, 1e-3f);
    EXPECT_EQ(stack().glide.at(t0 + 0.55f).value, 3.0f);

    test::advance_clock(200ms);
    const float t1 = stack_seconds(stack());
    const Glide::Sample before = stack().glide.at(t1);
    EXPECT_GT(before.velocity, 0);
    app.letter_app->screen = Screen::Page{0};
    draw();
    EXPECT_EQ(stack().glide.to, 2.0f);
    EXPECT_NEAR(stack().glide.from, before.value, 1e-5f);
    EXPECT_NEAR(stack().glide.velocity, before.velocity, 1e-4f);
    EXPECT_NEAR(stack().glide.start, t1, 1e-4f);
}

TEST_F(LettersScreenTest, TheSheetsComeOneAFrameThenOneAheadAndThenTheFramesStop) {
    // Five letters of one page: the deck shows four of them; the fifth is drawn ahead. Each frame
    // makes one picture at most, the top sheet's first, and asks for the next frame meanwhile.
    for (int i = 0; i < 5; ++i) app.stack.push_back(letter_doc("Dear Ann, a short one."));
    app.read_again_index = 0;
    app.read_again_serial = 9;
    open_browsed(0);
    draw();
    EXPECT_EQ(stack().pictures.size(), 1u);
    EXPECT_TRUE(stack().pictures.contains(SheetKey{0, 0}));
    std::size_t frames = 1;
    while (!stack().pictures.contains(SheetKey{4, 0}) && frames < 20) {
        const std::size_t before = stack().pictures.size();
        EXPECT_TRUE(painter.is_animating()) << frames;
        test::advance_clock(120ms);
        draw();
        ++frames;
        EXPECT_LE(stack().pictures.size(), before + 1) << frames;
    }
    EXPECT_EQ(frames, 5u);  // the three under it, then the one ahead
    for (std::uint64_t g = 0; g < 5; ++g) EXPECT_TRUE(stack().pictures.contains(SheetKey{g, 0}));
    const float last = stack_seconds(stack());
    EXPECT_NEAR(stack().busy_until, last + 0.1f, 1e-4f);
    // Past the wake with no frame drawn since (a busy machine shows frames late): the frame the
    // wake waits for is still asked for.
    test::advance_clock(150ms);
    painter.letter_effect_at.reset();  // the lines' fade-in aside, only the deck asks
    painter.hint_shown_at.reset();
    EXPECT_TRUE(painter.is_animating());
    draw();
    // Nothing was left to draw: no more frames for it.
    EXPECT_LT(stack().busy_until, stack_seconds(stack()));
    test::advance_clock(1s);
    draw();
    EXPECT_FALSE(painter.is_animating());
}

// However far a long letter is turned, the deck keeps the pictures of the sheets in view and of
// those next to them, not of every page it has shown.
TEST_F(LettersScreenTest, ALongLettersDeckKeepsOnlyThePicturesNearTheTop) {
    app.stack = {letter_doc("Dear Ann, the long one.", 400)};
    app.read_again_index = 0;
    app.read_again_serial = 12;
    open_browsed(0);
    const std::size_t pages = app.letter_app->page_count();
    ASSERT_GE(pages, 12u);
    for (std::size_t page = 0; page < 12; ++page) {
        app.letter_app->screen = Screen::Page{page};
        for (int i = 0; i < 8; ++i) {
            test::advance_clock(120ms);
            draw();
        }
        EXPECT_LE(stack().pictures.size(), 7u) << page;
        EXPECT_TRUE(stack().pictures.contains(SheetKey{0, page})) << page;
    }
    EXPECT_FALSE(stack().pictures.contains(SheetKey{0, 0}));
}

TEST_F(LettersScreenTest, WithoutAnimationThePageViewShowsTheLetterAndARefusedTurnShiftsIt) {
    Painter still = quiet_painter(true);
    still.label_size = 14.88f;
    browse_three(0);
    const std::uint32_t w = 640;
    const std::uint32_t h = 480;
    const Frame plain = *draw_letter_view(still, app, w, h);
    EXPECT_FALSE(still.letter_stack);
    App letter = App::from_doc(app.stack[2]);
    letter.is_letter = true;
    Painter page_painter = quiet_painter(true);
    page_painter.label_size = 14.88f;
    page_painter.letter_layout = still.letter_layout;
    const Frame page = *draw_page_view(page_painter, letter, w, h);
    EXPECT_EQ(plain.pixel(w / 2, h / 3), page.pixel(w / 2, h / 3));

    // A refused turn 0.1416 s ago: u = 0.354, n = 0.579, so k = round(0.579 × 14.88 × 1.6) = 14.
    app.last_page_at = test::fake_now - 141600us;
    const Frame shifted = *draw_letter_view(still, app, w, h);
    EXPECT_FALSE(still.letter_stack);
    const Rgba corner = plain.pixel(0, 0);
    const auto above_lines = static_cast<std::uint32_t>(h - 2.4f * hint_unit(still)) - 1;
    for (std::uint32_t y = 0; y < above_lines; y += 3) {
        for (std::uint32_t x = 0; x + 14 < w; x += 5)
            ASSERT_EQ(shifted.pixel(x, y), plain.pixel(x + 14, y)) << x << "," << y;
        for (std::uint32_t x = w - 14; x < w; ++x) ASSERT_EQ(shifted.pixel(x, y), corner);
    }
}

TEST_F(LettersScreenTest, ARefusedTurnNudgesALoneSheetSidewaysAndLeavesTheAnchor) {
    app.letter_app = std::make_unique<App>(App::from_doc(letter_doc("Dear Ann, alone.")));
    app.letter_app->seal_state = SealState::opened();
    app.letter_app->arrival_phase = 2;
    const Frame still = draw();
    const float anchor = stack().anchor_x;
    // The sheet's left edge along the middle row.
    const auto left_edge = [&](const Frame& frame) {
        const Rgba bg = frame.pixel(0, 0);
        std::uint32_t x = 0;
        while (x < W && frame.pixel(x, H / 2) == bg) ++x;
        return static_cast<float>(x);
    };
    app.last_page_at = test::fake_now - 141600us;  // n = 0.579
    const Frame nudged = draw();
    EXPECT_EQ(stack().anchor_x, anchor);
    const float shift = 1.6f * painter.label_size * 0.579f;
    EXPECT_NEAR(left_edge(nudged), left_edge(still) - shift, 1.5f);
    EXPECT_TRUE(painter.is_animating());
}

// A batch of four makers' letters, opened as the program opens them.
class LetterArrivalTest : public LettersScreenTest {
  protected:
    void SetUp() override {
        LettersScreenTest::SetUp();
        std::vector<Letter> batch;
        for (const char* id : {"a", "b", "c", "d"})
            batch.push_back({id, letter_doc(std::string("Dear Ann,\n\nLetter ") + id + ".")});
        app.open_letters(std::move(batch));
        ASSERT_TRUE(app.letter_app);
        ASSERT_EQ(app.letters_waiting.size(), 3u);
    }

    // The arrival as the scene draws it at t, over the under-letters of `others`.
    Frame scene_at(float t, std::size_t others) {
        const Rgb paper = painter.theme.paper;
        Frame frame = *Frame::make(W, H, {paper.r, paper.g, paper.b, 255});
        std::vector<PileOffset> pile;
        for (const auto& row : group_offsets(others)) pile.push_back({row[0], row[1], row[2]});
        LetterScene::draw(*painter.page_arrival->scene, frame, false, pile, true, t);
        return frame;
    }
};

TEST_F(LetterArrivalTest, TheFirstLetterArrivesOverTheWholeWindowRestsSealedAndOpensWhereItRested) {
    // An arrival of another batch, put away before it ended, is not carried on.
    Painter earlier = quiet_painter(false);
    ASSERT_TRUE(draw_letter_view(earlier, app, W, H));
    painter.page_arrival = earlier.page_arrival;
    app.letter_app->arrival_phase = 0;
    test::advance_clock(20s);
    draw();
    EXPECT_FALSE(painter.arrival_settled);
    ASSERT_TRUE(painter.page_arrival);
    EXPECT_EQ(painter.page_arrival->started_at, test::fake_now);
    EXPECT_EQ(app.letter_app->arrival_phase, 1);
    ASSERT_TRUE(painter.page_arrival);
    EXPECT_FALSE(painter.letter_arrival);
    EXPECT_TRUE(painter.is_animating());

    test::advance_clock(1200ms);
    const Frame resting = draw();
    EXPECT_TRUE(painter.arrival_settled);
    EXPECT_TRUE(painter.letter_effect_at);  // its lines begin to fade in
    // The lines are still invisible in their first frame: the frame is the scene at 1 s, over
    // three under-letters.
    EXPECT_TRUE(resting == scene_at(1.0f, 3));
    EXPECT_FALSE(resting == scene_at(1.0f, 0));

    test::advance_clock(10s);
    app.letter_app->seal_state = SealState::broken(test::fake_now);
    test::advance_clock(500ms);
    EXPECT_TRUE(draw() == scene_at(1.5f, 3));
    EXPECT_FALSE(painter.arrival_settled);

    test::advance_clock(1300ms);
    const Frame deck = draw();
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    EXPECT_FALSE(painter.page_arrival);
    ASSERT_TRUE(painter.letter_stack);
    EXPECT_TRUE(stack().pictures.contains(SheetKey{0, 0}));
    EXPECT_TRUE(stack().pictures.contains(ARRIVAL_SHEET));
    const Rgb bg = stack().background;
    EXPECT_EQ(deck.pixel(0, 0), (Rgba{bg.r, bg.g, bg.b, 255}));
}

TEST_F(LetterArrivalTest, TheNextLetterArrivesOnTheDeckWithTheSceneAnIdleFrameMade) {
    draw();
    app.letter_app->seal_state = SealState::broken(test::fake_now);
    test::advance_clock(3s);
    draw();  // the arrival is over: the deck shows
    ASSERT_EQ(app.letter_app->arrival_phase, 2);
    test::advance_clock(1s);
    draw();  // idle: the next letter's scene is made
    ASSERT_TRUE(painter.letter_arrival_done);
    EXPECT_EQ(painter.letter_arrival_done->entry, 1u);
    const LetterScene* prepared = painter.letter_arrival_done->scene.get();
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(prepared->seal_already_broken);
    // Made once: later idle frames find nothing to do and the frames stop.
    test::advance_clock(2s);
    draw();
    EXPECT_EQ(painter.letter_arrival_done->scene.get(), prepared);
    EXPECT_FALSE(painter.is_animating());

    app.turn_letter_page(true);
    ASSERT_TRUE(app.letter_app->seal_state.is(SealState::Kind::Sealed));
    const float now = stack_seconds(stack());
    draw();
    ASSERT_TRUE(painter.letter_arrival);
    EXPECT_EQ(painter.letter_arrival->scene.get(), prepared);  // no scene built on opening
    EXPECT_FALSE(painter.letter_arrival_done);
    EXPECT_EQ(stack().glide.to, 1.0f);
    EXPECT_NEAR(painter.letter_arrival->started_at, now + 0.55f, 1e-3f);
    EXPECT_FALSE(painter.arrival_settled);
    // Once the deck has come round, the sealed letter waits on it.
    test::advance_clock(600ms);
    draw();
    EXPECT_TRUE(painter.arrival_settled);
    EXPECT_EQ(app.letter_app->arrival_phase, 1);
    test::advance_clock(5s);
    draw();
    EXPECT_EQ(app.letter_app->arrival_phase, 1);

    // Broken, it plays on from its second second and lies in the deck 1.75 s later.
    app.letter_app->seal_state = SealState::broken(test::fake_now);
    test::advance_clock(1s);
    draw();
    EXPECT_TRUE(painter.letter_arrival);
    EXPECT_FALSE(painter.letter_effect_at);  // no lines while it plays
    test::advance_clock(800ms);
    draw();
    EXPECT_FALSE(painter.letter_arrival);
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
}

TEST_F(LetterArrivalTest, ANewDeckDuringALaterLettersArrivalLaysItDownUnlessItWaitsSealed) {
    draw();
    app.letter_app->seal_state = SealState::broken(test::fake_now);
    test::advance_clock(3s);
    draw();
    struct Case {
        bool sealed;
        std::uint8_t phase;
        std::uint32_t width;  // each a new size, so each builds a new deck
    };
    for (const Case c : {Case{true, 1, W + 10}, Case{false, 2, W + 20}}) {
        app.turn_letter_page(true);
        if (!c.sealed) app.letter_app->seal_state = SealState::broken(test::fake_now);
        draw(c.width - 10, H);
        ASSERT_EQ(app.letter_app->arrival_phase, 1);
        test::advance_clock(700ms);
        draw(c.width, H);
        EXPECT_EQ(app.letter_app->arrival_phase, c.phase) << c.sealed;
        EXPECT_EQ(painter.letter_arrival.has_value(), c.sealed);
        // Done with this letter.
        app.letter_app->seal_state = SealState::broken(test::fake_now);
        test::advance_clock(3s);
        draw(c.width, H);
        ASSERT_EQ(app.letter_app->arrival_phase, 2);
    }
}

TEST_F(LettersScreenTest, AnAnsweredLetterFliesInFromBesideTheWritingOverThePreviousPicture) {
    app.letter_app = std::make_unique<App>(App::from_doc(letter_doc("Dear Ann, answered.")));
    app.letter_app->arrival_phase = 0;
    app.answered_letter_open = true;
    // The page beside the writing and the last picture shown.
    const Rgb margin{10, 20, 30};
    painter.beside_rect = BesideRect{300, 40, 120, 160, 360, 120, margin};
    const Frame flat = *Frame::make(100, 140, {200, 200, 200, 255});
    painter.beside_page = BesidePage{
        "post:1", 1,   0, 96, painter.theme.paper, painter.theme.ink, painter.theme.shade,
        flat,     flat};
    painter.keep_frame(*Frame::make(W, H, {90, 90, 90, 255}));

    draw();
    ASSERT_TRUE(painter.transition);
    const ScreenTransition& flight = *painter.transition;
    EXPECT_TRUE(flight.opening);
    ASSERT_TRUE(flight.beside_place);
    EXPECT_EQ(flight.beside_place->angle, -6.0f);
    ASSERT_TRUE(flight.backdrop);
    EXPECT_EQ(flight.backdrop->pixel(360, 120), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(flight.backdrop->pixel(5, 5), (Rgba{90, 90, 90, 255}));
    EXPECT_EQ(app.letter_app->arrival_phase, 1);
    EXPECT_FALSE(painter.letter_stack);  // the flight's frames come first

    // A frame painted mid-flight that comes late, on a busy machine, still asks for the frame
    // that ends the flight, however long after the flight's time that is.
    test::advance_clock(400ms);
    draw();
    ASSERT_TRUE(painter.transition);
    test::advance_clock(300ms);
    EXPECT_TRUE(painter.is_animating());
    draw();
    EXPECT_EQ(app.letter_app->arrival_phase, 2);
    EXPECT_FALSE(painter.transition);
    EXPECT_TRUE(painter.letter_stack);
}

}  // namespace
}  // namespace qw
