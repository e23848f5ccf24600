#include "qw/pinch.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/marble.hpp"
#include "wayland_pinch.hpp"
#include "x_pinch.hpp"

// Xlib's macros (None, Status, …) come after every header that uses those names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <SDL_syswm.h>
// clang-format on

namespace qw {
namespace {

using namespace std::chrono_literals;

TEST(PinchChange, EachUpdateCountsAsItsScaleOverTheOneBefore) {
    using P = PinchPhase;
    struct Step {
        PinchPhase phase;
        double scale;
        std::optional<double> delta;
    };
    const std::vector<Step> steps = {
        {P::Update, 1.5, std::nullopt},  // begun before the window asked: only where to count from
        {P::Update, 1.8, 0.2},           {P::End, 1.8, std::nullopt},
        {P::Begin, 1.0, std::nullopt},   {P::Update, 1.25, 0.25},
        {P::Update, 1.25, std::nullopt},  // no change
        {P::Update, 0.0, std::nullopt},   // not a scale: ignored, and the next counts past it
        {P::Update, NAN, std::nullopt},  {P::Update, -2.0, std::nullopt},
        {P::Update, 1.0, -0.2},          {P::End, 1.0, std::nullopt},
        {P::Begin, 0.0, std::nullopt},  // a begin without a usable scale starts at 1
        {P::Update, 0.5, -0.5},
    };
    PinchScale scale;
    const std::pair<float, float> at{12, 34};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::optional<PinchInput> got =
            pinch_change(scale, steps[i].phase, steps[i].scale, at);
        ASSERT_EQ(got.has_value(), steps[i].delta.has_value()) << "step " << i;
        if (got) {
            EXPECT_DOUBLE_EQ(got->delta, *steps[i].delta) << "step " << i;
            EXPECT_EQ(got->at, at);
        }
    }
}

Document letter_doc(std::size_t paragraphs) {
    Document doc;
    doc.metadata["preset"] = "letter";
    doc.paragraphs.push_back(test::body("Dear Ilvane,"));
    for (Paragraph& p : test::novel_paragraphs(paragraphs)) doc.paragraphs.push_back(p);
    return doc;
}

constexpr int xi = 131;  // the XInput extension's opcode, as the server gives it
constexpr std::uint32_t W = 900;
constexpr std::uint32_t H = 700;

// The window's Shell with a letter open and read, its sheet measured as the letters screen
// measures it, and the pointer somewhere over it.
class PinchTest : public test::EditorTest {
  protected:
    void SetUp() override {
        test::EditorTest::SetUp();
        (void)take_queued_pinches();
        x_pinch_source() = XPinchSource{};
        x_pinch_source().opcode = xi;
        shell.headless_window = true;
        shell.cursor = {640, 260};
        App& app = shell.app;
        app.letter_app = std::make_unique<App>(App::from_doc(letter_doc(12)));
        app.letter_app->seal_state = SealState::opened();
        app.letter_app->arrival_phase = 2;
        app.set_view_geometry(SheetGeometry{800, 700, 450, 320, 900, 640, 0.9f});
        shell.painter.marble_job = [](std::uint64_t, std::uint32_t,
                                      std::shared_ptr<MarbleSlot> slot) { slot->fail(); };
    }

    const SheetCamera& camera() const { return shell.app.sheet_camera; }

    // The camera as `App::zoom_by` with this factor and point leaves it.
    SheetCamera zoomed(SheetCamera from, double factor, float x, float y) {
        from.zoom_to(false, static_cast<float>(factor) * from.zoom, x, y);
        return from;
    }

    void expect_camera(const SheetCamera& expected, const std::string& when) {
        EXPECT_FLOAT_EQ(camera().zoom, expected.zoom) << when;
        EXPECT_FLOAT_EQ(camera().pan_x, expected.pan_x) << when;
        EXPECT_FLOAT_EQ(camera().pan_y, expected.pan_y) << when;
        // A pinch follows the fingers at once.
        EXPECT_EQ(camera().animate, expected.animate) << when;
    }

    std::optional<Frame> frame() { return paint_screen(shell, W, H, 1.0f, std::nullopt); }

