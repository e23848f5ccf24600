#pragma once
// The painters' shared state: the theme, the text sizes, the cell layout of the last frame, the
// caches that make repeated frames cheap and the state of every animation that runs. One Painter
// lives for the life of the window, on the UI thread; only the marble slots are shared with other
// threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qw/frame.hpp"
#include "qw/glyphs.hpp"
#include "qw/page_image.hpp"
#include "qw/stack.hpp"

namespace qw {

struct App;
using SteadyTime = std::chrono::steady_clock::time_point;

struct Theme {
    std::string_view name;
    Rgb paper;
    Rgb ink;
    Rgb faint;   // quiet text
    Rgb shade;   // darker paper
    Rgb accent;  // marks on the page view
};

inline constexpr Theme parchment_theme{"Parchment",     {248, 241, 227}, {59, 47, 36},
                                       {150, 134, 112}, {230, 215, 184}, {154, 75, 30}};

// A pre-drawn character cell: two cells with equal keys share one image.
struct CellKey {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underlined = false;
    Rgb fg;
    Rgb bg;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const noexcept;
};

// A rectangle of a frame, in pixels.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

// What the last painted frame changed against the frame presented before it: the painter that
// drew it knows, so nothing compares pixels. Only for the frame whose pixels these are.
struct FrameDamage {
    const std::uint32_t* pixels = nullptr;
    std::vector<PixelRect> rects;
};

// The cells the kept frame shows, when nothing but the cells was drawn on it: each cell as it
// was painted (the cursor applied; a blank cell on paper as a key with no text), the grid and
// the frame they were painted on. The next cell frame then paints only the cells that changed.
struct ShownCells {
    std::vector<CellKey> faces;
    std::size_t columns = 0;
    unsigned cell_width = 0;
    unsigned cell_height = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Rgb paper;
    const std::uint32_t* pixels = nullptr;
    bool presented = false;  // the frame went to the window, and came back as the spare
};

// Where the tilted page beside the writing lies; pointer positions inside it hit no cell.
struct BesideRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float centre_x = 0;
    float centre_y = 0;
    Rgb margin_colour;
};

// The tilted page beside the writing with what it was drawn for.
struct BesidePage {
    std::string letter_key;
    std::uint64_t letter_built = 0;  // the App's answered_view.built it was drawn from
    std::size_t page_index = 0;
    float pixels_per_inch = 0;  // compared bit for bit
    Rgb paper;
    Rgb ink;
    Rgb shade;
    Frame flat;    // the page with its border, before turning
    Frame tilted;  // turned, on a transparent ground
};

// Where the book was last drawn on paper.
struct BookPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t page_width = 0;
    std::uint32_t page_height = 0;
    std::uint32_t page_count = 0;
    std::uint32_t gap = 0;
    bool operator==(const BookPlacement&) const = default;
};

// The page view's last picture of the book.
struct PaperCache {
    std::size_t page_index = 0;
    std::uint8_t mode = 2;
    BookPlacement placement;
    Frame picture;
};

// The pixel interface's status strip as last drawn: its two texts, the window width and the
// strip's top.
struct StripCache {
    std::string left;
    std::string right;
    std::uint32_t width = 0;
    std::uint32_t top = 0;
    Frame image;
};

// Where the page lies beside the writing, as a transition's page leaves or reaches it: the key
// count when it was found (a key handled since ends a closing flight), the centre in pixels, the
// angle in degrees, the scale of the page's picture there, its presence and the scale again.
struct BesidePlace {
    std::uint64_t key_count = 0;
    float x = 0;
    float y = 0;
    float angle = -6;
    float scale = 1;
    float presence = 1;
    float end_scale = 1;
};

// A page going back where it came from, or coming out from there: a deck of the one page (its
// picture under (0, 0), the picture beside the writing under (1, 0) when it has a beside place),
// the writing screen behind it once the first frame has been painted, and the window size it was
// started for.
struct ScreenTransition {
    LetterStack snapshot;
    std::optional<BesidePlace> beside_place;
    std::optional<Frame> backdrop;
    SteadyTime started_at;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool opening = false;  // the letters screen's opening, played forwards
    // How far in, in seconds, the last frame that painted it was (none before the first): a frame
    // painted before its end must be followed by one at or past it, however late that comes.
    std::optional<float> drawn_until;
};

