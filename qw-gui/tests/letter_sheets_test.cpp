#include "qw/letter_sheets.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/app.hpp"
#include "qw/hint_line.hpp"
#include "qw/painter.hpp"
#include "ready_sheets.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t W = 900;
constexpr std::uint32_t H = 700;
constexpr float sheet_dpi = 48;

Document letter_doc(std::size_t lines, std::string_view greeting = "Dear Ilvane,") {
    Document doc;
    doc.metadata["preset"] = "letter";
    doc.metadata["from"] = "Corran";
    doc.paragraphs.push_back(test::body(greeting));
    for (std::size_t i = 0; i < lines; ++i)
        doc.paragraphs.push_back(test::body("The roses are out along the wall, line " +
                                            std::to_string(i) + ", and the bees are busy."));
    return doc;
}

// The window's App with a letter open and two more letters to browse, and a painter with a deck
// made now on the test's clock.
class LetterSheetsTest : public test::EditorTest {
  protected:
    void SetUp() override {
        test::EditorTest::SetUp();
        app.letter_app = std::make_unique<App>(App::from_doc(letter_doc(90)));
        app.letter_app->is_letter = true;
        app.stack = {letter_doc(90), letter_doc(2, "Dear Corran,"), letter_doc(3)};
        painter.letter_layout =
            LetterLayout{3, 0, 7, std::nullopt, W, H, painter.label_size, 0, 0, sheet_dpi};
        new_deck();
    }

    void new_deck() {
        painter.letter_stack.emplace(StackIdentity{W, H, painter.theme.paper, painter.theme.ink, 7},
                                     0.0f);
    }

    LetterStack& deck() { return *painter.letter_stack; }
    const SheetTexture& picture(SheetKey key) { return deck().pictures.at(key); }

    void cache(SheetKey key) { render_stack_sheet(painter, app, 0, key, W, H); }

    // The area above the band of the letter lines.
    float area_height() const { return static_cast<float>(H) - 2.4f * hint_unit(painter); }

    // The sheet on top lying at the anchor, the sheet under it half come in, as the deck would
    // place them.
    std::vector<SheetPlacement> placements(SheetKey top, std::optional<SheetKey> leaving = {}) {
        std::vector<SheetPlacement> out;
        if (leaving) out.push_back({*leaving, deck().anchor_x - 200, deck().anchor_y, 0, 1, 0.5f});
        out.push_back({top, deck().anchor_x, deck().anchor_y, 0, 1, 1});
        return out;
    }

    struct Shown {
        ZoomChoice choice;
        std::vector<SheetPlacement> placements;
    };
    Shown zoom_frame(SheetKey top, bool settled = true, std::optional<SheetKey> leaving = {}) {
        Shown shown{{}, placements(top, leaving)};
        shown.choice = choose_sheet_zoom(painter, app, top, shown.placements, W, H, settled);
        return shown;
    }

    float now() { return stack_seconds(deck()); }
    float eased_zoom() { return deck().camera.at(now()).value[0]; }

    App app = test::make_app({});
    Painter painter = test::painter_with_ready_sheets(app, false);
};

TEST_F(LetterSheetsTest, TheFirstSheetSetsTheDecksGroundAndAnchorAndEveryEntryHasOneSize) {
    ASSERT_GT(app.letter_app->page_count(), 1u);
    cache({0, 1});
    const SheetTexture& first = picture({0, 1});
    // The page lies centred in the window above the band, cut to what differs from the corner,
    // and the frame it was drawn in comes back as the spare.
    ASSERT_TRUE(painter.spare_frame);
    EXPECT_EQ(painter.spare_frame->width(), W);
    const Rgba corner = painter.spare_frame->pixel(0, 0);
    EXPECT_EQ(deck().background, (Rgb{corner.r, corner.g, corner.b}));
    EXPECT_NE(deck().background, painter.theme.paper);
    EXPECT_NEAR(deck().anchor_x, W / 2.0f, 1.5f);
    EXPECT_NEAR(deck().anchor_y, area_height() / 2, 1.5f);
    // The page at the sheets' resolution, in its one-pixel frame.
    const double page_inches = static_cast<double>(app.letter_app->layout->width) / 72000;
    EXPECT_NEAR(first.width, std::floor(page_inches * sheet_dpi) + 2, 1);

    // A second picture leaves them; one of another letter, built for its entry, has the same size.
    const float anchor_x = deck().anchor_x;
    deck().anchor_x = 11;
    cache({2, 0});
    EXPECT_EQ(deck().anchor_x, 11);
    deck().anchor_x = anchor_x;
    EXPECT_EQ(picture({2, 0}).width, first.width);
    EXPECT_EQ(picture({2, 0}).height, first.height);

    // A kept sheet is not drawn again, and an entry no letter stands for draws nothing.
    const auto kept = picture({0, 1}).picture;
    cache({0, 1});
    EXPECT_EQ(picture({0, 1}).picture, kept);
    cache({9, 0});
    EXPECT_FALSE(deck().pictures.contains(SheetKey{9, 0}));
    EXPECT_FALSE(deck().blank_sheets.contains(SheetKey{9, 0}));

    // Without a deck nothing is drawn.
    painter.letter_stack.reset();
    cache({0, 0});
    EXPECT_FALSE(painter.letter_stack);
}