    Shell shell{test::make_app({test::body("Some writing")}), Painter(24.0f, false),
                TuiState(true)};
};

// An XInput 2.4 pinch event as SDL hands it on: the cookie of the extension's event, its data
// already fetched, in a window-system event.
struct XPinchEvent {
    XIGesturePinchEvent data{};
    XEvent event{};
    SDL_SysWMmsg message{};

    XPinchEvent(int extension, int evtype, double scale, double x, double y) {
        data.type = GenericEvent;
        data.extension = extension;
        data.evtype = evtype;
        data.scale = scale;
        data.event_x = x;
        data.event_y = y;
        data.detail = 2;
        event.xcookie.type = GenericEvent;
        event.xcookie.extension = extension;
        event.xcookie.evtype = evtype;
        event.xcookie.data = &data;
    }

    // Through SDL's watch, as the window loop's events bring it, to the editor.
    void feed(Shell& shell) {
        message.subsystem = SDL_SYSWM_X11;
        message.msg.x11.event = event;
        SDL_Event e{};
        e.type = SDL_SYSWMEVENT;
        e.syswm.msg = &message;
        (void)watch_window_system_events(nullptr, &e);
        handle_queued_pinches(shell);
    }
};

TEST_F(PinchTest, XInputPinchUpdatesZoomTheLetterAroundWhereTheyHappen) {
    const auto feed = [&](int evtype, double scale, double x, double y) {
        XPinchEvent(xi, evtype, scale, x, y).feed(shell);
    };

    SheetCamera expected = camera();
    feed(XI_GesturePinchBegin, 1.0, 300, 200);
    expect_camera(expected, "begin");
    feed(XI_GesturePinchUpdate, 1.2, 300, 200);
    expected = zoomed(expected, 1.2, 300, 200);
    expect_camera(expected, "first update");
    ASSERT_GT(camera().zoom, 1.0f);
    EXPECT_TRUE(shell.redraw_wanted);
    feed(XI_GesturePinchUpdate, 1.5, 320, 210);
    expected = zoomed(expected, 1.5 / 1.2, 320, 210);
    expect_camera(expected, "second update");
    feed(XI_GesturePinchEnd, 1.5, 320, 210);
    expect_camera(expected, "end");

    // Other events of the window system change nothing: another extension's, another XInput
    // event, a pinch event SDL did not fetch with no display to fetch it from, a core event.
    feed(XI_GesturePinchBegin, 1.0, 300, 200);
    XPinchEvent foreign(xi + 1, XI_GesturePinchUpdate, 2.0, 300, 200);
    XPinchEvent motion(xi, XI_Motion, 2.0, 300, 200);
    XPinchEvent unfetched(xi, XI_GesturePinchUpdate, 2.0, 300, 200);
    unfetched.event.xcookie.data = nullptr;
    XEvent key{};
    key.type = KeyPress;
    for (XEvent* other : {&foreign.event, &motion.event, &unfetched.event, &key})
        EXPECT_FALSE(x_pinch_of(x_pinch_source(), *other));
    foreign.feed(shell);
    motion.feed(shell);
    expect_camera(expected, "other events");
}

TEST_F(PinchTest, WaylandPinchUpdatesZoomTheLetterAroundThePointerWhenBegunOverTheWindow) {
    int surfaces[2] = {};
    WaylandPinch state;
    state.window = reinterpret_cast<wl_surface*>(&surfaces[0]);
    auto* decoration = reinterpret_cast<wl_surface*>(&surfaces[1]);
    const zwp_pointer_gesture_pinch_v1_listener& listener = wayland_pinch_listener();
    const auto update = [&](double scale) {
        listener.update(&state, nullptr, 0, 0, 0, wl_fixed_from_double(scale), 0);
        handle_queued_pinches(shell);
    };

    SheetCamera expected = camera();
    listener.begin(&state, nullptr, 1, 0, state.window, 2);
    update(1.25);
    expected = zoomed(expected, 1.25, shell.cursor.first, shell.cursor.second);
    expect_camera(expected, "first update");
    shell.cursor = {100, 500};
    update(1.5);
    expected = zoomed(expected, 1.5 / 1.25, 100, 500);
    expect_camera(expected, "second update");
    listener.end(&state, nullptr, 2, 0, 0);

    // A pinch begun over the window's decorations is not the letter's.
    listener.begin(&state, nullptr, 3, 0, decoration, 2);
    update(2.0);
    listener.end(&state, nullptr, 4, 0, 0);
    expect_camera(expected, "over the decorations");
}

TEST_F(PinchTest, TwoFingersOnATouchScreenZoomAroundTheirCentre) {
    shell.window_pixels = {1000, 700};
    const auto gesture = [](std::uint16_t fingers, float distance, float x, float y) {
        SDL_MultiGestureEvent e{};
        e.type = SDL_MULTIGESTURE;
        e.numFingers = fingers;
        e.dDist = distance;
        e.x = x;
        e.y = y;
        return e;
    };
    const std::optional<PinchInput> apart =
        multigesture_pinch(gesture(2, 0.1f, 0.25f, 0.5f), shell.window_pixels);
    ASSERT_TRUE(apart);
    EXPECT_FLOAT_EQ(static_cast<float>(apart->delta), 0.1f);
    EXPECT_EQ(apart->at, (std::pair{250.0f, 350.0f}));
    EXPECT_FALSE(multigesture_pinch(gesture(3, 0.1f, 0.5f, 0.5f), shell.window_pixels));
    EXPECT_FALSE(multigesture_pinch(gesture(2, 0, 0.5f, 0.5f), shell.window_pixels));

    const SheetCamera expected = zoomed(camera(), 1 + apart->delta, 250, 350);
    handle_pinch(shell, *apart);
    expect_camera(expected, "apart");
}

TEST_F(PinchTest, NothingWhileTheLockIsClosedOrNoLetterIsOpen) {
    const SheetCamera before = camera();
    shell.app.lock_state.stage = LockState::Stage::Locked;
    handle_pinch(shell, PinchInput{0.5, std::pair{300.0f, 200.0f}});
    shell.app.lock_state.stage = LockState::Stage::Checking;
    handle_pinch(shell, PinchInput{0.5, std::nullopt});
    expect_camera(before, "locked");
    EXPECT_FALSE(shell.redraw_wanted);

    shell.app.lock_state.stage = LockState::Stage::Open;
    shell.app.letter_app.reset();
    handle_pinch(shell, PinchInput{0.5, std::pair{300.0f, 200.0f}});
    EXPECT_FLOAT_EQ(camera().zoom, before.zoom);
    EXPECT_FALSE(shell.redraw_wanted);
}

TEST_F(PinchTest, APinchEndingAt105SnapsBackToOneOnceItHasRestedAndFramesKeepComingTillThen) {
    ASSERT_TRUE(frame());
    ASSERT_EQ(shell.painted_screen, "Letter");
    ASSERT_TRUE(camera().has_geometry);
    test::advance_clock(1s);
    ASSERT_TRUE(frame());

    for (const auto& [evtype, scale] :
         std::vector<std::pair<int, double>>{{XI_GesturePinchBegin, 1.0},
                                             {XI_GesturePinchUpdate, 1.03},
                                             {XI_GesturePinchUpdate, 1.05},
                                             {XI_GesturePinchEnd, 1.05}}) {
        XPinchEvent(xi, evtype, scale, W / 2.0, H / 2.0).feed(shell);
        test::advance_clock(10ms);
        ASSERT_TRUE(frame());
    }
    EXPECT_FLOAT_EQ(camera().zoom, 1.05f);

    // The window keeps drawing while the pinch rests, so the snap is reached.
    for (int i = 0; i < 13; ++i) {
        EXPECT_TRUE(shell.painter.is_animating()) << i;
        test::advance_clock(10ms);
        ASSERT_TRUE(frame());
    }
    EXPECT_FLOAT_EQ(camera().zoom, 1.05f);  // 0.14 s after its last change
    test::advance_clock(20ms);
    ASSERT_TRUE(frame());
    EXPECT_EQ(camera().zoom, 1.0f);
    EXPECT_TRUE(camera().animate);
}

}  // namespace
}  // namespace qw
