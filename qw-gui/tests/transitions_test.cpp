/*
 * Checks the animation shown when a letter closes. With a place beside the writing, the page flies
 * there; without one it drifts and fades. The first tests give paint_transition solid-colour
 * frames and measure the scale, centre and angle of the page it draws. The fixture tests follow a
 * transition through the painter under a fake clock: a writing frame is drawn first,
 * start_transition turns the app's closing flags into painter.transition and paints the first
 * image, and draw_transition then supplies flight frames until time, a key or a resize ends them.
 * Drifts instead go through start_transition with every new writing frame.
 */
#include "qw/transitions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "answered_fixture.hpp"
#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/screen_painters.hpp"
#include "qw/tui_state.hpp"
#include "qw/view/view.hpp"
#include "qw/writing_frame.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

// An opaque frame of one colour. Tests also use it to pre-fill a target, so that a pixel the
// painter leaves alone keeps a known value.
Frame solid(std::uint32_t w, std::uint32_t h, Rgb colour) {
    std::optional<Frame> f = Frame::make(w, h, {colour.r, colour.g, colour.b, 255});
    EXPECT_TRUE(f);
    return std::move(*f);
}

// A patch of one colour over a ground of another, measured from how much of the colour each
// pixel holds: its area, its centroid, and the angle of its short side (for a patch taller than
// it is wide), in degrees, positive clockwise on screen.
struct Patch {
    double area = 0;
    double x = 0;
    double y = 0;
    double angle = 0;
};

// Works on the single channel where colour and ground differ most, which keeps rounding error
// small. For the page on the ground the differences are -48, -201 and -187, so green is used with
// a span of -201; an edge pixel with green 141 then counts as (141 - 241) / -201, about 0.5 of a
// pixel. Colour and ground must differ in some channel, or the span is zero.
Patch measure(const Frame& frame, Rgb colour, Rgb ground) {
    auto channel = [](Rgb c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; };
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(channel(colour, i) - channel(ground, i)) >
            std::abs(channel(colour, best) - channel(ground, best)))
            best = i;
    const double span = channel(colour, best) - channel(ground, best);
    double m = 0, mx = 0, my = 0, mxx = 0, myy = 0, mxy = 0;
    for (std::uint32_t y = 0; y < frame.height(); ++y)
        for (std::uint32_t x = 0; x < frame.width(); ++x) {
            const Rgba p = frame.pixel(x, y);
            const Rgb rgb{p.r, p.g, p.b};
            const double share =
                std::clamp((channel(rgb, best) - channel(ground, best)) / span, 0.0, 1.0);
            // Ground pixels add nothing to the sums. The clamp above also keeps colours beyond
            // either end from counting as less than none or more than one whole pixel.
            if (share == 0) continue;
            // Moments are taken at pixel centres: a patch covering columns 590 to 689 gets the
            // centroid 640, where whole indices would give 639.5.
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            m += share;
            mx += share * cx;
            my += share * cy;
            mxx += share * cx * cx;
            myy += share * cy * cy;
            mxy += share * cx * cy;
        }
    Patch patch;
    // With nothing of the colour found, the zeroed patch is returned before the divisions by m;
    // its area of 0 then fails the callers' scale checks.
    if (m == 0) return patch;
    patch.area = m;
    patch.x = mx / m;
    patch.y = my / m;
    // Second moments about the centroid: the variance across, the variance down, and the
    // covariance.
    const double ixx = mxx / m - patch.x * patch.x;
    const double iyy = myy / m - patch.y * patch.y;
    const double ixy = mxy / m - patch.x * patch.y;
    // The principal axis from the moments. For an upright patch taller than wide, iyy exceeds ixx
    // and ixy is 0, so atan2 gets a zero and a positive number and the angle is 0. Both arguments
    // are negated to measure from the short side; without that an upright page would read as 90
    // degrees. A clockwise turn on screen, where y points down, makes ixy negative and the angle
    // positive.
    patch.angle = 0.5 * std::atan2(-2 * ixy, -(ixx - iyy)) * 180 / std::numbers::pi;
    return patch;
}

