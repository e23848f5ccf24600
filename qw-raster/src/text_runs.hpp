#pragma once
// What the page rasteriser and the line drawing share: filling a run's glyphs and its rule.
#include <cairo.h>

#include "qw/glyphs.hpp"
#include "qw/length.hpp"

namespace qw {

// Curves are flattened to within a quarter of a pixel: finer costs much and shows nothing.
inline constexpr double glyph_tolerance = 0.25;

// Where a run's glyphs go: glyph origins at origin_px + (pen + x offset) × unit_px across and
// baseline_px − y offset × unit_px down, the pen starting at pen_units; outlines scaled by
// glyph_scale pixels per font unit.
struct RunPlacement {
    double origin_px = 0;
    Length pen_units = 0;
    double unit_px = 0;
    double baseline_px = 0;
    double glyph_scale = 0;
};

// Fills each glyph's outline by itself with the context's source.
void fill_run_glyphs(cairo_t* cr, GlyphCache& cache, const GlyphRun& run, const RunPlacement& at);

// Fills a rectangle; one of no size or not finite is left out.
void fill_rule(cairo_t* cr, double x, double y, double width, double height);

}  // namespace qw
