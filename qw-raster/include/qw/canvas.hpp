#pragma once
// Drawing on a Frame with the rasteriser: a context over the frame's own pixels for as long as
// the Canvas lives. Pixels written directly while a Canvas exists need `mark_dirty`.
#include <cairo.h>

#include "qw/frame.hpp"
#include "qw/path.hpp"

namespace qw {

class Canvas {
  public:
    explicit Canvas(Frame& frame);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // False when the rasteriser refused the frame.
    bool ok() const;
    cairo_t* cr() const { return cr_; }
    Frame& frame() const { return frame_; }
    void mark_dirty();

  private:
    Frame& frame_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// A rasteriser surface over a frame's pixels, to draw from (the frame must outlive it and stay
// unchanged while it is in use). Null when the rasteriser refuses it.
struct FrameSurface {
    explicit FrameSurface(const Frame& frame);
    ~FrameSurface();
    FrameSurface(const FrameSurface&) = delete;
    FrameSurface& operator=(const FrameSurface&) = delete;

    cairo_surface_t* surface = nullptr;
};

// Adds the path to the context's current path under its current transform.
void append_path(cairo_t* cr, const Path& path);
// Adds the path scaled by (sx, sy) and then moved by (dx, dy), for a context whose transform is
// the identity: the rasteriser then has no transform of its own to apply to every point.
void append_path(cairo_t* cr, const Path& path, double sx, double sy, double dx, double dy);

}  // namespace qw
