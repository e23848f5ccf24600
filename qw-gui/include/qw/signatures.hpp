#pragma once
// Signatures in a letter's signature space, drawn onto a page picture after it was tinted: pen
// strokes in reddish-brown ink, broad-nib strokes in dark brown, or a PNG picture. What cannot be
// drawn is left out silently.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "qw/frame.hpp"
#include "qw/length.hpp"
#include "qw/path.hpp"

namespace qw {

struct PenPoint {
    float x = 0;
    float y = 0;
    bool operator==(const PenPoint&) const = default;
};

// One stroke of the Drawn signature, in stroke units with y growing downward.
struct PenStroke {
    bool split = false;  // the pen lifts once, at `gap` of the stroke
    float gap = 0;
    float start_x = 0;
    float start_y = 0;
    float end_x = 0;
    float end_y = 0;
    float bow = 0;     // how far the middle bends to one side
    float wobble = 0;  // the hand's tremor
    float width = 0;   // the full width near the start
};

// One stroke of the Sample signature, in sample units with y growing downward.
struct SampleStroke {
    std::vector<PenPoint> points;
    std::size_t samples_per_segment = 1;
    bool tapered = false;
};

const std::vector<PenStroke>& drawn_signature_strokes();
const std::vector<SampleStroke>& sample_signature_strokes();

// Stroke k's centre line at t (0 to 1), in stroke units.
PenPoint drawn_stroke_centre(const PenStroke& stroke, std::size_t k, float t);

// The space's top left corner and its bottom are thousandths of a point from the page's top left.
void draw_drawn_signature(Frame& page, Length left, Length top, Length bottom,
                          float pixels_per_inch);
void draw_sample_signature(Frame& page, Length left, Length top, Length bottom,
                           float pixels_per_inch);
// The picture keeps its proportions, scaled to the space's height but never past `right`, the
// text's right edge.
void draw_signature_picture(Frame& page, std::span<const unsigned char> png, Length left,
                            Length top, Length bottom, Length right, float pixels_per_inch);

// The program's own signature picture, decoded on first use and kept for the run; null when it
// does not decode.
const Frame* builtin_signature();
// Multiplies the built-in picture onto a black-on-white page, scaled to the space's height, so
// that its white leaves the page as it was.
void draw_builtin_signature(Frame& page, Length left, Length top, Length bottom,
                            float pixels_per_inch);

// The uniform Catmull–Rom curve through the points, c samples a segment: (n − 1) × c + 1
// points, every control point among them.
std::vector<PenPoint> catmull_rom_points(std::span<const PenPoint> points, std::size_t c);
// The two edges of a broad nib held at `nib` (a unit vector) at sample i.
std::pair<PenPoint, PenPoint> nib_edge_points(std::span<const PenPoint> samples, PenPoint nib,
                                              bool tapered, std::size_t i);
// Adds a sampled stroke's outline to the path, one quadrilateral a sample.
void nib_ribbon(Path& path, std::span<const PenPoint> samples, bool tapered);

}  // namespace qw
