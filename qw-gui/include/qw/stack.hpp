#pragma once
// A deck of paper sheets lying slightly askew on a flat background: the pictures of its sheets,
// where the deck rests and how it turns, and the rasteriser that paints sheet placements into a
// frame.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// "Never": a start time so far back that every ease has long settled.
inline constexpr float never_seconds = std::numeric_limits<float>::lowest();

// A value eased from `from` to `to` over 0.55 s, leaving with `velocity` (units a second).
struct Glide {
    float from = 0;
    float velocity = 0;
    float to = 0;
    float start = never_seconds;

    struct Sample {
        float value = 0;
        float velocity = 0;
    };
    Sample at(float time) const;
    // Heads for a new target from where the glide is at `time`, keeping its speed.
    void retarget(float time, float target);
};

// Three values eased together over a duration of their own.
struct Glide3 {
    std::array<float, 3> from{};
    std::array<float, 3> velocity{};
    std::array<float, 3> to{};
    float start = never_seconds;
    float duration = 0;

    struct Sample {
        std::array<float, 3> value{};
        std::array<float, 3> velocity{};
    };
    Sample at(float time) const;
};

// The letters screen's view of one sheet it is not showing: kept to be given back on return.
struct SheetView {
    SheetKey key;
    float zoom = 1;
    float pan_x = 0;
    float pan_y = 0;
};

// The sheet and zoom the zoomed picture was made for.
struct ZoomedSheet {
    SheetKey key;
    float zoom = 1;
};

struct LetterStack {
    // The deck at rest on `start`.
    LetterStack(const StackIdentity& identity, float start);

    std::unordered_map<SheetKey, SheetTexture, SheetKeyHash> pictures;
    std::chrono::steady_clock::time_point created;
    StackIdentity identity;
    // Where the deck rests, in pixels: the top sheet's centre.
    float anchor_x = 0;
    float anchor_y = 0;
    // The deck position, in sheets.
    Glide glide;
    // The stack time until which the deck keeps frames coming, and the stack time of the last
    // frame that drew it (none before the first): a frame drawn before busy_until is followed by
    // one at or past it, however late that comes.
    float busy_until = 1.0f;
    std::optional<float> drawn_at;
    Rgb background{0, 0, 0};