const Rgb page_colour{200, 40, 40};
const Rgb beside_colour{40, 40, 200};
const Rgb ground{248, 241, 227};
const Rgb backdrop_colour{10, 20, 30};

// A one-page deck resting at (640, 400) in a 1280 × 800 window, its page beside the writing at
// (200, 300) a quarter of its size.
ScreenTransition made_transition(bool beside) {
    // The page is one solid picture whose offsets are 0, so its middle falls on the anchor: 100 ×
    // 140 around (640, 400) covers columns 590 to 689 and rows 330 to 469.
    LetterStack snapshot(StackIdentity{1280, 800, ground, ground, 0}, 0);
    snapshot.anchor_x = 640;
    snapshot.anchor_y = 400;
    snapshot.background = ground;
    snapshot.pictures.emplace(
        SheetKey{0, 0},
        SheetTexture{std::make_shared<const Frame>(solid(100, 140, page_colour)), 0, 0, 100, 140});
    std::optional<BesidePlace> place;
    // The second picture has its own colour, so a test can tell which of the two was drawn.
    // Leaving the place empty is what makes the transition a drift instead of a flight.
    if (beside) {
        snapshot.pictures.emplace(
            SheetKey{1, 0},
            SheetTexture{std::make_shared<const Frame>(solid(25, 35, beside_colour)), 0, 0, 25,
                         35});
        place = BesidePlace{0, 200, 300, -6, 0.25f, 1, 0.25f};
    }
    return ScreenTransition{std::move(snapshot), place, std::nullopt, {}, 1280, 800, false};
}

TEST(PaintTransitionTest, AClosingFlightRunsFromTheMiddleToThePlaceBesideTheWriting) {
    const ScreenTransition t = made_transition(true);
    const Frame backdrop = solid(1280, 800, backdrop_colour);
    struct Case {
        float progress;
        bool beside_picture;
        double scale, x, y, angle;
        Rgb far;  // far from the page
    };
    // The expected values fit an ease of 1 - (1 - p)³. At 0.1 that is 0.271, so x = 640 - 440 ×
    // 0.271 = 520.76 and the angle is -6 × 0.271 = -1.626. The straight line would put y at 372.9;
    // 360.87 is about 12 higher, as the path bows upwards. Scale is relative to the picture drawn,
    // so 1.2029 at 0.5 is about 0.3 of the full page.
    for (const Case c : {Case{0, false, 1, 640, 400, 0, ground},
                         Case{0.1f, false, 0.7023, 520.76, 360.87, -1.626, ground},
                         // Weight 216 of the writing screen: (248 × 40 + 10 × 216) ÷ 256…
                         Case{0.5f, true, 1.2029, 255, 306.38, -5.25, {47, 54, 60}},
                         Case{1, true, 1, 200, 300, -6, backdrop_colour}}) {
        // A colour used nowhere else in the test, so an unpainted corner can't pass for ground or
        // backdrop.
        Frame frame = solid(1280, 800, {1, 2, 3});
        paint_transition(t, frame, &backdrop, c.progress);
        const Rgb far{frame.pixel(1270, 790).r, frame.pixel(1270, 790).g, frame.pixel(1270, 790).b};
        EXPECT_EQ(far, c.far) << c.progress;
        const Rgb colour = c.beside_picture ? beside_colour : page_colour;
        // The far colour serves as the ground because the writing screen shows through around the
        // page during the flight. The page itself keeps its full colour here, unlike in a drift.
        const Patch patch = measure(frame, colour, c.far);
        const double side = c.beside_picture ? 25 : 100;
        const double high = c.beside_picture ? 35 : 140;
        // Area grows with the square of the scale, so the root of the area ratio gives the linear
        // scale whatever the angle.
        EXPECT_NEAR(std::sqrt(patch.area / (side * high)), c.scale, 0.003) << c.progress;
        EXPECT_NEAR(patch.x, c.x, 0.5) << c.progress;
        EXPECT_NEAR(patch.y, c.y, 0.5) << c.progress;
        EXPECT_NEAR(patch.angle, c.angle, 0.15) << c.progress;
    }

    // At rest in the middle: the page exactly, on the plain background.
    Frame rest = solid(1280, 800, {1, 2, 3});
    paint_transition(t, rest, &backdrop, 0);
    for (const auto& [x, y, inside] :
         {std::tuple{590u, 330u, true}, std::tuple{689u, 469u, true}, std::tuple{589u, 400u, false},
          std::tuple{640u, 470u, false}})
        EXPECT_EQ(rest.pixel(x, y), (inside ? Rgba{200, 40, 40, 255} : Rgba{248, 241, 227, 255}))
            << x << "," << y;
}

