#pragma once
// Zoom and pan of the open letter's sheet on the letters screen, in window pixels. The painter
// hands it the sheet's geometry every frame and reads the zoom and pan back; keys, pinches, drags
// and page turns change them between frames.
namespace qw {

// The sheet and the area it may fill, as the painter measures them each frame.
struct SheetGeometry {
    float page_width = 0;  // the sheet's picture at zoom 1
    float page_height = 0;
    float centre_x = 0;  // the sheet's centre in the window while the pan is 0
    float centre_y = 0;
    float window_width = 0;   // the area the zoomed sheet may fill
    float window_height = 0;  // (the window less the band of the letter lines)
    float fit_zoom = 0;       // the zoom at which the sheet fills that area
};

struct SheetCamera {
    bool has_geometry = false;
    float page_width = 0;
    float page_height = 0;
    float centre_x = 0;
    float centre_y = 0;
    float window_width = 0;
    float window_height = 0;
    float fit_zoom = 0;
    float zoom = 1;
    float pan_x = 0;  // of the sheet's centre from centre_x
    float pan_y = 0;
    bool animate = true;  // the painter eases to the last change instead of jumping

    // The camera of a letter just opened: no geometry yet, the whole sheet at rest.
    void reset();
    // Takes the frame's geometry; a view it has to move is moved at once, not eased.
    void set_geometry(const SheetGeometry& measured);
    // 3 times the fitting zoom, or 3 when the sheet already fits at zoom 1.
    float max_zoom() const;
    // The zoom at which the sheet fills its area, or 1 when that is about the sheet as it lies.
    float fit() const;
    // One zoom stop in or out; false when the zoom stayed.
    bool zoom_step(bool in);
    // Zooms to `to` (kept to 1 … the limit), keeping the window point (x, y) where it is.
    void zoom_to(bool animate_it, float to, float x, float y);
    // A sheet larger than its area covers it edge to edge; one that fits rests at its centre.
    void clamp_pan();
    // Two thirds of the area down or up; false when the sheet moved no more than half a pixel.
    bool scroll_page(bool down);
};

}  // namespace qw