    // The letters screen's own state.
    std::vector<std::uint64_t> page_counts;
    Glide3 camera{{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, never_seconds, 0};
    float camera_changed_at = never_seconds;
    std::vector<SheetView> remembered_views;
    std::vector<SheetPlacement> last_placements;
    std::optional<ZoomedSheet> zoomed_sheet;
    std::optional<SheetKey> camera_sheet;
    // Sheets whose page drew nothing but background: not drawn again while the deck lasts.
    std::unordered_set<SheetKey, SheetKeyHash> blank_sheets;
};

// Whether the sheet still wants its picture drawn: the deck neither holds one nor knows its page
// to be blank.
bool sheet_wanted(const LetterStack& stack, const SheetKey& key);

// Seconds on the stack's own clock since it was made.
float stack_seconds(const LetterStack& stack);

// Gives for a placement's key the key of the picture to draw.
using SheetKeyMap = std::function<SheetKey(const SheetKey&)>;

// One sheet of a resting deck. A sheet deeper in its group than the deck shows is not shown but
// placed: it lies under the group's deepest shown sheet, and moves from and to there.
struct DeckEntry {
    bool shown = false;
    float x = 0;
    float y = 0;
    float angle = 0;
    float scale = 1;
    bool placed = false;
};

// One sheet of the deck as a frame shows it: its place in deck order and where it lies.
struct DeckRecord {
    std::size_t sheet = 0;
    float x = 0;
    float y = 0;
    float angle = 0;
    float scale = 1;
    float top_weight = 0;
};

// The keys of every sheet in deck order: group 0's, then group 1's, and so on.
std::vector<SheetKey> flatten_groups(std::span<const std::uint64_t> group_sizes);

// The deck at rest with sheet `top` (in deck order, taken round) on top at the base.
std::vector<DeckEntry> deck_layout(std::span<const std::uint64_t> group_sizes, std::uint64_t top,
                                   float base_x, float base_y);

// The deck at a fractional position, every sheet on view in the order it is drawn, the deepest
// first. `slide_width` is how far the turned sheet slides out: the width of its picture.
std::vector<SheetPlacement> animated_deck(const LetterStack& stack,
                                          std::span<const std::uint64_t> group_sizes,
                                          float position, float slide_width);

std::vector<SheetPlacement> placements_from_layout(std::span<const DeckRecord> records,
                                                   std::span<const SheetKey> keys);

// The sheets whose pictures to make next, nearest first, leaving out the current one.
std::vector<SheetKey> preload_order(std::span<const std::uint64_t> group_sizes,
                                    std::uint64_t current);

// How the groups after the top sheet's lie: the first min(n, 3) rows, as (dx, dy, angle).
std::vector<std::array<float, 3>> group_offsets(std::size_t n);

// The first of the keys whose sheet still wants its picture.
std::optional<SheetKey> first_sheet_without_picture(std::span<const SheetKey> keys,
                                                    const LetterStack& stack);
// The same, keys of a group above `limit` skipped.
std::optional<SheetKey> first_ready_sheet_without_picture(std::span<const SheetKey> keys,
                                                          std::uint64_t limit,
                                                          const LetterStack& stack);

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

// A sheet ready to paint: its picture and the map from frame pixels back into it.
struct SheetJob {
    const Frame* picture = nullptr;
    // The inverse of the sheet's turn and scale.
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float cx = 0;
    float cy = 0;
    float angle = 0;
    float scale = 1;
    float top_weight = 1;
};

// Columns [start, end) of one row.
struct ColumnSpan {
    std::int32_t start = 0;
    std::int32_t end = 0;
    auto operator<=>(const ColumnSpan&) const = default;
    bool empty() const { return end <= start; }
};

// How far inside the picture a span keeps: every pixel the soft border touches, the interior
// where all four samples lie inside, and where a sheet hides what lies under it.
inline constexpr float outer_margin = -1.5f;
inline constexpr float interior_margin = 0.05f;
inline constexpr float occluding_margin = 1.0f;

// None when the deck has no picture under the key the map gives for the placement's.
std::optional<SheetJob> sheet_job(const LetterStack& stack, const SheetPlacement& placement,
                                  const SheetKeyMap& key_map);
std::vector<SheetJob> collect_sheet_jobs(std::span<const SheetPlacement> placements,
                                         const LetterStack& stack, const SheetKeyMap& key_map);

// The columns of the row whose pixel centres map into the picture shrunk by `margin`; [0, 0)
// when none.
ColumnSpan sheet_span(const SheetJob& job, std::int32_t row, float margin);
// Appends each job's span on the row that hides what lies under it, when not empty.
void occluding_spans(std::vector<ColumnSpan>& spans, std::span<const SheetJob> jobs,
                     std::int32_t row);

// The border pixels [x0, x1) of one row, blended by how much of the pixel the sheet covers.
void draw_edge_span(const SheetJob& job, std::span<std::uint32_t> row_pixels, std::int32_t row,
                    std::int32_t x0, std::int32_t x1);
// Draws the jobs, bottom to top, into the rows [first_row, end_row) held in `pixels` (the first
// of them at its start), sampling nothing that a sheet above hides.
void draw_sheet_rows(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t first_row,
                     std::uint32_t end_row, std::span<const SheetJob> jobs);

// Fills the frame with the deck's background, or with the background mixed with `previous` at
// weight ÷ 256 when `previous` has the frame's size and the weight is above 0; then draws each
// placement's picture in list order, opaque (the pictures' alpha is not read). A placement whose
// picture the deck lacks is not drawn. The rows are shared out over up to four threads by the
// processors there are; one, or a count that cannot be told, draws on this thread alone.
void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 std::size_t processors = processor_count());
// What a caller does to some rows once the sheets are drawn on them: the first row's index and
// the rows' words.
using BandFinish = std::function<void(std::size_t first_row, std::span<std::uint32_t> rows)>;

// The same, cut as the plan says (no threads: on this thread); the pixels are the same however
// it is cut. `finish`, when given, runs over each band's rows on the band's own thread once they
// are drawn, so a pass that follows the drawing needs no threads of its own.
void draw_sheets(const LetterStack& stack, Frame& frame, std::span<const SheetPlacement> placements,
                 const SheetKeyMap& key_map, const Frame* previous, std::uint32_t weight,
                 BandPlan plan, const BandFinish& finish = nullptr);

}  // namespace qw