// The animation records below are owned by the screens that run them; they hold at least what
// Painter::is_animating reads.

// A running page turn of the page view: the pictures of the book before and after, and where the
// book lay when it began.
struct PageTurn {
    Frame from;
    Frame to;
    BookPlacement placement;
    SteadyTime started_at;
    bool forward = true;
};

struct LetterScene;

// The letter arriving over the page view: its scene, built once for the window's size.
struct PageArrival {
    SteadyTime started_at;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::shared_ptr<const LetterScene> scene;
};

// A letter arriving on top of the letters screen's deck: its scene and when its timeline's
// second second starts, on the deck's clock.
struct LetterArrival {
    float started_at = 0;
    std::shared_ptr<const LetterScene> scene;
};

// The next letter's scene, prepared in an idle frame for the deck it was made for.
struct LetterArrivalDone {
    std::uint64_t entry = 0;
    std::uint64_t stamp = 0;
    std::shared_ptr<const LetterScene> scene;
};

// The letters screen's remembered layout.
struct LetterLayout {
    std::uint64_t entry_count = 0;
    std::uint64_t current_entry = 0;
    std::uint64_t stack_stamp = 0;
    std::optional<float> pixels_per_mm;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float label_size = 0;
    std::int64_t page_width = 0;
    std::int64_t page_height = 0;
    float sheet_dpi = 0;  // pixels per inch for every sheet: the paper renderer's limit for letters
};

// A resolution and a whole-page switch handed to the paper renderer for the zoomed top sheet.
struct PaperOverride {
    float pixels_per_inch = 0;
    bool full_page = false;
};

// A picture's slot, shared between its job and the thread that draws it (a marbled sheet, a page
// drawn ahead). Once it holds a picture or is marked failed it stays so.
struct PictureSlot {
    std::mutex mutex;
    std::optional<Frame> sheet;
    bool failed = false;

    void publish(Frame made);
    void fail();
};
using MarbleSlot = PictureSlot;

// A page picture being drawn on another thread, under the key it will be kept by.
struct PageAhead {
    PageImageKey key;
    std::shared_ptr<PictureSlot> slot;
};

// How a page drawn ahead is drawn: on a thread of its own, unless a test runs it in place.
using PageAheadRunner = std::function<void(std::function<void()>)>;
void run_on_own_thread(std::function<void()> job);

using MarbleJobBody =
    std::function<void(std::uint64_t seed, std::uint32_t height, std::shared_ptr<MarbleSlot>)>;

struct MarbleJob {
    std::uint64_t seed = 0;
    std::uint32_t width = 1400;
    std::uint32_t height = 0;
    std::shared_ptr<MarbleSlot> slot;
};

// A marbled sheet fitted to a size by the paper renderer.
struct MarbleSheet {
    std::uint64_t seed = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Frame frame;
};

enum class MarbleState : std::uint8_t { Pending, Ready, Failed };

struct MarbleRender {
    MarbleState state = MarbleState::Pending;
    std::optional<Frame> sheet;  // Ready: a copy of the sheet
};

inline constexpr std::uint32_t marble_sheet_width = 1400;
inline constexpr std::uint64_t second_marble_seed = 0x9e3779b97f4a7c15;

// Whether "QW_NO_ANIMATION" asks for no animation: any value, the empty one included.
bool no_animation_asked(const char* value);

struct Painter {
    // Reads "QW_NO_ANIMATION".
    explicit Painter(float base_size);
    Painter(float base_size, bool no_animation);

    // Sizes and switches.
    Theme theme = parchment_theme;
    float base_size;
    float label_size;
    float scale = 1.0f;
    std::optional<float> pixels_per_mm;
    bool no_animation;

    // The cell layout of the last cell frame.
    unsigned cell_width = 1;
    unsigned cell_height = 1;
    unsigned columns = 1;
    unsigned rows = 1;
    unsigned laid_out_cell_width = 0;
    unsigned blank_columns = 0;
    Rgb margin_colour{0, 0, 0};
    std::optional<BesideRect> beside_rect;