TEST(PaintTransitionTest, ABackdropOfAnotherSizeOrANaNProgressShowsOnlyTheBackground) {
    const ScreenTransition t = made_transition(true);
    // One row short of the window, so the backdrop can't be used: even at progress 1, where a
    // fitting one would fill the corner, the ground is expected.
    const Frame small = solid(1280, 799, backdrop_colour);
    Frame frame = solid(1280, 800, {});
    paint_transition(t, frame, &small, 1);
    EXPECT_EQ(frame.pixel(1270, 790), (Rgba{248, 241, 227, 255}));
    // NaN counts as the start: the page at rest.
    const Frame backdrop = solid(1280, 800, backdrop_colour);
    // The frame still holds the image from the first half of the test. Equality with a freshly
    // filled one therefore also shows that painting covers what was there before.
    paint_transition(t, frame, &backdrop, std::numeric_limits<float>::quiet_NaN());
    Frame rest = solid(1280, 800, {});
    paint_transition(t, rest, &backdrop, 0);
    EXPECT_EQ(frame, rest);
}

TEST(PaintTransitionTest, AClosingDriftSinksTurnsGrowsAndFadesIntoTheWritingScreen) {
    const ScreenTransition t = made_transition(false);
    const Frame backdrop = solid(1280, 800, backdrop_colour);
    struct Case {
        float progress;
        double scale, y, angle;
        Rgb far;
    };
    // These values fit a smoothstep, 3p² - 2p³, towards 24 pixels down, -0.8 degrees and 3.5 %
    // larger. At 0.9 it gives 0.972, so y = 400 + 24 × 0.972 = 423.33 and the angle is -0.8 ×
    // 0.972 = -0.7776.
    for (const Case c : {Case{0, 1, 400, 0, ground}, Case{0.5f, 1.0175, 412, -0.4, ground},
                         // f = 40: (248 × 40 + 10 × 216) ÷ 256…
                         Case{0.9f, 1.0340, 423.33, -0.7776, {47, 54, 60}}}) {
        Frame frame = solid(1280, 800, {});
        paint_transition(t, frame, &backdrop, c.progress);
        const Rgba p = frame.pixel(1270, 790);
        EXPECT_EQ((Rgb{p.r, p.g, p.b}), c.far) << c.progress;
        // The page's colour mixed as the ground is.
        const Rgb page{static_cast<std::uint8_t>((page_colour.r * 40 + 10 * 216) / 256),
                       static_cast<std::uint8_t>((page_colour.g * 40 + 20 * 216) / 256),
                       static_cast<std::uint8_t>((page_colour.b * 40 + 30 * 216) / 256)};
        // Only the 0.9 case is past the start of the fade. There the page has become (39, 23, 31)
        // on a ground of (47, 54, 60), so measure has a span of just 31 levels to work with;
        // looking for the unfaded colour would give a wrong area.
        const bool faded = c.progress > 0.6f;
        const Patch patch = measure(frame, faded ? page : page_colour, c.far);
        EXPECT_NEAR(std::sqrt(patch.area / (100 * 140)), c.scale, 0.004) << c.progress;
        EXPECT_NEAR(patch.x, 640, 0.5) << c.progress;
        EXPECT_NEAR(patch.y, c.y, 0.5) << c.progress;
        EXPECT_NEAR(patch.angle, c.angle, 0.15) << c.progress;
    }
    // At the end the writing screen alone.
    Frame end = solid(1280, 800, {});
    paint_transition(t, end, &backdrop, 1);
    EXPECT_EQ(end, solid(1280, 800, backdrop_colour));
}

