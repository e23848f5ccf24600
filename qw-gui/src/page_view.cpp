#include "qw/page_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/hint_line.hpp"
#include "qw/length.hpp"
#include "qw/page_turn.hpp"
#include "qw/painter.hpp"
#include "qw/pixel_interface.hpp"
#include "qw/screen_painters.hpp"

namespace qw {
namespace {

constexpr float turn_seconds = 0.55f;
constexpr float arrival_end = 2.75f;
constexpr float arrival_rest = 1.0f;
constexpr float lift_period = 6.4f;
constexpr float lift_length = 1.4f;
constexpr float lift_reach = 0.11f;

// The book rectangle of the placement: its pages side by side with the gaps between.
std::uint32_t book_width(const BookPlacement& g) {
    const std::uint64_t count = std::max<std::uint32_t>(g.page_count, 1);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count * g.page_width + (count - 1) * g.gap, UINT32_MAX));
}

// The columns [first, end) of a row of `width` pixels at x that lie inside a frame `frame_width`
// wide; first ≥ end when none does.
std::pair<std::uint32_t, std::uint32_t> columns_inside(std::int32_t x, std::uint32_t width,
                                                       std::uint32_t frame_width) {
    const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t end = std::min<std::int64_t>(width, std::int64_t{frame_width} - x);
    if (end <= first) return {0, 0};
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
}

// The pictures given back, those of that size only: others were the book's at another window
// size.
std::vector<Frame>& spares_of_size(Painter& painter, std::uint32_t width, std::uint32_t height) {
    std::vector<Frame>& spares = painter.spare_pictures;
    std::erase_if(spares,
                  [&](const Frame& f) { return f.width() != width || f.height() != height; });
    return spares;
}

// A picture of that size to draw over whole, one the page view gave back when there is one (its
// pixels are then what they were), else a new one left unset; none when it cannot be made.
// Reused, the pictures of a turn cost no fresh memory, which the system hands over a page at a
// time.
std::optional<Frame> picture_to_reuse(Painter& painter, std::uint32_t width, std::uint32_t height) {
    std::vector<Frame>& spares = spares_of_size(painter, width, height);
    if (spares.empty()) return Frame::make_for_overwrite(width, height);
    Frame picture = std::move(spares.front());
    spares.erase(spares.begin());
    return picture;
}

// While the book stands, the two pictures the next turn copies the book into are made ahead,
// so that not even the first turn's first frame waits for fresh memory. One word a memory page
// brings the page in; the turn writes every pixel.
void make_pictures_ahead(Painter& painter, std::uint32_t width, std::uint32_t height) {
    std::vector<Frame>& spares = spares_of_size(painter, width, height);
    while (spares.size() < 2) {
        std::optional<Frame> picture = Frame::make_for_overwrite(width, height);
        if (!picture) return;
        const std::span<std::uint32_t> words = picture->words();
        for (std::size_t i = 0; i < words.size(); i += 1024) words[i] = 0;
        spares.push_back(std::move(*picture));
    }
}

// Keeps a picture the page view is done with for the next that size, the two latest only.
void give_back(Painter& painter, Frame&& picture) {
    std::vector<Frame>& spares = painter.spare_pictures;
    spares.insert(spares.begin(), std::move(picture));
    if (spares.size() > 2) spares.erase(spares.begin() + 2, spares.end());
}

void give_back(Painter& painter, std::optional<PageTurn>&& turn) {
    if (!turn) return;
    give_back(painter, std::move(turn->from));
    give_back(painter, std::move(turn->to));
    turn.reset();
}

// A copy of the picture in one to reuse.
Frame copy_of(Painter& painter, const Frame& picture) {
    std::optional<Frame> copy = picture_to_reuse(painter, picture.width(), picture.height());
    if (!copy) return picture;
    std::copy(picture.words().begin(), picture.words().end(), copy->words().begin());
    return std::move(*copy);
}

