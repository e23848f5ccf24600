#pragma once
// Zoom and pan of the letter sheets.
namespace qw {

struct SheetCamera {
    bool active = false;
    double fit_zoom = 0.0;
    double zoom = 1.0;
    double pan_x = 0.0;
    double pan_y = 0.0;
    bool snapped = false;
};

}  // namespace qw