// The writing screen is mixed into each band of the drift as its rows are drawn: the same bytes
// as drawing the drift alone and then mixing every byte, (frame × 40 + backdrop × 216) ÷ 256.
TEST(PaintTransitionTest, ADriftMixesEachRowOfTheWritingScreenOnceItsSheetIsDrawn) {
    const ScreenTransition t = made_transition(false);
    // Each channel follows the position differently, alpha included, so a row taken from the wrong
    // place shows up. The casts wrap at 256: pixel (300, 100) holds (44, 100, 72, 44).
    Frame backdrop = solid(1280, 800, {});
    for (std::uint32_t y = 0; y < 800; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x)
            backdrop.set_pixel(
                x, y,
                {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                 static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y * 3)});
    Frame alone = solid(1280, 800, {});
    // Without a backdrop the drift is drawn unmixed, which gives the first operand of the formula.
    paint_transition(t, alone, nullptr, 0.9f);
    Frame mixed = solid(1280, 800, {});
    paint_transition(t, mixed, &backdrop, 0.9f);
    // The weights add up to 256, so the result can't exceed 255. Division truncates: an alpha of
    // 255 over 44 gives 19704 >> 8 = 76.
    const auto byte = [](std::uint8_t p, std::uint8_t q) {
        return static_cast<std::uint8_t>((p * 40 + q * 216) >> 8);
    };
    for (std::uint32_t y = 0; y < 800; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x) {
            const Rgba p = alone.pixel(x, y);
            const Rgba q = backdrop.pixel(x, y);
            // ASSERT stops at the first differing pixel; a systematic error would otherwise report
            // up to a million of them.
            ASSERT_EQ(mixed.pixel(x, y),
                      (Rgba{byte(p.r, q.r), byte(p.g, q.g), byte(p.b, q.b), byte(p.a, q.a)}))
                << x << "," << y;
        }
}

// Sets up an editor that answers a letter, so that drawing the writing also shows that letter's
// page beside it. The view hook puts the same words in every row, which keeps the writing frames
// independent of the text.
class TransitionLifecycleTest : public test::EditorTest {
  protected:
    static constexpr std::uint32_t W = 2560;
    static constexpr std::uint32_t H = 1440;

    TransitionLifecycleTest() : painter(24.0f, false), state(true) {
        app.chars_per_line = 60;
        app.view_hook = [](View& view) {
            view.width = 60;
            for (ViewLine& row : view.rows) row = ViewLine::of("Some words", RowKind::Text);
        };
        test::attach_answered_letter(app, letter_doc());
    }

    static Document letter_doc() {
        Document letter;
        letter.metadata["preset"] = "letter";
        letter.paragraphs.push_back(test::body("Dear Ilvane, the roses are out."));
        return letter;
    }

    // Leaves the app as hiding a letter does, without going through the keys. start_transition
    // uses up both fields, so each closing needs a new call.
    void close_letter(bool beside) {
        app.closing_letter = std::make_unique<App>(App::from_doc(letter_doc()));
        app.closing_to_beside = beside;
    }

    // Drawing also records in painter.beside_rect where the letter's page lies, which a flight
    // needs as its goal, so this comes before start_transition.
    Frame writing(std::uint32_t w = W, std::uint32_t h = H) {
        return draw_writing_frame(painter, state, app, w, h);
    }

