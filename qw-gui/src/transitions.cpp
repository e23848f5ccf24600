/*
 * Animates a letter leaving the screen: its page is rendered once as a picture, then moved and
 * faded over the writing screen until transition_seconds have passed. start_transition takes a
 * painted writing frame, begins a transition when the app hands over a closing letter, and returns
 * either a blended frame or the untouched one. It has to run before draw_transition can help,
 * because it stores the backdrop from which later flight frames are drawn. Both paint through
 * paint_transition, which picks a flight to the place beside the writing or a drift in place. The
 * painter holds the transition and spare frames between calls.
 */
#include "qw/transitions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/length.hpp"
#include "qw/page_view.hpp"
#include "qw/row_bands.hpp"
#include "qw/screen_painters.hpp"

namespace qw {
namespace {

constexpr SheetKey page_sheet{0, 0};
constexpr SheetKey beside_sheet{1, 0};

// Rounds halves away from zero.
std::int32_t rnd(float value) {
    return saturating_cast<std::int32_t>(std::round(value));
}

float clamp_unit(float value) {
    // For a NaN, fmax returns its other operand, so a NaN progress becomes 0 instead of spreading
    // into positions and weights.
    return std::fmin(std::fmax(value, 0.0f), 1.0f);
}

SheetKey same_key(const SheetKey& key) {
    return key;
}

// Every byte of the frame becomes (frame × f + backdrop × (256 − f)) ÷ 256, rounded down: two
// channels a step, each product well inside its 16 bits.
void mix_words(std::span<std::uint32_t> to, std::span<const std::uint32_t> from, std::uint32_t f) {
    // Needs f in 0 to 256, or g wraps round; from must be at least as long as to. A channel of 200
    // over 100 with f = 64 gives (12800 + 19200) ÷ 256 = 125.
    const std::uint32_t g = 256 - f;
    for (std::size_t i = 0; i < to.size(); ++i) {
        const std::uint32_t a = to[i];
        const std::uint32_t b = from[i];
        const std::uint32_t rb = ((a & 0x00ff00ffu) * f + (b & 0x00ff00ffu) * g) >> 8 & 0x00ff00ffu;
        // This pair is shifted down before the multiplication so the top channel cannot overflow
        // 32 bits. The sums then already lie in the high bytes and need only the mask.
        const std::uint32_t ag =
            ((a >> 8 & 0x00ff00ffu) * f + (b >> 8 & 0x00ff00ffu) * g) & 0xff00ff00u;
        to[i] = rb | ag;
    }
}

void paint_flight(const ScreenTransition& t, const BesidePlace& place, Frame& frame,
                  const Frame* backdrop, float x) {
    const float p = clamp_unit(x);
    // e is 1 with the page in its full place and 0 with it beside the writing. Closing runs it
    // backwards: at x = 0.5 the cubic gives 0.875, so e is 0.125 and the page is nearly there,
    // settling slowly.
    float e = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
    if (!t.opening) e = 1.0f - e;
    // Zero at both ends of the flight, so the extra lift and swelling never disturb the start or
    // the landing.
    const float bump = std::sin(std::numbers::pi_v<float> * e);
    const float s = place.scale;
    // The size changes by equal ratios, not equal steps: with s = 0.25 and e = 0.5 the power is
    // 0.5, and the swelling makes it 0.515.
    const float k = std::pow(s, 1.0f - e) * (1.0f + 0.03f * bump);
    // Below the geometric mean of the two sizes the small picture is nearer to the drawn size. It
    // is already s times as wide as the page, hence k / s below, which reaches 1 on landing.
    const bool small = std::sqrt(s) > k;
    const float ax = t.snapshot.anchor_x;
    const float ay = t.snapshot.anchor_y;
    const float height = static_cast<float>(t.height);
    const std::array placement{SheetPlacement{small ? beside_sheet : page_sheet,
                                              place.x + (ax - place.x) * e,
                                              place.y + (ay - place.y) * e - 0.02f * height * bump,
                                              (1.0f - e) * place.angle, small ? k / s : k, 1.0f}};
    std::uint32_t weight = 0;
    if (backdrop) {
        // The backdrop's weight falls from 256 at e = 0 to 0 at e = 0.5 and stays there; at e =
        // 0.25 it is 128.
        const float g = std::fmin(2.0f * e, 1.0f);
        weight = static_cast<std::uint32_t>(
            std::clamp(256 - rnd(256.0f * g * g * (3.0f - 2.0f * g)), 0, 256));
    }
    draw_sheets(t.snapshot, frame, placement, same_key, backdrop, weight);
}

void paint_drift(const ScreenTransition& t, Frame& frame, const Frame* backdrop, float x) {
    // b is 1 with the page at rest and 0 with it gone. c, its smoothed opposite, scales the shift,
    // tilt and growth together, so all three vanish at rest.
    const float b = clamp_unit(t.opening ? x : 1.0f - x);
    const float c = 1.0f - b * b * (3.0f - 2.0f * b);
    const float height = static_cast<float>(t.height);
    const std::array placement{SheetPlacement{page_sheet, t.snapshot.anchor_x,
                                              t.snapshot.anchor_y + 0.03f * c * height, -0.8f * c,
                                              1.0f + 0.035f * c, 1.0f}};
    const BandPlan plan = band_plan(BandWork::Stack, processor_count(), frame.height());
    // Fading is confined to b below 0.4, the last 60 to 100 percent of a closing. At b = 0.2, d is
    // 0.5 and f is 128.
    const float d = std::fmin(b / 0.4f, 1.0f);
    const std::int32_t f = rnd(256.0f * d * d * (3.0f - 2.0f * d));
    // At the full weight of 256 mixing would change nothing, so the pass over the backdrop is
    // skipped.
    if (!backdrop || f > 255) {
        draw_sheets(t.snapshot, frame, placement, same_key, nullptr, 0, plan);
        return;
    }
    // The writing screen is mixed in by each band as soon as its rows are drawn.
    const std::size_t width = frame.width();
    const std::span<const std::uint32_t> from = backdrop->words();
    const auto weight = static_cast<std::uint32_t>(std::max(f, 0));
    draw_sheets(t.snapshot, frame, placement, same_key, nullptr, 0, plan,
                [&](std::size_t first_row, std::span<std::uint32_t> rows) {
                    // A band starting at row 10 of a frame 800 wide reads the backdrop from word
                    // 8000. This relies on equal frame sizes, which paint_transition ensures.
                    mix_words(rows, from.subspan(first_row * width, rows.size()), weight);
                });
}

}  // namespace

void paint_transition(const ScreenTransition& transition, Frame& frame, const Frame* backdrop,
                      float x) {
    // Mixing pairs words by index, so a backdrop of another size is dropped and the sheet is drawn
    // without it.
    if (backdrop && (backdrop->width() != frame.width() || backdrop->height() != frame.height()))
        backdrop = nullptr;
    if (transition.beside_place)
        paint_flight(transition, *transition.beside_place, frame, backdrop, x);
    else
        paint_drift(transition, frame, backdrop, x);
}

std::optional<LetterStack> render_opening_snapshot(Painter& painter, App& letter,
                                                   std::uint32_t width, std::uint32_t height) {
    std::size_t index = 0;
    if (const Screen::Page* page = letter.screen.get<Screen::Page>()) index = page->index;
    Frame frame = take_frame(painter, width, height);
    draw_paper_aside(painter, frame, letter, index, letter.page_view_mode);
    std::optional<TrimmedPicture> trimmed = trim_picture(frame);
    // Read before the frame is moved back to the painter; the corner's colour becomes the
    // snapshot's background.
    const Rgba corner = frame.pixel(0, 0);
    painter.keep_frame(std::move(frame));
    if (!trimmed) return std::nullopt;

    const Rgb colour{corner.r, corner.g, corner.b};
    LetterStack snapshot(StackIdentity{width, height, colour, colour, 0}, 0.0f);
    snapshot.anchor_x = trimmed->centre_x;
    snapshot.anchor_y = trimmed->centre_y;
    snapshot.background = colour;
    const std::uint32_t w = trimmed->width;
    const std::uint32_t h = trimmed->height;
    snapshot.pictures.emplace(
        page_sheet,
        SheetTexture{std::make_shared<const Frame>(std::move(trimmed->picture)), 0, 0, w, h});
    return snapshot;
}

std::optional<BesidePlace> beside_placement(const Painter& painter, bool beside,
                                            LetterStack& snapshot, std::uint64_t key_count) {
    if (!beside || !painter.beside_page || !painter.beside_rect) return std::nullopt;
    const auto page = snapshot.pictures.find(page_sheet);
    if (page == snapshot.pictures.end() || page->second.width == 0) return std::nullopt;
    // The flat page, turned by the flight itself: at its end it lies exactly on the turned page
    // beside the writing.
    const Frame& flat = painter.beside_page->flat;
    // A flat page 300 wide against a page picture 1200 wide gives 0.25.
    const float scale = static_cast<float>(flat.width()) / static_cast<float>(page->second.width);
    snapshot.pictures.insert_or_assign(
        beside_sheet,
        SheetTexture{std::make_shared<const Frame>(flat), 0, 0, flat.width(), flat.height()});
    const BesideRect& rect = *painter.beside_rect;
    return BesidePlace{key_count, rect.centre_x, rect.centre_y, -6.0f, scale, 1.0f, scale};
}

Frame start_transition(Painter& painter, App& app, Frame frame) {
    const std::uint32_t w = frame.width();
    const std::uint32_t h = frame.height();
    std::unique_ptr<App> closing = std::exchange(app.closing_letter, nullptr);
    const std::uint64_t keys = app.key_count;
    if (closing) {
        const bool beside = std::exchange(app.closing_to_beside, false);
        painter.transition.reset();
        if (!painter.no_animation) {
            if (std::optional<LetterStack> snapshot =
                    render_opening_snapshot(painter, *closing, w, h)) {
                // This adds the small picture to the snapshot, so it must come before the snapshot
                // is moved into the transition.
                std::optional<BesidePlace> place =
                    beside_placement(painter, beside, *snapshot, keys);
                painter.transition.emplace(ScreenTransition{
                    std::move(*snapshot), place, std::nullopt, monotonic_now(), w, h, false});
            }
        }
        closing.reset();
    }
    if (!painter.transition || painter.transition->opening) {
        painter.transition_spare.reset();
        return frame;
    }

    ScreenTransition& t = *painter.transition;
    const float elapsed = seconds_since(t.started_at);
    // Written as a negation so that a NaN time also ends the transition. A changed key count ends
    // a flight but not a drift, whose backdrop is the fresh writing frame of each call.
    if (t.width != w || t.height != h || !(elapsed < transition_seconds) ||
        (t.beside_place && t.beside_place->key_count != keys)) {
        painter.transition.reset();
        return frame;
    }
    if (t.beside_place) {
        // The page beside the writing is the flying page's goal: it is not seen twice.
        if (const std::optional<BesideRect>& rect = painter.beside_rect)
            fill_rect(frame, rect->margin_colour, static_cast<float>(rect->x),
                      static_cast<float>(rect->y), static_cast<float>(rect->width),
                      static_cast<float>(rect->height));
        // Copied once, after the fill, so the stored backdrop already lacks the page beside the
        // writing.
        if (!t.backdrop) t.backdrop = frame;
    }
    // The transition paints every pixel of its frame: the writing frame of the frame before
    // serves, with no new memory and no fill. A flight's later frames are drawn from its
    // backdrop into the spare frame instead.
    painter.frame_drawn_over();
    std::optional<Frame> spare = std::exchange(painter.transition_spare, std::nullopt);
    Frame shown = spare && spare->width() == w && spare->height() == h
                      ? std::move(*spare)
                      : make_frame_or_fault(w, h, "frame has a size");
    t.drawn_until = elapsed;
    paint_transition(t, shown, &frame, elapsed / transition_seconds);
    // Handed on only after painting, which still reads this frame as the backdrop.
    if (t.beside_place)
        painter.spare_frame = std::move(frame);
    else
        painter.transition_spare = std::move(frame);
    return shown;
}

std::optional<Frame> draw_transition(Painter& painter, App& app, std::uint32_t width,
                                     std::uint32_t height) {
    if (!painter.transition) return std::nullopt;
    ScreenTransition& t = *painter.transition;
    const float elapsed = seconds_since(t.started_at);
    // Past its end the screen beneath is painted in its place: the end has shown.
    if (!t.opening && !(elapsed < transition_seconds)) t.drawn_until = elapsed;
    // Nothing returned means the caller gets no frame from here. Drifts always end up so, as does
    // a flight whose backdrop start_transition has not yet stored.
    if (t.opening || t.width != width || t.height != height || !t.backdrop || !t.beside_place ||
        t.beside_place->key_count != app.key_count || !(elapsed < transition_seconds))
        return std::nullopt;
    painter.frame_drawn_over();
    std::optional<Frame> frame = std::exchange(painter.spare_frame, std::nullopt);
    if (!frame || frame->width() != width || frame->height() != height) {
        // Releases the wrongly sized frame before the new one is allocated, so both are not held
        // at once.
        frame.reset();
        frame = Frame::make(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1));
        if (!frame) return std::nullopt;
    }
    t.drawn_until = elapsed;
    paint_transition(t, *frame, &*t.backdrop, elapsed / transition_seconds);
    return frame;
}

}  // namespace qw