// The rectangle copied out of the frame, transparent where it reaches past the frame, mirrored
// left to right when asked; none when it has no pixels.
std::optional<Frame> copy_out(Painter& painter, const Frame& frame, std::int32_t x, std::int32_t y,
                              std::uint32_t width, std::uint32_t height, bool mirrored = false) {
    std::optional<Frame> out = picture_to_reuse(painter, width, height);
    if (!out) return std::nullopt;
    const auto [first, end] = columns_inside(x, width, frame.width());
    const bool inside = first == 0 && end == width && y >= 0 &&
                        std::int64_t{y} + height <= std::int64_t{frame.height()};
    if (!inside) out->fill({});
    for (std::uint32_t row = 0; row < height && first < end; ++row) {
        const std::int64_t fy = std::int64_t{y} + row;
        if (fy < 0 || fy >= frame.height()) continue;
        const std::uint32_t* from = frame.row(static_cast<std::uint32_t>(fy)) + (x + first);
        std::uint32_t* to = out->row(row);
        if (mirrored)
            std::reverse_copy(from, from + (end - first), to + (width - end));
        else
            std::copy(from, from + (end - first), to + first);
    }
    return out;
}

// Puts a picture back where copy_out took it, mirrored back when it was mirrored.
void copy_back(Frame& frame, const Frame& picture, std::int32_t x, std::int32_t y, bool mirrored) {
    const std::uint32_t width = picture.width();
    const auto [first, end] = columns_inside(x, width, frame.width());
    for (std::uint32_t row = 0; row < picture.height() && first < end; ++row) {
        const std::int64_t fy = std::int64_t{y} + row;
        if (fy < 0 || fy >= frame.height()) continue;
        const std::uint32_t* from = picture.row(row);
        std::uint32_t* to = frame.row(static_cast<std::uint32_t>(fy)) + (x + first);
        if (mirrored)
            std::reverse_copy(from + (width - end), from + (width - first), to);
        else
            std::copy(from + first, from + end, to);
    }
}

void fill_words(Frame& frame, std::uint32_t x, std::uint32_t width, std::uint32_t height,
                Rgb colour) {
    const std::uint32_t word = Frame::opaque(colour);
    const std::uint32_t end = std::min<std::uint64_t>(std::uint64_t{x} + width, frame.width());
    for (std::uint32_t row = 0; row < std::min(height, frame.height()); ++row)
        std::fill(frame.row(row) + std::min(x, end), frame.row(row) + end, word);
}

float smoothstep(float t) {
    return (3 - 2 * t) * t * t;
}

// The turn's frame: the still halves of the two pictures, then the leaf over them.
void draw_turn(Frame& frame, const PageTurn& turn, const BookPlacement& g, float t) {
    const Frame& leaf = turn.forward ? turn.from : turn.to;
    const Frame& beneath = turn.forward ? turn.to : turn.from;
    if (!turn.forward) t = 1 - t;
    const std::uint32_t pw = g.page_width;
    const std::uint32_t ph = g.page_height;
    const auto pw_i = static_cast<std::int32_t>(pw);
    const std::int32_t right = g.x + static_cast<std::int32_t>(book_width(g));
    const auto gap = static_cast<float>(g.gap);
    if (g.page_count == 2) {
        copy_rect(frame, leaf, 0, pw, ph, g.x, g.y);
        copy_rect(frame, beneath, pw + g.gap, pw, ph, g.x + pw_i + static_cast<std::int32_t>(g.gap),
                  g.y);
        // The paper under the leaf is its own pixel one column in: a page needs two.
        if (pw < 2) return;
        const TurnSetup setup{
            leaf,    &beneath,   g.x,
            right,   pw + g.gap, static_cast<float>(g.x) + static_cast<float>(pw) + gap / 2,
            gap / 2, g.y,        pw,
            ph};
        draw_page_turn(frame, setup, smoothstep(t));
    } else {
        copy_rect(frame, beneath, 0, beneath.width(), beneath.height(), g.x, g.y);
        if (pw < 2) return;
        const TurnSetup setup{leaf, nullptr, g.x, right, 0, static_cast<float>(g.x),
                              0,    g.y,     pw,  ph};
        draw_page_turn(frame, setup, smoothstep(t));
    }
}