    test::AnsweringCopy ilvanes;
    App app = test::make_app({test::body("Dear Corran,")}, "letter");
    Painter painter;
    TuiState state;
};

// Goes through the real shortcut, pressed once to open the letter and once to hide it, to show
// that the app itself sets the fields that close_letter fills in by hand elsewhere.
TEST_F(TransitionLifecycleTest, HidingTheLetterAnsweredFliesItBackBesideTheWriting) {
    (void)writing();
    ASSERT_TRUE(painter.beside_rect);
    const KeyEvent ctrl_shift_a{Key::typed(U'a'), true, false, true};
    (void)app.handle_key(ctrl_shift_a);
    ASSERT_TRUE(app.letter_app);
    (void)app.handle_key(ctrl_shift_a);
    ASSERT_FALSE(app.letter_app);
    ASSERT_TRUE(app.closing_letter);
    EXPECT_TRUE(app.closing_to_beside);
    const Frame shown = start_transition(painter, app, writing());
    ASSERT_TRUE(painter.transition);
    EXPECT_TRUE(painter.transition->beside_place);
    EXPECT_FALSE(app.closing_letter);
}

TEST_F(TransitionLifecycleTest, AFlightPaintsTheWritingOnceAndEndsAtAKeyOrAfterItsTime) {
    close_letter(true);
    Frame first = writing();
    ASSERT_TRUE(painter.beside_rect);
    // The expected backdrop is the writing with the page beside it painted over in the margin
    // colour; otherwise the page would be seen lying there while it is still flying in.
    Frame backdrop = first;
    const BesideRect rect = *painter.beside_rect;
    fill_rect(backdrop, rect.margin_colour, static_cast<float>(rect.x), static_cast<float>(rect.y),
              static_cast<float>(rect.width), static_cast<float>(rect.height));

    const Frame shown = start_transition(painter, app, std::move(first));
    EXPECT_FALSE(app.closing_letter);
    EXPECT_FALSE(app.closing_to_beside);
    ASSERT_TRUE(painter.transition);
    // A reference into the painter's optional: it holds only until start_transition drops the
    // flight near the end of the test.
    const ScreenTransition& t = *painter.transition;
    ASSERT_TRUE(t.beside_place);
    EXPECT_EQ(t.beside_place->x, rect.centre_x);
    EXPECT_EQ(t.beside_place->y, rect.centre_y);
    EXPECT_EQ(t.started_at, test::fake_now);
    ASSERT_TRUE(t.backdrop);
    EXPECT_EQ(*t.backdrop, backdrop);
    ASSERT_TRUE(painter.spare_frame);
    EXPECT_EQ(*painter.spare_frame, backdrop);
    Frame expected = solid(W, H, {});
    paint_transition(t, expected, &backdrop, 0);
    EXPECT_EQ(shown, expected);

    // The next frames come from the backdrop, drawn into the spare frame.
    test::advance_clock(200ms);
    // Taken before drawing, to show that the frame is built in the spare's own memory and not in a
    // new allocation.
    const std::uint32_t* spare = painter.spare_frame->words().data();
    std::optional<Frame> next = draw_transition(painter, app, W, H);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->words().data(), spare);
    EXPECT_FALSE(painter.spare_frame);
    paint_transition(t, expected, &backdrop, 0.2f / 0.45f);
    EXPECT_EQ(*next, expected);
    painter.keep_frame(std::move(*next));

    // Another size draws nothing from the backdrop.
    EXPECT_FALSE(draw_transition(painter, app, W - 1, H));

    // Near its end it still draws; at 0.45 s it does not, though frames keep coming a while.
    test::advance_clock(249ms);
    // 200 + 249 = 449 ms, one short of the end. That it still draws also shows that the request
    // for another width refused a frame without ending the flight.
    EXPECT_TRUE(draw_transition(painter, app, W, H));
    test::advance_clock(1ms);
    EXPECT_FALSE(draw_transition(painter, app, W, H));
    // Animation is reported for 100 ms beyond the flight: still at 450 + 99 = 549 ms, no longer at
    // 550.
    EXPECT_TRUE(painter.is_animating());
    test::advance_clock(99ms);
    EXPECT_TRUE(painter.is_animating());
    test::advance_clock(1ms);
    EXPECT_FALSE(painter.is_animating());
    // The next writing frame drops it and shows as it is.
    Frame plain = writing();
    // The frame is moved into start_transition, so a copy is kept to compare with what comes back.
    const Frame plain_copy = plain;
    EXPECT_EQ(start_transition(painter, app, std::move(plain)), plain_copy);
    EXPECT_FALSE(painter.transition);
}

