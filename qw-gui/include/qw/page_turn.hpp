#pragma once
// A leaf of the book turning over: its lower outer corner lifts and rolls over a small cylinder,
// the leaf swings about the spine and flattens again, casting a soft shadow, its back showing a
// second picture or its own print faintly through the paper. The leaf is cut into flat strips
// across the roll, each painted with one affine map by scan lines, in row bands on scoped
// threads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qw/frame.hpp"

namespace qw {

// What the page view hands the turn. The pictures are read only and are not the frame drawn on.
struct TurnSetup {
    const Frame& front;  // the leaf is its rectangle at column `offset`, row 0, width × height
    const Frame* back = nullptr;  // what the leaf's back shows: its rectangle at (0, 0)
    std::int32_t left = 0;        // first frame column the turn may draw in
    std::int32_t right = 0;       // column after the last one
    std::uint32_t offset = 0;     // the leaf's column in front
    float fold = 0;               // frame x of the spine the leaf swings about
    float half_gap = 0;           // from the spine to the leaf's inner edge
    std::int32_t top = 0;         // frame y of the leaf's top edge
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

using TurnPoint = std::pair<float, float>;

// One flat strip of the leaf between two values of the fold coordinate g.
struct TurnPiece {
    std::vector<TurnPoint> source;  // outline in leaf coordinates, convex
    std::vector<TurnPoint> screen;  // after the roll and the swing, in frame coordinates
    std::vector<TurnPoint> shadow;  // its shadow in frame coordinates
    float start = 0;
    float end = 0;
    float shade_start = 1;  // brightness at the two edges, 0.8 to 1
    float shade_end = 1;
    float depth = 0;   // mean depth of the vertices
    float facing = 1;  // 0 or above: the front faces the viewer
};

// The motion at one moment: the fold line's tilt (its cosine and sine), the reach of the roll
// from the corner (width, height), the roll's radius and the swing about the spine.
struct TurnMotion {
    float width = 0;
    float height = 0;
    float cos_tilt = 1;
    float sin_tilt = 0;
    float reach = 0;
    float radius = 0;
    float cos_swing = 1;
    float sin_swing = 0;

    // The fold coordinate of a leaf point: 0 on the fold line, growing towards the corner.
    float fold_coordinate(float x, float y) const {
        return (x - width) * cos_tilt + (y - height) * sin_tilt + reach;
    }
};

TurnMotion turn_motion(float width, float height, float t);

// Appends the breaks of the rolled part: min(k × π × r ÷ 48, reach) for k = 0 … 48.
void curl_breakpoints(std::vector<float>& breaks, float radius, float reach);

// A strip's place on the curled leaf: its first fold coordinate, where that lies on the profile
// (along the fold normal and in height) and how both change with g across the strip.
struct StripProfile {
    float start = 0;
    float position = 0;
    float lift = 0;
    float d_position = 0;
    float d_lift = 0;
};

struct TurnVertex {
    float x = 0;
    float y = 0;
    float z = 0;  // depth, towards the viewer
};

// The strip's source points carried onto the roll and swung about the spine.
std::vector<TurnVertex> turn_vertices(std::span<const TurnPoint> source, const TurnMotion& motion,
                                      const TurnSetup& setup, const StripProfile& strip);

// The strips of the leaf at progress t, in painting order (by depth, a stable sort in the total
// order of floats).
std::vector<TurnPiece> turn_pieces(const TurnSetup& setup, float t);

// What every band of one turn shares, read only.
struct PageTurnScene {
    const TurnSetup& setup;
    TurnMotion motion;
    float x0 = 0;  // the columns the turn may draw in, [x0, x1)
    float x1 = 0;
    std::uint32_t paper = 0;  // front's pixel at (offset + 1, 0): the paper the print shows on
    std::vector<TurnPiece> pieces;
};

// The scene of the leaf at progress t over the frame. The setup must have a leaf of at least one
// pixel inside its pictures, and outlives the scene.
PageTurnScene page_turn_scene(const Frame& frame, const TurnSetup& setup, float t);

// A band's rows [first, end) of a frame `width` words wide; `mask` covers the columns
// [mask_x, mask_x + mask_width) of those rows.
struct TurnBand {
    std::span<std::uint32_t> pixels;
    std::size_t first = 0;
    std::size_t end = 0;
    std::uint32_t width = 0;
};

// Marks with 1 the mask bytes of the pixels of rows [first, end) whose centres the polygon
// covers, within the column range.
void mark_polygon(std::span<const TurnPoint> polygon, std::size_t vertex_count, std::size_t first,
                  std::size_t end, std::span<std::uint8_t> mask, std::int64_t mask_x,
                  std::size_t mask_width, float x0, float x1);

// Paints the strip's pixels of the band, written rather than blended.
void paint_turn_piece(std::span<const TurnPoint> screen, const TurnPiece& piece,
                      const PageTurnScene& scene, TurnBand band);

// One band: the shadows darkened once through a mask, then every strip painted over them.
void page_turn_band(const PageTurnScene& scene, TurnBand band);

// Runs page_turn_band over bands of rows_per_band rows on the band threads. Throws BandFault.
void page_turn_bands(const PageTurnScene& scene, std::span<std::uint32_t> pixels,
                     std::size_t rows_per_band, std::uint32_t width, std::uint32_t height);

// Draws the leaf at progress t (0 flat on the right of the spine, 1 flat on the left) and its
// shadow over the frame, on min(processors, 8) bands. The front must hold the leaf and the
// paper pixel, the back (when given) the leaf's size.
void draw_page_turn(Frame& frame, const TurnSetup& setup, float t);
void draw_page_turn(Frame& frame, const TurnSetup& setup, float t, std::size_t processors);

}  // namespace qw