// The page corner lifting a little to invite a turn; the left page's when only earlier pages
// exist (the book is mirrored for it and back).
void draw_corner_lift(Painter& painter, Frame& frame, const BookPlacement& g, bool mirrored,
                      float p) {
    if (g.page_width < 2) return;
    const std::uint32_t width = book_width(g);
    std::optional<Frame> leaf = copy_out(painter, frame, g.x, g.y, width, g.page_height, mirrored);
    if (!leaf) return;
    Frame lifted = copy_of(painter, *leaf);
    const bool spread = g.page_count == 2;
    const std::uint32_t offset = spread ? g.page_width + g.gap : 0;
    fill_words(lifted, offset, g.page_width, g.page_height, painter.theme.paper);
    const auto gap = static_cast<float>(g.gap);
    const TurnSetup setup{*leaf,
                          nullptr,
                          0,
                          static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)),
                          offset,
                          spread ? static_cast<float>(g.page_width) + gap / 2 : 0.0f,
                          spread ? gap / 2 : 0.0f,
                          0,
                          g.page_width,
                          g.page_height};
    const float s = std::sin(p * std::numbers::pi_v<float> / lift_length);
    draw_page_turn(lifted, setup, lift_reach * s);
    copy_back(frame, lifted, g.x, g.y, mirrored);
    give_back(painter, std::move(lifted));
    give_back(painter, std::move(*leaf));
}

// Steps 7 to 12 of a frame of the page view: the book, its cached picture and any turn, the
// corner lift and the hint line.
void draw_book(Painter& painter, App& app, Frame& frame, std::size_t index) {
    const auto W = static_cast<float>(frame.width());
    const auto H = static_cast<float>(frame.height());
    const PageViewMode mode = app.shown_page_view_mode();
    draw_paper(painter, frame, app, index, mode, W, H);
    if (painter.page_turn && painter.page_turn->placement != painter.book_placement) {
        // The window changed under a turn, which left the pages to it: the turn goes and the
        // book is drawn again, whole.
        painter.page_turn.reset();
        const Rgb paper = painter.theme.paper;
        frame.fill({paper.r, paper.g, paper.b, 255});
        draw_paper(painter, frame, app, index, mode, W, H);
    }
    const std::size_t count = app.page_count();
    const std::size_t last = count > 0 ? count - 1 : 0;
    const std::optional<BookPlacement> placement = painter.book_placement;

    if (placement) {
        const BookPlacement& g = *placement;
        const std::uint32_t width = book_width(g);
        // A marbled sheet that came in late goes into the cached picture, with no turn.
        if (painter.paper_awaits_marble && !painter.marble_pending && !painter.page_turn) {
            painter.paper_awaits_marble = false;
            if (painter.paper_cache && painter.paper_cache->placement == g)
                if (std::optional<Frame> again =
                        copy_out(painter, frame, g.x, g.y, width, g.page_height))
                    give_back(painter,
                              std::exchange(painter.paper_cache->picture, std::move(*again)));
        }

        bool copied = true;
        const bool cached = painter.paper_cache && painter.paper_cache->page_index == index &&
                            painter.paper_cache->mode == mode &&
                            painter.paper_cache->placement == g;
        if (!cached) {
            painter.paper_awaits_marble = painter.marble_pending;
            std::optional<Frame> picture = copy_out(painter, frame, g.x, g.y, width, g.page_height);
            copied = picture.has_value();
            if (picture) {
                std::optional<PaperCache> old = std::exchange(painter.paper_cache, std::nullopt);
                std::optional<bool> forward;
                if (old && old->placement == g)
                    forward = page_turn_direction(old->page_index, old->mode, index, mode, last,
                                                  g.page_count);
                if (forward) {
                    Frame to = copy_of(painter, *picture);
                    give_back(painter, std::move(painter.page_turn));
                    painter.page_turn = PageTurn{std::move(old->picture), std::move(to), g,
                                                 monotonic_now(), *forward};
                } else if (old) {
                    give_back(painter, std::move(old->picture));
                }
                painter.paper_cache = PaperCache{index, mode, g, std::move(*picture)};
            }
        }

        if (copied && painter.page_turn) {
            if (painter.page_turn->placement == g) {
                const float t =
                    std::fmin(seconds_since(painter.page_turn->started_at) / turn_seconds, 1.0f);
                if (t >= 1) {
                    const Frame& to = painter.page_turn->to;
                    copy_rect(frame, to, 0, to.width(), to.height(), g.x, g.y);
                    give_back(painter, std::move(painter.page_turn));
                    painter.paper_pending = true;
                } else {
                    draw_turn(frame, *painter.page_turn, g, t);
                }
            } else {
                painter.page_turn.reset();
            }
        }
        // The first frame at this spread has just copied the book out; later ones stand.
        if (cached && copied && !painter.page_turn)
            make_pictures_ahead(painter, width, g.page_height);
    }

    // The corner lift, on the arrows' clock.
    const App::PageArrows arrows = app.page_arrow_state();
    if (arrows.state == 2) {
        painter.arrow_pulse = false;
    } else {
        // The clock runs from a second after a page key: before then nothing lifts.
        const float p = std::fmod(arrows.seconds, lift_period);
        const bool lifting = arrows.seconds >= 0 && p < lift_length;
        painter.arrow_pulse = lifting;
        if (lifting && !painter.page_turn && placement)
            draw_corner_lift(painter, frame, *placement, arrows.state == 0, p);
    }

    // The hint line under the book.
    if (const std::optional<std::string> text = app.print_preview()) {
        if (!painter.hint_shown_at) painter.hint_shown_at = monotonic_now();
        const float fade =
            painter.no_animation
                ? 1.0f
                : std::clamp((seconds_since(*painter.hint_shown_at) - 0.25f) / 0.6f, 0.0f, 1.0f);
        const float u = hint_unit(painter);
        const float y = std::fmin((painter.below_book_y + H) / 2 + 0.3f * u, H - 0.3f * u);
        draw_hint_line(painter, frame, *text, fade, W, y);
    } else {
        painter.hint_shown_at.reset();
    }
}