TEST_F(TransitionLifecycleTest, AKeyOrAResizeEndsAFlightAtTheNextFrame) {
    for (const bool key : {true, false}) {
        close_letter(true);
        start_transition(painter, app, writing());
        ASSERT_TRUE(painter.transition);
        // Well inside the 450 ms, so only the key or the new width can be what ends the flight.
        test::advance_clock(100ms);
        std::uint32_t w = W;
        if (key)
            ++app.key_count;
        else
            w = W - 100;
        EXPECT_FALSE(draw_transition(painter, app, w, H)) << key;
        // Drawn at the new size. With no letter closing any more, start_transition hands this
        // frame back untouched and drops the flight.
        Frame plain = writing(w, H);
        const Frame plain_copy = plain;
        EXPECT_EQ(start_transition(painter, app, std::move(plain)), plain_copy) << key;
        EXPECT_FALSE(painter.transition) << key;
    }
}

TEST_F(TransitionLifecycleTest, ADriftIgnoresKeysAndIsPaintedOverEachNewWritingFrame) {
    close_letter(false);
    Frame first = writing();
    const Frame first_copy = first;
    // Remembered to follow the buffer: start_transition paints into another frame and the painter
    // keeps this one for the next round.
    const std::uint32_t* first_words = first.words().data();
    const Frame shown = start_transition(painter, app, std::move(first));
    ASSERT_TRUE(painter.transition);
    EXPECT_FALSE(painter.transition->beside_place);
    // A drift stores no writing screen, since it mixes in whatever writing frame it is given;
    // typing therefore stays visible beneath it.
    EXPECT_FALSE(painter.transition->backdrop);
    EXPECT_NE(shown, first_copy);

    test::advance_clock(300ms);
    ++app.key_count;
    // Refused because a drift has no stored backdrop to draw from, not because of the key: the
    // transition is still there for start_transition to paint below.
    EXPECT_FALSE(draw_transition(painter, app, W, H));
    Frame again = writing();
    Frame expected = solid(W, H, {});
    paint_transition(*painter.transition, expected, &again, 0.3f / 0.45f);
    // Painted into the writing frame of the frame before, whose memory it takes over.
    const Frame next = start_transition(painter, app, std::move(again));
    EXPECT_EQ(next, expected);
    EXPECT_EQ(next.words().data(), first_words);
    ASSERT_TRUE(painter.transition);

    // 300 + 150 = 450 ms, exactly the end, where the writing frame comes back unchanged.
    test::advance_clock(150ms);
    Frame last = writing();
    const Frame last_copy = last;
    EXPECT_EQ(start_transition(painter, app, std::move(last)), last_copy);
    EXPECT_FALSE(painter.transition);
}

TEST_F(TransitionLifecycleTest, NoAnimationOrAnEmptyPageStartsNothingAndDropsWhatRuns) {
    struct Case {
        bool no_animation;
        std::uint32_t w, h;  // a window of one pixel trims to nothing
    };
    // The second case turns animation back on, so there only the empty page can be the cause.
    for (const Case c : {Case{true, W, H}, Case{false, 1, 1}}) {
        painter.no_animation = c.no_animation;
        painter.transition = made_transition(false);
        close_letter(true);
        Frame plain = writing(c.w, c.h);
        const Frame plain_copy = plain;
        EXPECT_EQ(start_transition(painter, app, std::move(plain)), plain_copy);
        // The request is used up even though nothing starts; left set, it would begin a late
        // flight at some later frame.
        EXPECT_FALSE(app.closing_letter);
        EXPECT_FALSE(app.closing_to_beside);
        EXPECT_FALSE(painter.transition) << c.no_animation;
    }
}

