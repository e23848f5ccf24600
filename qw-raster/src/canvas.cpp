/*
 * Lends a frame's own pixel memory to cairo, as a context to draw with or as a surface to draw
 * from. Neither way copies pixels, so the frame's words must stay in place while the wrapper
 * lives. The append_path pair replays a stored path into a context and leaves the filling to the
 * caller.
 */
#include "qw/canvas.hpp"

namespace qw {

Canvas::Canvas(Frame& frame) : frame_(frame) {
    surface_ = cairo_image_surface_create_for_data(
        frame.bytes(), CAIRO_FORMAT_ARGB32, static_cast<int>(frame.width()),
        static_cast<int>(frame.height()), static_cast<int>(frame.stride_bytes()));
    cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
    // The context goes first, since it holds a reference to the surface; the flush then completes
    // any pending drawing into the frame's memory.
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

bool Canvas::ok() const {
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

void Canvas::mark_dirty() {
    cairo_surface_mark_dirty(surface_);
}

FrameSurface::FrameSurface(const Frame& frame) {
    // The rasteriser only reads a surface it draws from.
    auto* pixels = const_cast<unsigned char*>(frame.bytes());
    surface = cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_ARGB32, static_cast<int>(frame.width()),
        static_cast<int>(frame.height()), static_cast<int>(frame.stride_bytes()));
    // A refused surface is still an object that must be released; null is what users of
    // FrameSurface test for.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
}

FrameSurface::~FrameSurface() {
    if (surface) cairo_surface_destroy(surface);
}

void append_path(cairo_t* cr, const Path& path, double sx, double sy, double dx, double dy) {
    // Index of the next unread point: for Move, Line, Cubic, Close it stands at 0, 1, 2 and 5.
    std::size_t p = 0;
    auto x = [&](std::size_t i) { return sx * path.points[i].x + dx; };
    auto y = [&](std::size_t i) { return sy * path.points[i].y + dy; };
    for (Path::Op op : path.ops) {
        switch (op) {
            case Path::Op::Move:
                cairo_move_to(cr, x(p), y(p));
                p += 1;
                break;
            case Path::Op::Line:
                cairo_line_to(cr, x(p), y(p));
                p += 1;
                break;
            case Path::Op::Cubic:
                cairo_curve_to(cr, x(p), y(p), x(p + 1), y(p + 1), x(p + 2), y(p + 2));
                p += 3;
                break;
            case Path::Op::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

void append_path(cairo_t* cr, const Path& path) {
    append_path(cr, path, 1, 1, 0, 0);
}

}  // namespace qw
