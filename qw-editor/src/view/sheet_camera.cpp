/*
 * Keeps the zoom and pan of a sheet shown in a window, and holds both within bounds so the sheet
 * can't be lost from view. The geometry comes in through set_geometry, which refits the current
 * zoom and pan to it; until then zooming works with a fixed limit of 3 and scrolling does nothing.
 * Zoom steps pass through zoom_to, and zooming, scrolling and new geometry end in the same pan
 * clamp. The animate flag tells whether the latest move should glide or jump.
 */
#include "qw/view/sheet_camera.hpp"

#include <cmath>
#include <vector>

namespace qw {
namespace {

// A fit this close to 1 is the sheet as it lies.
constexpr float kFitAbove = 1.02f;

bool fits_above_one(float fit_zoom) {
    return std::isfinite(fit_zoom) && fit_zoom > kFitAbove;
}

// Clamps that let a value that is not a number fall to the bound.
float at_least(float v, float lo) {
    return std::fmax(v, lo);
}
float at_most(float v, float hi) {
    return std::fmin(v, hi);
}

}  // namespace

void SheetCamera::reset() {
    has_geometry = false;
    zoom = 1;
    pan_x = 0;
    pan_y = 0;
    animate = true;
}

float SheetCamera::max_zoom() const {
    return fits_above_one(fit_zoom) ? 3 * fit_zoom : 3.0f;
}

float SheetCamera::fit() const {
    return has_geometry && fits_above_one(fit_zoom) ? fit_zoom : 1.0f;
}

void SheetCamera::set_geometry(const SheetGeometry& g) {
    has_geometry = true;
    page_width = g.page_width;
    page_height = g.page_height;
    centre_x = g.centre_x;
    centre_y = g.centre_y;
    window_width = g.window_width;
    window_height = g.window_height;
    fit_zoom = g.fit_zoom;
    const float was_zoom = zoom;
    const float was_x = pan_x;
    const float was_y = pan_y;
    zoom = at_most(at_least(zoom, 1), max_zoom());
    clamp_pan();
    // A correction forced by new geometry, such as a resized window, should jump into place, so
    // animation goes off if anything moved.
    if (zoom != was_zoom || pan_x != was_x || pan_y != was_y) animate = false;
}

bool SheetCamera::zoom_step(bool in) {
    const float f = fit();
    std::vector<float> stops{1};
    // Near-duplicates are dropped. With a fit of 1 the stops are 1, 1.5, 2 and 3; with a fit of 2
    // they are 1, 2, 3, 4 and 6.
    for (const float stop : {f, 1.5f * f, 2 * f, 3 * f})
        if (stop > 1.01f * stops.back()) stops.push_back(stop);
    float target = in ? (has_geometry ? max_zoom() : 3.0f) : 1.0f;
    if (in) {
        for (const float stop : stops)
            if (stop > 1.01f * zoom) {
                target = stop;
                break;
            }
    } else {
        // Stops ascend, so running on without a break leaves the largest one that is more than 1%
        // below the zoom.
        for (const float stop : stops)
            if (stop < zoom / 1.01f) target = stop;
    }
    if (target == zoom) return false;
    if (has_geometry)
        zoom_to(true, target, window_width * 0.5f, window_height * 0.5f);
    else
        zoom_to(true, target, 0, 0);
    return true;
}

void SheetCamera::zoom_to(bool animate_it, float to, float x, float y) {
    const float limit = has_geometry ? max_zoom() : 3.0f;
    const float next = at_most(at_least(to, 1), limit);
    // Without geometry the centre is taken to be the point itself, so the pan simply scales by k.
    const float mx = has_geometry ? centre_x : x;
    const float my = has_geometry ? centre_y : y;
    // The sheet point under (x, y) stays under it.
    const float k = next / zoom;
    // The sheet's centre lies at pan + centre, and its distance from the point grows by k. With
    // centre 400, point 500, pan 0 and k 2, the pan becomes -100: the centre moves to 300, twice
    // as far from 500.
    pan_x = (pan_x + mx - x) * k + x - mx;
    pan_y = (pan_y + my - y) * k + y - my;
    zoom = next;
    animate = animate_it;
    clamp_pan();
}

void SheetCamera::clamp_pan() {
    if (!has_geometry) {
        if (zoom <= 1) {
            pan_x = 0;
            pan_y = 0;
        }
        return;
    }
    // A sheet wider than the window may move until its edge meets the window's. With page 600,
    // zoom 2, window 800 and centre 400, the pan runs from -200 to 200.
    const auto clamp_axis = [this](float& pan, float page, float area, float centre) {
        const float s = page * zoom;
        if (area >= s)
            pan = 0;
        else
            pan = at_most(at_least(pan, area - s / 2 - centre), s / 2 - centre);
    };
    clamp_axis(pan_x, page_width, window_width, centre_x);
    clamp_axis(pan_y, page_height, window_height, centre_y);
}

bool SheetCamera::scroll_page(bool down) {
    if (!has_geometry) return false;
    const float step = std::round(2 * window_height / 3);
    if (!std::isfinite(step)) return false;
    const float was_x = pan_x;
    const float was_y = pan_y;
    // A smaller pan raises the sheet and shows more of its lower part.
    pan_y = down ? pan_y - step : pan_y + step;
    clamp_pan();
    if (pan_x != was_x || pan_y != was_y) animate = true;
    // Judged after clamping, so a sheet already at its end reports false.
    return std::fabs(pan_y - was_y) > 0.5f;
}

}  // namespace qw