TEST_F(LetterSheetsTest, APageThatDrawsNothingIsDrawnOnceForTheLifeOfTheDeck) {
    // The second letter has one page: its "page 4" is nothing but background.
    const SheetKey blank{1, 4};
    cache(blank);
    EXPECT_FALSE(deck().pictures.contains(blank));
    EXPECT_TRUE(deck().blank_sheets.contains(blank));
    EXPECT_TRUE(missing_sheet_keys(painter, placements(blank)).empty());
    const std::vector<SheetKey> order{blank, {1, 0}};
    EXPECT_EQ(first_sheet_without_picture(order, deck()), (SheetKey{1, 0}));

    // Asked again it is not drawn: the frame kept as the spare stays the one put there.
    painter.spare_frame = *Frame::make(3, 3);
    cache(blank);
    ASSERT_TRUE(painter.spare_frame);
    EXPECT_EQ(painter.spare_frame->width(), 3u);

    // A new deck draws it afresh.
    new_deck();
    cache(blank);
    EXPECT_EQ(painter.spare_frame->width(), W);
}

TEST_F(LetterSheetsTest, MissingKeysLeaveOutWhatIsKeptAndOnTheLettersPathWhatIsNotSeenYet) {
    cache({0, 0});
    const std::vector<SheetPlacement> placed{{{0, 0}}, {{0, 1}}, {{0, 1}},        {{1, 0}},
                                             {{2, 0}}, {{3, 0}}, {ARRIVAL_SHEET}, {ZOOMED_SHEET}};
    using Keys = std::vector<SheetKey>;
    EXPECT_EQ(missing_sheet_keys(painter, placed),
              (Keys{{0, 1}, {1, 0}, {2, 0}, {3, 0}, ARRIVAL_SHEET, ZOOMED_SHEET}));

    struct Case {
        std::uint64_t current;
        std::uint64_t seen_after;
        bool arriving;
        Keys keys;
    };
    const Case cases[] = {
        {0, 0, false, {{0, 1}}},
        {0, 0, true, {}},
        {1, 1, false, {{0, 1}, {1, 0}, {2, 0}}},
        {1, 1, true, {{0, 1}, {2, 0}}},
        // However many are seen, the reserved keys are never asked for here.
        {3, ~std::uint64_t{0}, false, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missing_letter_sheet_keys(painter, placed, c.current, c.seen_after, c.arriving),
                  c.keys)
            << c.current << " " << c.seen_after << " " << c.arriving;

    std::vector<SheetPlacement> some(placed.begin(), placed.end());
    drop_entry_placements(some, 0);
    EXPECT_EQ(missing_sheet_keys(painter, some),
              (Keys{{1, 0}, {2, 0}, {3, 0}, ARRIVAL_SHEET, ZOOMED_SHEET}));

    painter.letter_stack.reset();
    EXPECT_TRUE(missing_sheet_keys(painter, placed).empty());
    EXPECT_FALSE(zoom_frame({0, 0}).choice.use);
}

TEST_F(LetterSheetsTest, AKeyZoomGlidesOverItsTimeAndASecondKeyRestartsFromTheCurrentSpeed) {
    const SheetKey top{0, 0};
    cache(top);
    zoom_frame(top);
    EXPECT_TRUE(app.sheet_camera.has_geometry);
    EXPECT_EQ(app.sheet_camera.centre_x, deck().anchor_x);
    EXPECT_FLOAT_EQ(app.sheet_camera.window_height, area_height());

    ASSERT_TRUE(app.sheet_camera.zoom_step(true));
    const float first_stop = app.sheet_camera.zoom;
    zoom_frame(top);
    const float started = now();
    EXPECT_EQ(deck().camera.start, started);
    EXPECT_FLOAT_EQ(deck().camera.duration, 0.28f);
    EXPECT_EQ(eased_zoom(), 1.0f);
    test::advance_clock(140ms);
    zoom_frame(top);
    EXPECT_GT(eased_zoom(), 1.0f);
    EXPECT_LT(eased_zoom(), first_stop);

    // Another step while it moves: the glide goes on from where it is, as fast as it was going.
    const Glide3::Sample before = deck().camera.at(now());
    ASSERT_GT(before.velocity[0], 0);
    ASSERT_TRUE(app.sheet_camera.zoom_step(true));
    zoom_frame(top);
    EXPECT_EQ(deck().camera.start, now());
    EXPECT_FLOAT_EQ(deck().camera.duration, 0.28f);
    EXPECT_EQ(deck().camera.from, before.value);
    EXPECT_EQ(deck().camera.velocity, before.velocity);
    EXPECT_EQ(deck().camera.to[0], app.sheet_camera.zoom);
    test::advance_clock(280ms);
    zoom_frame(top);
    EXPECT_EQ(eased_zoom(), app.sheet_camera.zoom);
}

TEST_F(LetterSheetsTest, APinchLeftNearOneSnapsBackAnimatedOnceItHasRested) {
    const SheetKey top{0, 0};
    cache(top);
    zoom_frame(top);
    app.zoom_by(1.05, W / 2.0, area_height() / 2);
    ASSERT_FALSE(app.sheet_camera.animate);
    zoom_frame(top);
    // A pinch follows the fingers at once.
    EXPECT_FLOAT_EQ(eased_zoom(), 1.05f);
    EXPECT_EQ(deck().camera.duration, 0);
    test::advance_clock(140ms);
    zoom_frame(top);
    EXPECT_FLOAT_EQ(app.sheet_camera.zoom, 1.05f);

    test::advance_clock(20ms);
    const ZoomChoice snapped = zoom_frame(top).choice;
    EXPECT_EQ(app.sheet_camera.zoom, 1.0f);
    EXPECT_FLOAT_EQ(eased_zoom(), 1.05f);
    EXPECT_FLOAT_EQ(deck().camera.duration, 0.28f);
    EXPECT_FLOAT_EQ(snapped.until, now() + 0.28f + 0.05f);
    test::advance_clock(280ms);
    zoom_frame(top);
    EXPECT_EQ(eased_zoom(), 1.0f);
}

TEST_F(LetterSheetsTest, TurningWhileZoomedKeepsTheZoomAndTheSheetTurnedAwayItsViewWhilePlaced) {
    const SheetKey first{0, 0};
    const SheetKey second{0, 1};
    cache(first);
    cache(second);
    zoom_frame(first, false);
    app.sheet_camera.zoom_to(true, 2, W / 2.0f, area_height() / 2);
    zoom_frame(first, false);
    test::advance_clock(300ms);
    zoom_frame(first, false);
    ASSERT_EQ(eased_zoom(), 2.0f);

    // The page turns forwards: the next page shows from its top at the same zoom.
    app.sheet_camera.pan_y = 8.5e37f;
    app.sheet_camera.animate = true;
    app.sheet_camera.clamp_pan();
    Shown turning = zoom_frame(second, false, first);
    EXPECT_EQ(eased_zoom(), 2.0f);
    ASSERT_EQ(deck().remembered_views.size(), 1u);
    EXPECT_EQ(deck().remembered_views[0].key, first);
    EXPECT_EQ(deck().remembered_views[0].zoom, 2.0f);
    // Half come in, the leaving sheet keeps half its zoom.
    EXPECT_FLOAT_EQ(turning.placements[0].scale, 1.5f);
    EXPECT_FLOAT_EQ(turning.placements[1].scale, 2.0f);
    EXPECT_TRUE(painter.letter_sheet_flag);

    // Still placed but no longer present, it is forgotten.
    test::advance_clock(100ms);
    Shown gone{{}, placements(second, first)};
    gone.placements[0].top_weight = 0;
    choose_sheet_zoom(painter, app, second, gone.placements, W, H, false);
    EXPECT_TRUE(deck().remembered_views.empty());
    EXPECT_FLOAT_EQ(gone.placements[0].scale, 1.0f);
    EXPECT_EQ(deck().last_placements.size(), 2u);
}

TEST_F(LetterSheetsTest, AtRestAtTwoTheSheetIsDrawnAgainSharpAndShownPixelForPixel) {
    const SheetKey top{0, 0};
    cache(top);
    zoom_frame(top);
    const SheetTexture plain = picture(top);
    EXPECT_FALSE(painter.letter_sheet_flag);

    ::setenv("QW_FRAME_TIMES", "", 1);
    testing::internal::CaptureStderr();
    app.sheet_camera.zoom_to(true, 2, W / 2.0f, area_height() / 2);
    zoom_frame(top);
    test::advance_clock(140ms);
    // Not at rest: the sharp picture waits for the camera, and for the deck's scroll as well.
    Shown moving = zoom_frame(top);
    EXPECT_FALSE(deck().pictures.contains(ZOOMED_SHEET));
    EXPECT_TRUE(painter.letter_sheet_flag);
    EXPECT_FLOAT_EQ(moving.choice.until, 0.28f + 0.05f);
    test::advance_clock(160ms);
    deck().glide.start = now() - 0.1f;
    Shown scrolling = zoom_frame(top, false);
    EXPECT_FALSE(deck().pictures.contains(ZOOMED_SHEET));
    EXPECT_FLOAT_EQ(scrolling.choice.until, now() - 0.1f + 0.55f + 0.05f);
    deck().glide.start = never_seconds;

    Shown rest = zoom_frame(top);
    zoom_frame(top);  // drawn once, not again while the zoom holds
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("QW_FRAME_TIMES");
    // One line for the sheet, beside the page drawing's own.
    std::size_t lines = 0;
    for (std::size_t at = said.find("letter typeset"); at != std::string::npos;
         at = said.find("letter typeset", at + 1)) {
        EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << said;
        EXPECT_EQ(said.compare(at, 38, "letter typeset 2.00 times as close in "), 0) << said;
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << said;

    ASSERT_TRUE(deck().pictures.contains(ZOOMED_SHEET));
    ASSERT_TRUE(deck().zoomed_sheet);
    EXPECT_EQ(deck().zoomed_sheet->key, top);
    EXPECT_EQ(deck().zoomed_sheet->zoom, 2.0f);
    const SheetTexture& sharp = picture(ZOOMED_SHEET);
    // Twice the page, in the same one-pixel frame.
    EXPECT_NEAR(sharp.width, 2.0 * plain.width - 2, 2);
    EXPECT_NEAR(sharp.height, 2.0 * plain.height - 2, 2);
    // The large page pictures are gone from the page cache; the plain ones stay.
    const auto bits = std::bit_cast<std::uint32_t>(sheet_dpi * 2);
    for (const PageImage& image : painter.page_images) EXPECT_NE(image.key.resolution, bits);
    EXPECT_FALSE(painter.page_images.empty());
    EXPECT_FALSE(painter.paper_override);

    ASSERT_TRUE(rest.choice.use);
    EXPECT_EQ(rest.choice.key, top);
    const SheetPlacement& shown = rest.placements.back();
    EXPECT_EQ(shown.scale, 1.0f);
    const float left = shown.x - sharp.width / 2.0f;
    const float top_edge = shown.y - sharp.height / 2.0f;
    EXPECT_EQ(left, std::round(left));
    EXPECT_EQ(top_edge, std::round(top_edge));
    EXPECT_LE(top_edge, 0);
    EXPECT_GE(top_edge + sharp.height, std::ceil(area_height()));

    // Drawn into a frame, the sheet above the band is the sharp picture as it is.
    Frame frame = *Frame::make(W, H);
    const SheetKeyMap map = [&](const SheetKey& key) { return key == top ? ZOOMED_SHEET : key; };
    draw_sheets(deck(), frame, rest.placements, map, nullptr, 0, 1);
    const auto x0 = static_cast<std::int32_t>(left);
    const auto y0 = static_cast<std::int32_t>(top_edge);
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(area_height()); ++y)
        for (std::int32_t x = std::max(x0 + 2, 0);
             x < std::min<std::int32_t>(x0 + static_cast<std::int32_t>(sharp.width) - 2, W); ++x)
            differing +=
                frame.pixel(static_cast<std::uint32_t>(x), y) !=
                sharp.picture->pixel(static_cast<std::uint32_t>(x - x0),
                                     static_cast<std::uint32_t>(static_cast<std::int32_t>(y) - y0));
    EXPECT_EQ(differing, 0u);

    // Back at 1 the sharp picture goes.
    app.sheet_camera.zoom_to(true, 1, W / 2.0f, area_height() / 2);
    zoom_frame(top);
    test::advance_clock(300ms);
    const Shown plain_again = zoom_frame(top);
    EXPECT_FALSE(deck().zoomed_sheet);
    EXPECT_FALSE(deck().pictures.contains(ZOOMED_SHEET));
    EXPECT_FALSE(plain_again.choice.use);
    EXPECT_FALSE(painter.letter_sheet_flag);
}

TEST_F(LetterSheetsTest, ASheetReachingIntoTheBandSetsTheFlag) {
    const SheetKey top{0, 0};
    cache(top);
    const float h = static_cast<float>(picture(top).height);
    struct Case {
        float zoom;
        float anchor_y;  // 0: where the page lay
        bool flag;
    };
    const float rest_y = deck().anchor_y;
    const Case cases[] = {
        {1, 0, false},
        {1.2f, 0, true},                           // zoomed
        {1, area_height() - h / 2 + 0.4f, false},  // its edge within half a pixel of the band
        {1, area_height() - h / 2 + 0.6f, true},   // and past it
    };
    for (const Case& c : cases) {
        deck().anchor_y = c.anchor_y == 0 ? rest_y : c.anchor_y;
        app.sheet_camera.zoom_to(true, c.zoom, W / 2.0f, deck().anchor_y);
        app.sheet_camera.pan_y = 0;
        zoom_frame(top);
        test::advance_clock(1s);
        zoom_frame(top);
        EXPECT_EQ(painter.letter_sheet_flag, c.flag) << c.zoom << " " << c.anchor_y;
    }
}

// A sharp picture a little taller than the area, but less than the whole pixel the area's height
// rounds up to: the range its centre is held to runs backwards, and the top edge goes to 0.
TEST_F(LetterSheetsTest, ASharpPictureBarelyTallerThanTheAreaLiesWithItsTopEdgeAtZero) {
    const SheetKey top{0, 0};
    const float area = area_height();
    ASSERT_NE(area, std::ceil(area));
    const auto hz = static_cast<std::uint32_t>(std::floor(area));
    auto texture = [](std::uint32_t w, std::uint32_t h) {
        Frame f = *Frame::make(w, h);
        f.fill({200, 190, 180, 255});
        return SheetTexture{std::make_shared<const Frame>(std::move(f)), 0, 0, w, h};
    };
    deck().pictures.emplace(top, texture(300, 400));
    deck().pictures.emplace(ZOOMED_SHEET, texture(600, hz));
    deck().zoomed_sheet = ZoomedSheet{top, 2};
    deck().anchor_x = W / 2.0f;
    deck().anchor_y = area / 2;

    struct Case {
        float s;      // the sharp picture's share
        float pan_y;  // asked of the camera, which holds the sheet over the area
        float top_edge;
        float bottom_edge;
    };
    const float barely = (area + (std::ceil(area) - area) / 2) / static_cast<float>(hz);
    const float tall = 1.5f;
    const Case cases[] = {
        {barely, 1e9f, 0, barely * static_cast<float>(hz)},
        {barely, -1e9f, 0, barely * static_cast<float>(hz)},
        // Well taller: shown from its top, or raised as far as it goes, its lower edge on the
        // band's rounded top.
        {tall, 1e9f, 0, tall * static_cast<float>(hz)},
        {tall, -1e9f, std::ceil(area) - tall * static_cast<float>(hz), std::ceil(area)},
    };
    for (const Case& c : cases) {
        app.sheet_camera.zoom = 2 * c.s;
        app.sheet_camera.pan_y = c.pan_y;
        app.sheet_camera.animate = false;
        test::advance_clock(1s);
        Shown shown = zoom_frame(top, false);
        ASSERT_TRUE(shown.choice.use);
        const SheetPlacement& p = shown.placements.back();
        EXPECT_NEAR(p.scale, c.s, 1e-5f);
        EXPECT_NEAR(p.y - p.scale * static_cast<float>(hz) / 2, c.top_edge, 1e-3f)
            << c.s << " " << c.pan_y;
        EXPECT_NEAR(p.y + p.scale * static_cast<float>(hz) / 2, c.bottom_edge, 1e-3f)
            << c.s << " " << c.pan_y;
    }
}

}  // namespace
}  // namespace qw