Rgb darker_of(Rgb a, Rgb b) {
    return a.r + a.g + a.b <= b.r + b.g + b.b ? a : b;
}

Rgb times(Rgb c, float k) {
    auto channel = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(v * k), 0.0f, 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace

bool arrival_fits(const std::optional<PageArrival>& arrival, std::uint32_t width,
                  std::uint32_t height) {
    return arrival && arrival->scene && arrival->width == std::max<std::uint32_t>(width, 1) &&
           arrival->height == std::max<std::uint32_t>(height, 1);
}

std::optional<bool> page_turn_direction(std::size_t o, PageViewMode om, std::size_t n,
                                        PageViewMode nm, std::size_t last, std::uint32_t count) {
    if (om == 2 && nm == 2) {
        auto start = [count](std::size_t i) {
            return count == 2 && i % 2 == 0 && i != 0 ? i - 1 : i;
        };
        const std::size_t a = start(o);
        const std::size_t b = start(n);
        // The same spread shown again turns no leaf.
        if (a == b || (a > b ? a - b : b - a) > count) return std::nullopt;
        return n > o;
    }
    if (om == 2 && nm == 0) return o + 1 >= last ? std::optional<bool>(true) : std::nullopt;
    if (om == 2 && nm == 1) return o < 3 ? std::optional<bool>(false) : std::nullopt;
    if (om == 0 && nm == 2) return n + 1 >= last ? std::optional<bool>(false) : std::nullopt;
    if (om == 1 && nm == 2) return n <= 2 ? std::optional<bool>(true) : std::nullopt;
    return std::nullopt;
}

std::optional<BookPlacement> draw_paper_aside(Painter& painter, Frame& frame, App& app,
                                              std::size_t page_index, PageViewMode mode) {
    std::optional<BookPlacement> placement_before =
        std::exchange(painter.book_placement, std::nullopt);
    const bool pending_before = painter.paper_pending;
    std::optional<PaperCache> cache_before = std::exchange(painter.paper_cache, std::nullopt);
    draw_paper(painter, frame, app, page_index, mode, static_cast<float>(frame.width()),
               static_cast<float>(frame.height()));
    std::optional<BookPlacement> placement =
        std::exchange(painter.book_placement, std::move(placement_before));
    painter.paper_pending = pending_before;
    painter.paper_cache = std::move(cache_before);
    return placement;
}

std::optional<LetterScene> page_view_arrival_scene(Painter& painter, App& app, std::uint32_t width,
                                                   std::uint32_t height,
                                                   const std::optional<std::string>& salutation) {
    std::size_t index = 0;
    if (const Screen::Page* page = app.screen.get<Screen::Page>(); page && app.lock_state.is_open())
        index = page->index;
    const PageViewMode mode = app.shown_page_view_mode();

    Frame frame = take_frame(painter, width, height);
    const std::optional<BookPlacement> placement =
        draw_paper_aside(painter, frame, app, index, mode);

    std::optional<LetterScene> scene;
    if (placement) {
        const Theme& theme = painter.theme;
        auto side = [](std::uint32_t v) {
            return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX));
        };
        const PageRect rect{placement->x, placement->y, side(placement->page_width),
                            side(placement->page_height)};
        std::expected<LetterScene, std::string> built = LetterScene::build(
            painter.glyph_cache, frame, rect, theme.paper, theme.ink,
            darker_of(theme.ink, theme.paper), times(theme.paper, 0.93f), salutation);
        // A page the scene cannot fold arrives without an animation.
        if (built) {
            scene = std::move(*built);
            scene->seal_already_broken = app.seal_state.is(SealState::Kind::Opened);
        }
    }
    painter.keep_frame(std::move(frame));
    return scene;
}

