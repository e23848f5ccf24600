/*
 * Tests draw_letter_posting, which shows a posted letter being sent off, one frame a call, until
 * it returns nothing. The first call takes app.pending_letter, keeps the scene in painter.arrival
 * and sets app.letter_handed_over; later calls draw that scene for the time passed on the test's
 * clock. When the showing ends, the scene and the flag are both cleared. Expected frames are drawn
 * from the painter's own scene, so they check the timing, while a separate test checks what the
 * scene holds.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/arrival.hpp"
#include "qw/page_view.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"
#include "ready_sheets.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t W = 800;
constexpr std::uint32_t H = 450;

class LetterPostingTest : public test::EditorTest {
  protected:
    // The window's App, with a letter just posted waiting to be sent off.
    static App window_with_posted_letter() {
        App app = test::make_app(test::novel_paragraphs(20), "demy");
        Document letter;
        letter.metadata["preset"] = "letter";
        letter.metadata["from"] = "Corran";
        letter.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
        app.pending_letter = std::move(letter);
        return app;
    }

    // Draws the scene the painter holds at time t into a fresh frame, so a showing must be under
    // way: painter.arrival has to be set.
    static Frame posting_at(const Painter& painter, float t) {
        Frame frame = *Frame::make(W, H);
        LetterScene::draw(*painter.arrival->scene, frame, true, {}, true, t);
        return frame;
    }
};

TEST_F(LetterPostingTest, TheLetterIsFoldedSealedAndCarriedOffOverItsTimeline) {
    App app = window_with_posted_letter();
    Painter painter = test::painter_with_ready_sheets(app, false);
    const std::optional<Frame> first = draw_letter_posting(painter, app, W, H);
    ASSERT_TRUE(first);
    ASSERT_TRUE(painter.arrival);
    EXPECT_FALSE(app.pending_letter);
    EXPECT_TRUE(app.letter_handed_over);
    EXPECT_TRUE(painter.is_animating());
    EXPECT_EQ(painter.arrival->width, W);
    // t is the time left of 2.75 seconds: 2.75 in the first frame, and 2.75 − 2 = 0.75 two seconds
    // on.
    EXPECT_TRUE(*first == posting_at(painter, 2.75f));
    // The open page first, as the page view showed it: not the plain background.
    EXPECT_NE(first->pixel(W / 2, H / 2), (Rgba{231, 224, 211, 255}));

    test::advance_clock(2s);
    const std::optional<Frame> later = draw_letter_posting(painter, app, W, H);
    ASSERT_TRUE(later);
    EXPECT_TRUE(*later == posting_at(painter, 0.75f));

    // 2 + 0.75 seconds use up the timeline exactly. At t = 0 no last frame is drawn, and the same
    // call clears the state.
    test::advance_clock(750ms);
    EXPECT_FALSE(draw_letter_posting(painter, app, W, H));
    EXPECT_FALSE(app.letter_handed_over);
    EXPECT_FALSE(painter.arrival);
    // The first call took the letter, so the showing does not start over.
    EXPECT_FALSE(draw_letter_posting(painter, app, W, H));
}

// The letter is pictured as the letters screen pictures it: with the room a letter leaves under
// its page, not a piece's print preview.
TEST_F(LetterPostingTest, TheLetterIsPicturedAsALetter) {
    App app = window_with_posted_letter();
    Painter painter = test::painter_with_ready_sheets(app, false);
    ASSERT_TRUE(draw_letter_posting(painter, app, W, H));
    // Refers into painter.arrival, so no call that ends the showing may come before its last use.
    const LetterScene& posted = *painter.arrival->scene;

    // Builds the scene straight from the page view, with is_letter as the only difference between
    // the two. The scene is returned by value because the App and painter behind it end with the
    // lambda.
    auto scene_of = [](bool is_letter) {
        App window = window_with_posted_letter();
        std::optional<std::pair<App, std::string>> letter = window.open_pending_letter();
        letter->first.is_letter = is_letter;
        Painter other = test::painter_with_ready_sheets(letter->first, false);
        return *page_view_arrival_scene(other, letter->first, W, H, letter->second);
    };
    const LetterScene as_letter = scene_of(true);
    const LetterScene as_piece = scene_of(false);
    // If both scenes had the same page_y, the match with as_letter below could not tell a letter
    // from a piece.
    ASSERT_NE(as_letter.page_y, as_piece.page_y);
    EXPECT_EQ(posted.page_x, as_letter.page_x);
    EXPECT_EQ(posted.page_y, as_letter.page_y);
    EXPECT_TRUE(posted.page == as_letter.page);
}

TEST_F(LetterPostingTest, TheShowingEndsForGoodOnAResizeOrAKey) {
    {
        App app = window_with_posted_letter();
        Painter painter = test::painter_with_ready_sheets(app, false);
        ASSERT_TRUE(draw_letter_posting(painter, app, W, H));
        EXPECT_FALSE(draw_letter_posting(painter, app, W + 10, H));
        EXPECT_FALSE(app.letter_handed_over);
        EXPECT_FALSE(painter.arrival);
        // Going back to the first size does not bring the showing back.
        EXPECT_FALSE(draw_letter_posting(painter, app, W, H));
    }
    {
        App app = window_with_posted_letter();
        Painter painter = test::painter_with_ready_sheets(app, false);
        ASSERT_TRUE(draw_letter_posting(painter, app, W, H));
        app.letter_handed_over = false;  // what the next key does
        // Clearing the flag leaves the scene in place; it is this next draw that sees the flag and
        // drops it.
        EXPECT_FALSE(draw_letter_posting(painter, app, W, H));
        EXPECT_FALSE(painter.arrival);
        EXPECT_FALSE(painter.is_animating());
    }
}

TEST_F(LetterPostingTest, NothingIsTakenOrShownWithoutAnimationsOrRoom) {
    App quiet = window_with_posted_letter();
    Painter still = test::painter_with_ready_sheets(quiet, true);
    EXPECT_FALSE(draw_letter_posting(still, quiet, W, H));
    // With animations off the letter is left pending, not taken and thrown away.
    EXPECT_TRUE(quiet.pending_letter);
    EXPECT_FALSE(quiet.letter_handed_over);

    // A window too small for a page that can be folded.
    App cramped = window_with_posted_letter();
    Painter painter = test::painter_with_ready_sheets(cramped, false);
    EXPECT_FALSE(draw_letter_posting(painter, cramped, 4, 2));
    // Here the letter is taken although nothing can be shown, so a larger window later has no
    // posting to start.
    EXPECT_FALSE(cramped.pending_letter);
    EXPECT_FALSE(cramped.letter_handed_over);
    EXPECT_FALSE(painter.arrival);
}

}  // namespace
}  // namespace qw
