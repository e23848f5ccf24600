// Stand-in until the letter sheets' view is built: zoom and pan kept within the window.
#include "qw/view/sheet_camera.hpp"

#include <algorithm>
#include <cmath>

namespace qw {

void SheetCamera::set_geometry(const SheetGeometry& measured) {
    geometry = measured;
    active = measured.view_width > 0.0 && measured.view_height > 0.0;
    fit_zoom = measured.fit_zoom;
    zoom_to(snapped, zoom, measured.view_width / 2, measured.view_height / 2);
}

void SheetCamera::clamp_pan() {
    const double spare_x = std::max(0.0, (geometry.page_width * zoom - geometry.view_width) / 2);
    const double spare_y = std::max(0.0, (geometry.page_height * zoom - geometry.view_height) / 2);
    pan_x = std::clamp(pan_x, -spare_x, spare_x);
    pan_y = std::clamp(pan_y, -spare_y, spare_y);
}

void SheetCamera::zoom_to(bool snap, double to, double x, double y) {
    const double most = active && std::isfinite(fit_zoom) && fit_zoom > 0.0 ? 3.0 * fit_zoom : 3.0;
    const double next = std::clamp(to, 1.0, std::max(1.0, most));
    const double ratio = zoom > 0.0 ? next / zoom : 1.0;
    // The point under (x, y) stays there.
    pan_x = x - (x - pan_x) * ratio;
    pan_y = y - (y - pan_y) * ratio;
    zoom = next;
    snapped = snap;
    clamp_pan();
}

}  // namespace qw
