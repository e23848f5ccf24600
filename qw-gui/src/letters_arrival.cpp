/*
 * Times and draws a letter's way onto the screen until it lies in the deck. Three animations share
 * letter.arrival_phase: 0 is not begun, 1 is under way, 2 is lying in the deck. The opening flight
 * is tried first in a frame; otherwise deck_frame picks the whole-window arrival or the one on the
 * deck, and an empty result sends the caller on to its ordinary drawing. Running state lives in
 * the painter, and scenes are shared pointers, so one folded page can serve both an arrival and
 * the picture of unseen letters.
 */
#include "letters_arrival.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/arrival.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/prompts.hpp"
#include "qw/hint_line.hpp"
#include "qw/letter_sheets.hpp"
#include "qw/page_view.hpp"
#include "qw/painter.hpp"
#include "qw/transitions.hpp"

namespace qw {
namespace {

// The arrival's timeline: it rests sealed at its first second and is over at 2.75 s.
constexpr float arrival_rest = 1.0f;
constexpr float arrival_end = 2.75f;

// A window side of 0 is compared as 1, so a 0 by 600 window matches a scene of 1 by 600. A null
// scene never fits.
bool scene_fits(const std::shared_ptr<const LetterScene>& scene, std::uint32_t width,
                std::uint32_t height) {
    return scene && scene->frame_width == std::max<std::uint32_t>(width, 1) &&
           scene->frame_height == std::max<std::uint32_t>(height, 1);
}

bool waits_sealed(const App::ArrivalClock& clock) {
    return clock.state == App::ArrivalClock::State::Waiting;
}

}  // namespace

std::optional<Frame> opening_transition_frame(Painter& painter, App& app, App& letter,
                                              std::uint32_t width, std::uint32_t height) {
    const bool plays =
        letter.is_letter && letter.seal_state.is(SealState::Kind::Plain) && !painter.no_animation;
    // The phase moves to 1 before the snapshot is tried. If none can be made, the next block finds
    // no transition and sets phase 2 in this same call, so the flight is not tried again.
    if (plays && letter.arrival_phase == 0) {
        letter.arrival_phase = 1;
        painter.transition.reset();
        // The last presented picture, taken before anything drawn this frame can replace it.
        std::optional<Frame> previous = std::exchange(painter.spare_frame, std::nullopt);
        if (std::optional<LetterStack> snapshot =
                render_opening_snapshot(painter, letter, width, height)) {
            std::optional<BesidePlace> place =
                beside_placement(painter, app.answered_letter_open, *snapshot, app.key_count);
            // The page leaves its place beside the writing: it is not seen there and in flight.
            if (place && previous && painter.beside_rect) {
                const BesideRect& rect = *painter.beside_rect;
                fill_rect(*previous, rect.margin_colour, static_cast<float>(rect.x),
                          static_cast<float>(rect.y), static_cast<float>(rect.width),
                          static_cast<float>(rect.height));
            }
            painter.transition.emplace(ScreenTransition{std::move(*snapshot), place,
                                                        std::move(previous), monotonic_now(), width,
                                                        height, true});
        }
    }
    if (plays && letter.arrival_phase == 1) {
        // The size must still be the one the flight began with; a resize in mid-flight ends it.
        if (painter.transition && painter.transition->opening &&
            painter.transition->width == width && painter.transition->height == height) {
            ScreenTransition& flight = *painter.transition;
            const float t = seconds_since(flight.started_at);
            if (t < transition_seconds) {
                flight.drawn_until = t;
                painter.letter_effect_at.reset();
                Frame frame = take_frame(painter, width, height);
                paint_transition(flight, frame, flight.backdrop ? &*flight.backdrop : nullptr,
                                 t / transition_seconds);
                return frame;
            }
        }
        // Reached when the time has run out, the size has changed or no flight could be made.
        letter.arrival_phase = 2;
    }
    painter.transition.reset();
    return std::nullopt;
}

std::shared_ptr<const LetterScene> letter_scene(Painter& painter, App& letter,
                                                const std::optional<std::string>& salutation,
                                                std::uint32_t width, std::uint32_t height) {
    std::optional<LetterScene> scene =
        page_view_arrival_scene(painter, letter, width, height, salutation);
    if (!scene) return nullptr;
    return std::make_shared<const LetterScene>(std::move(*scene));
}

std::optional<Frame> full_window_arrival(Painter& painter, App& letter, std::size_t others,
                                         const std::optional<std::string>& lines,
                                         std::uint32_t width, std::uint32_t height) {
    const App::ArrivalClock clock = letter.arrival_clock();
    const bool waiting = waits_sealed(clock);
    // Without a page arrival the clock reads 0, so the timeline begins at its start.
    const float x = painter.page_arrival ? seconds_since(painter.page_arrival->started_at) : 0.0f;
    float t = x;
    painter.arrival_settled = false;
    if (waiting) {
        t = std::fmin(x, arrival_rest);
        painter.arrival_settled = x >= arrival_rest;
    } else if (clock.state == App::ArrivalClock::State::Released) {
        // A letter that waited at rest goes on from there the moment it is opened.
        const float e = seconds_since(clock.released_at);
        // x - e is the time at which the seal was broken. Broken at 5 s and drawn at 5.5 s, t is
        // 0.5 + 1 = 1.5; broken at 0.4 s and drawn at 0.9 s, t is 0.5 + 0.4 = 0.9, so an early
        // break causes no jump.
        t = e + std::fmin(x - e, arrival_rest);
    }
    if (t >= arrival_end) {
        if (!waiting) letter.arrival_phase = 2;
        return std::nullopt;
    }
    const bool resting = waiting && x >= arrival_rest;
    // Clearing this while the letter moves lets the lines fade in afresh once it rests.
    if (!resting) painter.letter_effect_at.reset();
    std::vector<PileOffset> pile;
    for (const std::array<float, 3>& row : group_offsets(others))
        pile.push_back({row[0], row[1], row[2]});
    Frame frame = draw_page_arrival(painter, letter, width, height, t, pile);
    if (resting && arrival_fits(painter.page_arrival, width, height))
        draw_letter_lines(painter, frame, lines, static_cast<float>(width),
                          static_cast<float>(height));
    return frame;
}

void start_stack_arrival(Painter& painter, App& letter, std::uint64_t entry, std::uint64_t stamp,
                         float start, std::uint32_t width, std::uint32_t height) {
    std::shared_ptr<const LetterScene> scene;
    // The exchange empties the prepared slot even when its scene is for another entry, stamp or
    // size; such a scene is dropped and a new one made below.
    if (std::optional<LetterArrivalDone> done =
            std::exchange(painter.letter_arrival_done, std::nullopt);
        done && done->entry == entry && done->stamp == stamp &&
        scene_fits(done->scene, width, height))
        scene = std::move(done->scene);
    if (!scene) scene = letter_scene(painter, letter, letter.salutation_name(), width, height);
    if (!scene) {
        // A page that cannot be folded arrives without an animation.
        painter.letter_arrival.reset();
        // Left at phase 1 without a letter_arrival, the letter would be taken by deck_frame for
        // one arriving over the whole window.
        letter.arrival_phase = 2;
        return;
    }
    // The start is provisional: deck_frame moves it to the end of the glide once it knows the
    // deck's target.
    painter.letter_arrival = LetterArrival{start, std::move(scene)};
}

StackArrival advance_stack_arrival(Painter& painter, App& letter, float now, std::uint32_t width,
                                   std::uint32_t height) {
    if (letter.arrival_phase == 2) painter.letter_arrival.reset();
    if (!painter.letter_arrival) return {};
    LetterArrival& arrival = *painter.letter_arrival;
    const App::ArrivalClock clock = letter.arrival_clock();
    const bool waiting = waits_sealed(clock);
    // Negative while the deck is still gliding round: with a start of 0.55 and now at 0.25, x is
    // -0.3 and t is 0.7. deck_frame draws the unfolding scene only from t = 1.
    float x = now - arrival.started_at;
    if (waiting) {
        painter.arrival_settled = x >= 0;
        x = std::fmin(x, 0.0f);
    } else if (clock.state == App::ArrivalClock::State::Released) {
        // The smaller time wins. A seal broken during the glide still waits for the deck to come
        // round, and one broken after a long rest goes on from t = 1 instead of jumping ahead.
        x = std::fmin(x, seconds_since(clock.released_at));
    }
    // On the deck the arrival starts at its second second: the letter came in with the scroll.
    const float t = x + 1;
    if (t >= arrival_end) {
        // `arrival` refers into this optional, so it must not be used after the reset.
        painter.letter_arrival.reset();
        if (!waiting) letter.arrival_phase = 2;
        return {};
    }
    // Only the scene is replaced for the new size; started_at stays, so the timeline does not
    // begin again here.
    if (!scene_fits(arrival.scene, width, height)) {
        arrival.scene = letter_scene(painter, letter, letter.salutation_name(), width, height);
        if (!arrival.scene) {
            painter.letter_arrival.reset();
            letter.arrival_phase = 2;
            return {};
        }
    }
    return {true, waiting, t};
}

void keep_arrival_sheet(Painter& painter, App& letter, SheetKey current, std::uint32_t width,
                        std::uint32_t height) {
    if (!painter.letter_stack) return;
    LetterStack& stack = *painter.letter_stack;
    // Waiting for the current sheet's picture leaves the first frames to the sheet on top.
    if (!stack.pictures.contains(current) || !sheet_wanted(stack, ARRIVAL_SHEET)) return;
    std::shared_ptr<const LetterScene> scene;
    // Scenes already held are tried first, since making one typesets the page. deck_frame
    // therefore clears page_arrival only after this call.
    if (painter.page_arrival && scene_fits(painter.page_arrival->scene, width, height))
        scene = painter.page_arrival->scene;
    else if (painter.letter_arrival && scene_fits(painter.letter_arrival->scene, width, height))
        scene = painter.letter_arrival->scene;
    else
        scene = letter_scene(painter, letter, letter.salutation_name(), width, height);
    std::optional<TrimmedPicture> trimmed;
    if (scene) trimmed = trim_picture(LetterScene::sealed_picture(*scene));
    if (!trimmed) {
        // Not tried again while the deck lasts: the letters it stands for stay undrawn.
        stack.blank_sheets.insert(ARRIVAL_SHEET);
        return;
    }
    const std::uint32_t w = trimmed->width;
    const std::uint32_t h = trimmed->height;
    // The offsets are relative to the anchor: a centre at 410 with the anchor at 400 is kept as
    // 10, so the picture follows wherever a placement puts it.
    stack.pictures.insert_or_assign(
        ARRIVAL_SHEET,
        SheetTexture{std::make_shared<const Frame>(std::move(trimmed->picture)),
                     trimmed->centre_x - stack.anchor_x, trimmed->centre_y - stack.anchor_y, w, h});
}

bool prepare_next_letter(Painter& painter, const App& app, std::uint64_t entry, std::uint64_t stamp,
                         std::uint32_t width, std::uint32_t height) {
    const std::optional<LetterArrivalDone>& done = painter.letter_arrival_done;
    // The size is not compared here; start_stack_arrival checks it when it takes the scene.
    // Returning false lets deck_frame use the idle frame to draw a sheet ahead instead.
    if (done && done->entry == entry && done->stamp == stamp) return false;
    std::optional<App> next = letter_entry_app(app, entry);
    if (!next) return false;
    // The letter opens sealed: its scene shows the seal whole.
    next->is_letter = true;
    // These settings go to a local App built for the entry, which is gone on return; what stays is
    // the scene.
    next->seal_state = SealState::sealed();
    next->arrival_phase = 0;
    std::shared_ptr<const LetterScene> scene =
        letter_scene(painter, *next, next->salutation_name(), width, height);
    // Remembered even when it failed, so that idle frames do not typeset the letter again.
    const bool made = scene != nullptr;
    // `made` is worked out before this move, which leaves `scene` null.
    painter.letter_arrival_done = LetterArrivalDone{entry, stamp, std::move(scene)};
    return made;
}

}  // namespace qw