TEST_F(TransitionLifecycleTest, AnOpeningTransitionIsLeftAloneUntilAClosingOneReplacesIt) {
    // Given a backdrop, the right size and a fresh start time, so that the opening flag is the
    // only thing keeping draw_transition from drawing it.
    ScreenTransition opening = made_transition(true);
    opening.opening = true;
    opening.width = W;
    opening.height = H;
    opening.backdrop = solid(W, H, backdrop_colour);
    opening.started_at = test::fake_now;
    painter.transition = std::move(opening);
    EXPECT_FALSE(draw_transition(painter, app, W, H));
    Frame plain = writing();
    const Frame plain_copy = plain;
    EXPECT_EQ(start_transition(painter, app, std::move(plain)), plain_copy);
    ASSERT_TRUE(painter.transition);
    EXPECT_TRUE(painter.transition->opening);

    close_letter(false);
    start_transition(painter, app, writing());
    ASSERT_TRUE(painter.transition);
    EXPECT_FALSE(painter.transition->opening);
}

TEST_F(TransitionLifecycleTest, AtTheEndOfAFlightThePageLiesOnItsPlaceBesideTheWriting) {
    const Frame with_page = writing();
    ASSERT_TRUE(painter.beside_rect);
    const BesideRect rect = *painter.beside_rect;
    // The page is wiped from the copy, so whatever page appears in the final image was put there
    // by the flight. The untouched with_page is the reference.
    Frame backdrop = with_page;
    fill_rect(backdrop, rect.margin_colour, static_cast<float>(rect.x), static_cast<float>(rect.y),
              static_cast<float>(rect.width), static_cast<float>(rect.height));

    App letter = App::from_doc(letter_doc());
    std::optional<LetterStack> snapshot = render_opening_snapshot(painter, letter, W, H);
    ASSERT_TRUE(snapshot);
    // Reads the snapshot, so it has to run before the snapshot is moved into the transition.
    const std::optional<BesidePlace> place =
        beside_placement(painter, true, *snapshot, app.key_count);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->angle, -6);
    EXPECT_FALSE(beside_placement(painter, false, *snapshot, app.key_count));
    const ScreenTransition t{std::move(*snapshot), place, std::nullopt, {}, W, H, false};
    Frame end = solid(W, H, {});
    paint_transition(t, end, &backdrop, 1);

    // The page is drawn by two different routes, so a mean difference of up to 3 levels per
    // channel is accepted instead of equal bytes. The end frame starts out black, so a black pixel
    // within the rectangle would mean a spot left unpainted.
    std::uint64_t difference = 0;
    std::uint64_t count = 0;
    std::uint64_t black = 0;
    for (std::uint32_t y = static_cast<std::uint32_t>(rect.y); y < rect.y + rect.height; ++y)
        for (std::uint32_t x = static_cast<std::uint32_t>(rect.x); x < rect.x + rect.width; ++x) {
            const Rgba a = end.pixel(x, y);
            const Rgba b = with_page.pixel(x, y);
            if (Rgb{a.r, a.g, a.b} == Rgb{0, 0, 0}) ++black;
            // The bytes promote to int before subtracting, so a negative difference survives until
            // abs.
            difference += static_cast<std::uint64_t>(std::abs(a.r - b.r) + std::abs(a.g - b.g) +
                                                     std::abs(a.b - b.b));
            count += 3;
        }
    ASSERT_GT(count, 0u);
    EXPECT_EQ(black, 0u);
    EXPECT_LE(static_cast<double>(difference) / static_cast<double>(count), 3.0);
}

}  // namespace
}  // namespace qw