    // Caches.
    GlyphCache glyph_cache;
    std::unordered_map<CellKey, Frame, CellKeyHash> cell_images;
    std::pair<unsigned, unsigned> cell_images_size{0, 0};
    std::optional<Frame> spare_frame;
    std::optional<Frame> transition_spare;  // the writing frame under the last transition frame
    std::optional<ShownCells> shown_cells;
    std::optional<FrameDamage> damage;
    std::vector<MarbleJob> marble_jobs;      // most recent first, at most 4
    std::vector<MarbleSheet> marble_sheets;  // most recent first, at most 2
    std::vector<PageImage> page_images;      // most recent first
    std::vector<PageAhead> pages_ahead;      // most recent first
    std::optional<PaperCache> paper_cache;
    std::vector<Frame> spare_pictures;  // of the book, done with, for the page view's next copies
    std::optional<StripCache> strip_cache;
    std::optional<BesidePage> beside_page;

    // Animation and screen state.
    std::optional<ScreenTransition> transition;
    std::optional<PageTurn> page_turn;
    std::optional<PageArrival> page_arrival;
    std::optional<PageArrival> arrival;  // a posted letter being sent off
    std::optional<LetterArrival> letter_arrival;
    std::optional<LetterArrivalDone> letter_arrival_done;
    std::optional<LetterLayout> letter_layout;
    std::optional<LetterStack> letter_stack;  // frames keep coming until its busy_until
    std::optional<SteadyTime> hint_shown_at;
    std::optional<SteadyTime> letter_effect_at;
    std::optional<SteadyTime> letter_fade_at;
    std::optional<PaperOverride> paper_override;
    std::optional<BookPlacement> book_placement;
    float below_book_y = 0;
    bool paper_pending = false;
    bool marble_pending = false;
    bool paper_awaits_marble = false;
    bool arrow_pulse = false;
    bool arrival_settled = false;
    bool letter_sheet_flag = false;
    // The right edge in pixels of the letter the letters screen drew last, for the card it asks
    // a question with; none when it drew no sheet.
    std::optional<float> letter_sheet_right;

    // What each marble thread runs.
    MarbleJobBody marble_job;
    // Where the pages ahead are drawn.
    PageAheadRunner run_page_ahead = run_on_own_thread;
    // Pages rasterised so far.
    std::uint64_t pages_drawn = 0;

    // A frame given back for the next take_frame to reuse. `presented` when the window now
    // shows exactly it: only then may the next frame be painted over it where it changed.
    void keep_frame(Frame frame, bool presented = false);
    // The frame just painted was drawn over after its painter said what changed.
    void frame_drawn_over();
    void set_scale_factor(float factor);
    // Whether an animation still wants frames (the shell then paints every 16 ms).
    bool is_animating() const;
};

// A frame of the size (a side of 0 counts as 1) filled with paper; reuses the spare frame when
// its size matches. What it will show is new: the whole of it counts as changed.
Frame take_frame(Painter& painter, std::uint32_t width, std::uint32_t height);

// What the painters said changed in `frame` against the frame presented before it; none when
// they cannot say (then all of it did). Asked once a frame.
std::optional<std::vector<PixelRect>> take_frame_damage(Painter& painter, const Frame& frame);

// The cell height in pixels, at least 1.
float cell_height(const Painter& painter);

// Fills the rectangle with the opaque colour, anti-aliased, source-over; nothing when it cannot
// be formed.
void fill_rect(Frame& frame, Rgb colour, float x, float y, float width, float height);

// Asks for the piece's two marbled sheets when it has a drawn cover.
void request_marble_sheets(Painter& painter, App& app);

// The sheet of that seed, 1400 wide and `height` high: ready (with a copy), pending, or failed
// for good. The first time a sheet is asked for, its render starts on a thread of its own.
MarbleRender start_marble_render(Painter& painter, std::uint64_t seed, std::uint32_t height);

// The height of the marbled sheets for a page size in thousandths of a point.
std::uint32_t marble_sheet_height(std::int64_t page_width, std::int64_t page_height);

// Seconds since the instant on the monotonic clock, as whole seconds plus nanoseconds ÷ 1e9;
// 0 for an instant still to come.
float seconds_since(SteadyTime instant);

}  // namespace qw
