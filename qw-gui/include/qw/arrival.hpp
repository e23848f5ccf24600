#pragma once
// A letter arriving or being posted: its wax seal, the scene prepared once from a picture of its
// page, any moment of its 2.75-s timeline, and the letter lying folded and sealed.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "qw/frame.hpp"
#include "qw/glyphs.hpp"
#include "qw/painter.hpp"
#include "qw/path.hpp"

namespace qw {

// The wax seal that closes a letter, painted into a square transparent picture.

// Where the crack runs from left to right, in seal radii below the centre.
inline constexpr std::array<float, 11> CRACK_PROFILE{0.03f, 0.09f, 0.02f, 0.07f, 0.015f, 0.06f,
                                                     0.10f, 0.03f, 0.08f, 0.02f, 0.05f};

// The crack's height in radii at u in [0, 1] across its span, followed piece by piece.
float crack_height(float u);
// The crack line's y at column x of a seal picture with centre c and radius r.
float crack_y(float x, float c, float r);

// The side of the square picture a seal of diameter s is painted in.
std::uint32_t seal_side(float s);

// The seal's wavy rim about (centre, centre), r × k from it on average.
std::expected<Path, std::string> seal_outline(float centre, float r, float k);

// The seal of diameter s, whole or cracked; a failure answers the step's short message.
std::expected<Frame, std::string> draw_seal(GlyphCache& cache, bool cracked, float s);

// A copy of the seal keeping only the pixels above the crack line, or only those on and below it.
Frame split_seal(const Frame& seal, bool keep_upper, float s);

// The piece of the cracked seal that lifts off: the pixels above the crack line raised by 0.06
// radii.
Frame seal_top_piece(const Frame& cracked, float s);

// Where a page lies in the frame it is cut from.
struct PageRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A letter lying under the arriving one: its offset in pixels and its angle in degrees.
struct PileOffset {
    float dx = 0;
    float dy = 0;
    float angle = 0;
};

// The pictures of one folded letter, prepared once from a picture of its page; the animation's
// frames only blend them.
struct LetterScene {
    Frame page;                // the frame's pixels inside the page rectangle
    Frame page_margin;         // the same reaching one pixel left and above, two right and below
    Frame top_front;           // the page above the upper fold, the row at the fold first
    Frame bottom_front;        // the page below the lower fold
    Frame flap_plain;          // the top flap's outside with the name, transparent below
    Frame flap_broken;         // the same with the broken seal's upper part
    Frame bottom_back_plain;   // the bottom flap's outside
    Frame bottom_back_broken;  // the same with the broken seal's lower part upside down
    Frame folded_whole;
    Frame folded_broken;
    Frame folded_plain;
    Frame half_open_plain;   // the middle section with the bottom flap folded over it
    Frame half_open_broken;  // the same with the broken seal's lower part
    Frame seal_whole;
    Frame seal_broken;
    Frame seal_top_piece;  // the piece of the broken seal that lifts off
    Frame backdrop;        // the dark vignette behind the letter, of the frame's size
    Frame shadow;          // the folded letter's soft shadow

    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::int32_t page_x = 0;
    std::int32_t page_y = 0;
    std::uint32_t fold_top = 0;
    std::uint32_t fold_bottom = 0;
    float seal_x = 0;  // the seal pictures' left edge on the page
    float seal_y = 0;  // their top edge below the folded letter's top
    float seal_size = 0;
    Rgb background;
    bool seal_already_broken = false;  // the caller's, set right after the build

    // Cuts the letter from `frame`; a failure answers the short message of the step.
    static std::expected<LetterScene, std::string> build(GlyphCache& cache, const Frame& frame,
                                                         PageRect page, Rgb paper, Rgb ink,
                                                         Rgb darker, Rgb background,
                                                         const std::optional<std::string>& name);

    // The letter lying folded and sealed on the background, of the frame's size.
    static Frame sealed_picture(const LetterScene& scene);

    // Paints the letter's animation at t seconds of its 2.75-s timeline into the frame: arriving
    // (t running forward) or being posted (the same timeline seen backwards), over the pile, on
    // the backdrop or over what the frame holds.
    static void draw(const LetterScene& scene, Frame& frame, bool posting,
                     std::span<const PileOffset> pile, bool backdrop, float t);
};

// Where the camera looks at the flaps from.
struct FlapCamera {
    float cx = 0;
    float cy = 0;
    float focal = 0;
};

// Copies the page's first rows into the frame where the page lies.
void blit_page_rows(const LetterScene& scene, Frame& frame, std::uint32_t rows);
// Darkens the rows beside a fold, strongest at the fold and fading over `height` rows.
// A letter arriving over what the frame holds darkens it towards its backdrop: seconds after it
// came, the backdrop covers it as it does a letter arriving over the whole window. Answers
// whether the backdrop covers all of the frame yet.
bool fade_to_backdrop(const LetterScene& scene, Frame& frame, float seconds);

void shade_fold_band(Frame& frame, float x, float width, bool below, float y, float height,
                     float strength);
// A crease along row y: the row above a little darker, the row itself a little lighter.
void draw_crease(Frame& frame, float x, float width, std::int64_t y, float strength);
// Draws a flap turned by `angle` about its hinge at (hinge_x, hinge_y), in perspective.
void draw_flap(Frame& frame, const Frame& image, bool top, FlapCamera camera, float hinge_x,
               float hinge_y, float angle, float shade);
// The outline of a wax chip about the origin.
std::expected<Path, std::string> chip_outline(float r, float k);

// Rows from … to − 1 of a picture, in order or last first; at least one row.
std::optional<Frame> cut_rows(const Frame& picture, std::uint32_t from, std::uint32_t to,
                              bool reversed);

// The middle section of the page with the bottom flap folded up over it and, when given, the top
// flap folded down over both.
std::optional<Frame> compose_folded_letter(const Frame& page, std::uint32_t fold_top,
                                           std::uint32_t fold_bottom, const Frame* top,
                                           const Frame& bottom);

}  // namespace qw
