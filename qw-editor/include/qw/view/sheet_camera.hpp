#pragma once
// Zoom and pan of the letter sheets.
namespace qw {

// The measurements of the page and the window the sheets are drawn in.
struct SheetGeometry {
    double page_width = 0.0;
    double page_height = 0.0;
    double view_x = 0.0;
    double view_y = 0.0;
    double view_width = 0.0;
    double view_height = 0.0;
    double fit_zoom = 0.0;
};

struct SheetCamera {
    bool active = false;
    double fit_zoom = 0.0;
    double zoom = 1.0;
    double pan_x = 0.0;
    double pan_y = 0.0;
    bool snapped = false;
    bool pan_axis = false;  // which axis the pointer moves the sheets along
    SheetGeometry geometry;

    // Takes new geometry and keeps the zoom and the pan within it.
    void set_geometry(const SheetGeometry& measured);
    // Keeps the zoomed page inside the window.
    void clamp_pan();
    // Zooms to `to` (1 to 3 times the fitting zoom), keeping the point (x, y) where it is.
    void zoom_to(bool snap, double to, double x, double y);
    // Up (-1) or down (1) by a step of the zoomed page; false when it did not move.
    bool scroll_page(int direction);
    // In (1) or out (-1) by one zoom stop; false when it did not change.
    bool zoom_step(int direction);
};

}  // namespace qw
