#pragma once
// A deck of paper sheets lying on a flat background: the pictures of its sheets, where the deck
// rests and what lies under it, and the painting of sheet placements into a frame.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "qw/frame.hpp"
#include "qw/row_bands.hpp"

namespace qw {

// A sheet of the deck: its group and its index within the group.
struct SheetKey {
    std::uint64_t group = 0;
    std::uint64_t index = 0;
    bool operator==(const SheetKey&) const = default;
};

struct SheetKeyHash {
    std::size_t operator()(const SheetKey& key) const noexcept;
};

// A sheet's picture, shared between the frames that draw it, with an offset added to a
// placement's centre.
struct SheetTexture {
    std::shared_ptr<const Frame> picture;
    float offset_x = 0;
    float offset_y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What a deck is made for; a change of any of these makes a new deck.
struct StackIdentity {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Rgb paper;
    Rgb ink;
    std::uint64_t stamp = 0;
    bool operator==(const StackIdentity&) const = default;
};

// One sheet to draw: centre in pixels, angle in degrees (positive turns it clockwise on screen),
// scale, and the weight of the sheet as the top of the deck (0 to 1).
struct SheetPlacement {
    SheetKey key;
    float x = 0;
    float y = 0;
    float angle = 0;
    float scale = 1;
    float top_weight = 1;
};

struct LetterStack {
    LetterStack(const StackIdentity& identity, float start);

    std::unordered_map<SheetKey, SheetTexture, SheetKeyHash> pictures;
    std::chrono::steady_clock::time_point created;
    StackIdentity identity;
    float start = 0;
    // Where the deck rests, in pixels.
    float anchor_x = 0;
    float anchor_y = 0;
    Rgb background{0, 0, 0};
};

// Gives for a placement's key the key of the picture to draw.
using SheetKeyMap = std::function<SheetKey(const SheetKey&)>;

// A picture cut down to the box of the pixels that differ from its top-left pixel, with the
// box's centre in the source's pixel coordinates.
struct TrimmedPicture {
    Frame picture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float centre_x = 0;
    float centre_y = 0;
};

// None when the picture is empty or all one colour.
std::optional<TrimmedPicture> trim_picture(const Frame& picture);

// Fills the frame with the deck's background, or with the background mixed with `previous` at
// weight ÷ 256 when `previous` has the frame's size and the weight is above 0; then draws each
// placement's picture in list order, opaque (the pictures' alpha is not read). A placement whose
// picture the deck lacks is not drawn.
void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight);
// The same, the ground mixed in the bands of the plan (none: on this thread), each on a thread of
// its own; the pixels are the same however it is cut.
void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 BandPlan plan);

}  // namespace qw