Frame draw_page_arrival(Painter& painter, App& app, std::uint32_t width, std::uint32_t height,
                        float t, std::span<const PileOffset> pile) {
    if (!arrival_fits(painter.page_arrival, width, height)) {
        const SteadyTime started =
            painter.page_arrival ? painter.page_arrival->started_at : monotonic_now();
        std::optional<LetterScene> scene =
            page_view_arrival_scene(painter, app, width, height, app.salutation_name());
        if (!scene) return take_frame(painter, width, height);
        painter.page_arrival = PageArrival{started, std::max<std::uint32_t>(width, 1),
                                           std::max<std::uint32_t>(height, 1),
                                           std::make_shared<const LetterScene>(std::move(*scene))};
    }
    Frame frame = take_frame(painter, width, height);
    LetterScene::draw(*painter.page_arrival->scene, frame, false, pile, true, t);
    return frame;
}

std::optional<Frame> draw_page_view(Painter& painter, App& app, std::uint32_t width,
                                    std::uint32_t height) {
    Frame frame = take_frame(painter, width, height);
    painter.arrival_settled = false;
    const Screen::Page* page = app.screen.get<Screen::Page>();
    if (!app.lock_state.is_open() || !page) {
        draw_pixel_interface(painter, app, frame);
        return frame;
    }
    const std::size_t index = page->index;

    // A letter's arrival before its pages first show.
    using ClockState = App::ArrivalClock::State;
    const App::ArrivalClock clock = app.arrival_clock();
    const bool waiting = clock.state == ClockState::Waiting;
    if (!painter.no_animation && app.arrival_phase == 0) {
        app.arrival_phase = 1;
        painter.page_arrival.reset();
    }
    if (painter.no_animation && waiting) {
        if (!arrival_fits(painter.page_arrival, width, height)) {
            std::optional<LetterScene> scene =
                page_view_arrival_scene(painter, app, width, height, app.salutation_name());
            if (scene)
                painter.page_arrival =
                    PageArrival{monotonic_now(), std::max<std::uint32_t>(width, 1),
                                std::max<std::uint32_t>(height, 1),
                                std::make_shared<const LetterScene>(std::move(*scene))};
        }
        if (arrival_fits(painter.page_arrival, width, height)) {
            painter.arrival_settled = true;
            painter.keep_frame(std::move(frame));
            return LetterScene::sealed_picture(*painter.page_arrival->scene);
        }
    }
    if (app.arrival_phase == 1) {
        const float ts =
            painter.page_arrival ? seconds_since(painter.page_arrival->started_at) : 0.0f;
        float t = ts;
        if (clock.state == ClockState::Released) {
            const float tr = seconds_since(clock.released_at);
            t = tr + std::fmin(ts - tr, arrival_rest);
        } else if (waiting) {
            t = std::fmin(ts, arrival_rest);
            if (ts >= arrival_rest) painter.arrival_settled = true;
        }
        if (waiting || t < arrival_end) {
            painter.keep_frame(std::move(frame));
            return draw_page_arrival(painter, app, width, height, t);
        }
        if (!waiting) app.arrival_phase = 2;
    }

    painter.page_arrival.reset();
    draw_book(painter, app, frame, index);
    return frame;
}

}  // namespace qw
