#include "qw/view/sheet_camera.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

// A sheet 400 × 600 at zoom 1, centred at (500, 400) in an area 1000 × 800.
SheetCamera with_fit(float fit) {
    SheetCamera camera;
    camera.set_geometry({400, 600, 500, 400, 1000, 800, fit});
    return camera;
}

// Steps until the camera says the zoom stayed; every zoom it stopped at.
std::vector<float> steps(SheetCamera camera, bool in) {
    std::vector<float> zooms;
    for (int i = 0; i < 8 && camera.zoom_step(in); ++i) zooms.push_back(camera.zoom);
    return zooms;
}

TEST(SheetCamera, ZoomStepsGoThroughTheStopsOfTheFit) {
    struct Case {
        const char* name;
        bool geometry;
        float fit;
        float from;
        std::vector<float> in;
        std::vector<float> out;
        float limit;
    };
    const float f = 1.3f;
    for (const Case& c : {
             Case{"no geometry", false, 0, 1, {1.5f, 2, 3}, {}, 3},
             Case{"no geometry from 3", false, 0, 3, {}, {2, 1.5f, 1}, 3},
             Case{"fit 1", true, 1, 1, {1.5f, 2, 3}, {}, 3},
             Case{"fit 1 from 3", true, 1, 3, {}, {2, 1.5f, 1}, 3},
             Case{"fit 1.3", true, f, 1, {f, 1.5f * f, 2 * f, 3 * f}, {}, 3 * f},
             Case{"fit 1.3 from the top", true, f, 3 * f, {}, {2 * f, 1.5f * f, f, 1}, 3 * f},
             // Not above 1.02: the sheet as it lies.
             Case{"fit 1.01", true, 1.01f, 1, {1.5f, 2, 3}, {}, 3},
             Case{"between 1 and the fit", true, f, 1.2f, {f, 1.5f * f, 2 * f, 3 * f}, {1}, 3 * f},
         }) {
        SheetCamera camera = c.geometry ? with_fit(c.fit) : SheetCamera{};
        camera.zoom = c.from;
        EXPECT_EQ(steps(camera, true), c.in) << c.name;
        EXPECT_EQ(steps(camera, false), c.out) << c.name;
        EXPECT_EQ(camera.zoom_step(true) ? 0 : 1, c.in.empty() ? 1 : 0) << c.name;
        if (c.geometry) {
            EXPECT_EQ(camera.max_zoom(), c.limit) << c.name;
        }
        // zoom_to keeps to 1 … the limit.
        for (const auto& [asked, stored] : {std::pair{0.5f, 1.0f}, {99.0f, c.limit}}) {
            SheetCamera to = camera;
            to.zoom_to(false, asked, 0, 0);
            EXPECT_EQ(to.zoom, stored) << c.name << " " << asked;
        }
    }
    // A step is eased; no step leaves the flag alone.
    SheetCamera camera = with_fit(1);
    camera.animate = false;
    EXPECT_TRUE(camera.zoom_step(true));
    EXPECT_TRUE(camera.animate);
}

TEST(SheetCamera, PansKeepALargerSheetOverItsAreaAndAFittingOneAtItsCentre) {
    // A sheet 600 wide centred at 500 in an area 1000 wide, zoomed to 2 about (700, 400): the
    // point stays put at a pan of -200, but the sheet's right edge may come no further in than
    // the area's, 100 px.
    SheetCamera camera;
    camera.set_geometry({600, 900, 500, 450, 1000, 900, 1});
    camera.zoom_to(true, 2, 700, 400);
    EXPECT_EQ(camera.zoom, 2);
    EXPECT_EQ(camera.pan_x, -100);
    EXPECT_EQ(camera.pan_y, 50);  // (0 + 450 - 400) × 2 + 400 - 450
    EXPECT_TRUE(camera.animate);

    // Narrower than the area at this zoom: pan 0 whatever was asked.
    SheetCamera narrow;
    narrow.set_geometry({400, 600, 500, 400, 1000, 800, 1});
    narrow.zoom_to(false, 2, 0, 0);
    narrow.pan_x = 345;
    narrow.clamp_pan();
    EXPECT_EQ(narrow.pan_x, 0);

    // Without geometry only zoom 1 centres the sheet.
    SheetCamera none;
    none.pan_x = 5;
    none.clamp_pan();
    EXPECT_EQ(none.pan_x, 0);
    none.zoom = 2;
    none.pan_x = 5;
    none.clamp_pan();
    EXPECT_EQ(none.pan_x, 5);

    // A sheet taller than its area: a page turned forwards shows its top, one turned back its
    // bottom.
    SheetCamera tall;
    tall.set_geometry({400, 1000, 500, 300, 1000, 600, 1});
    const float far = 85070591730234615865843651857942052864.0f;  // 2^126
    tall.pan_y = far;
    tall.clamp_pan();
    EXPECT_EQ(tall.centre_y + tall.pan_y - 500, 0);
    tall.pan_y = -far;
    tall.clamp_pan();
    EXPECT_EQ(tall.centre_y + tall.pan_y + 500, 600);
}

TEST(SheetCamera, APageScrollMovesTwoThirdsOfTheAreaUntilTheSheetEnds) {
    // At zoom 3 the sheet is 1800 high in an area 600 high: it pans from -600 to 600 about its
    // centre at 300.
    SheetCamera camera;
    camera.set_geometry({300, 600, 500, 300, 1000, 600, 1});
    camera.zoom_to(false, 3, 500, 300);
    ASSERT_EQ(camera.pan_y, 0);
    EXPECT_TRUE(camera.scroll_page(true));
    EXPECT_EQ(camera.pan_y, -400);
    EXPECT_TRUE(camera.animate);
    EXPECT_TRUE(camera.scroll_page(true));
    EXPECT_EQ(camera.pan_y, -600);
    camera.animate = false;
    EXPECT_FALSE(camera.scroll_page(true));  // at the lower end
    EXPECT_FALSE(camera.animate);
    EXPECT_EQ(camera.pan_y, -600);
    EXPECT_TRUE(camera.scroll_page(false));
    EXPECT_EQ(camera.pan_y, -200);

    SheetCamera none;
    EXPECT_FALSE(none.scroll_page(true));
}

TEST(SheetCamera, ANewFittingMovesTheViewAtOnceAndResetComesBackToTheOpenedState) {
    SheetCamera camera = with_fit(1.3f);
    camera.zoom_to(true, 3 * 1.3f, 500, 400);
    ASSERT_EQ(camera.zoom, 3 * 1.3f);
    // The same geometry again changes nothing: the ease goes on.
    camera.set_geometry({400, 600, 500, 400, 1000, 800, 1.3f});
    EXPECT_TRUE(camera.animate);
    // A smaller window fits the sheet at 1.1: the zoom comes down to the new limit at once.
    camera.set_geometry({400, 600, 500, 400, 800, 660, 1.1f});
    EXPECT_EQ(camera.zoom, 3 * 1.1f);
    EXPECT_FALSE(camera.animate);

    camera.pan_x = 12;
    camera.reset();
    EXPECT_FALSE(camera.has_geometry);
    EXPECT_EQ(camera.zoom, 1);
    EXPECT_EQ(camera.pan_x, 0);
    EXPECT_EQ(camera.pan_y, 0);
    EXPECT_TRUE(camera.animate);
}

}  // namespace
}  // namespace qw
