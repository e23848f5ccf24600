#include "qw/letters_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>

#include "letters_arrival.hpp"
#include "qw/app.hpp"
#include "qw/arrival.hpp"
#include "qw/hint_line.hpp"
#include "qw/letter_sheets.hpp"
#include "qw/painter.hpp"
#include "qw/screen_painters.hpp"
#include "qw/stack.hpp"

namespace qw {
namespace {

// The deck comes to rest this long after its position last changed.
constexpr float scroll_seconds = 0.55f;
// While nothing moves, one more sheet is drawn ahead this often.
constexpr float idle_step = 0.1f;
constexpr float nudge_seconds = 0.4f;
// How far a nudge moves the deck, in sheets, and a lone sheet sideways, in label sizes.
constexpr float nudge_sheets = 0.02f;
constexpr float lone_nudge = 1.6f;
// The most sheets the deck glides over; a longer way turns only the last.
constexpr float max_glide_sheets = 3;

using PageSize = std::pair<std::int64_t, std::int64_t>;

PageSize page_size_of(const App& letter) {
    return {letter.preset().width, letter.preset().height};
}

// Hands each entry's letter to `visit`: the open letter for the current entry, else the App
// built for that entry (none when it cannot be built). Building one typesets a whole letter.
template <typename Visit>
void visit_entries(const App& app, const LetterEntries& entries, Visit&& visit) {
    for (std::uint64_t i = 0; i < entries.count; ++i) {
        if (i == entries.current) {
            visit(app.letter_app.get());
            continue;
        }
        std::optional<App> built = app.stack_entry_app(i);
        if (built) built->is_letter = true;
        visit(built ? &*built : nullptr);
    }
}

bool same_layout_key(const LetterLayout& a, const LetterLayout& b) {
    return a.entry_count == b.entry_count && a.current_entry == b.current_entry &&
           a.stack_stamp == b.stack_stamp && a.pixels_per_mm == b.pixels_per_mm &&
           a.width == b.width && a.height == b.height && a.label_size == b.label_size &&
           a.page_width == b.page_width && a.page_height == b.page_height;
}

// The layout for this frame: the sheet size is worked out again only when what it depends on
// changed.
void update_layout(Painter& painter, const App& app, const LetterEntries& entries,
                   std::uint32_t width, std::uint32_t height) {
    const auto [page_width, page_height] = page_size_of(*app.letter_app);
    LetterLayout layout;
    layout.entry_count = entries.count;
    layout.current_entry = entries.current;
    layout.stack_stamp = entries.stamp;
    layout.pixels_per_mm = painter.pixels_per_mm;
    layout.width = width;
    layout.height = height;
    layout.label_size = painter.label_size;
    layout.page_width = page_width;
    layout.page_height = page_height;
    if (painter.letter_layout && same_layout_key(*painter.letter_layout, layout)) return;
    layout.sheet_dpi =
        letter_sheet_dpi(painter, width, height, collect_entry_page_sizes(app, entries));
    painter.letter_layout = layout;
}

void draw_lines(Painter& painter, Frame& frame, const std::optional<std::string>& lines) {
    draw_letter_lines(painter, frame, lines, static_cast<float>(frame.width()),
                      static_cast<float>(frame.height()));
}

// The whole frame moved left by the nudge: round(n × 1.6 label sizes) pixels.
void nudge_page_view(const Painter& painter, Frame& frame) {
    const float k = std::round(letter_nudge(painter) * painter.label_size * lone_nudge);
    if (!(k > 0)) return;
    const float width = static_cast<float>(frame.width());
    shift_frame_left(frame, k >= width ? frame.width() : static_cast<std::uint32_t>(k));
}

// The right edge in pixels of the sheets drawn, each turned about its centre; none without one.
std::optional<float> sheets_right(const LetterStack& stack,
                                  std::span<const SheetPlacement> placements,
                                  const SheetKeyMap& key_map) {
    std::optional<float> right;
    for (const SheetPlacement& p : placements) {
        const auto found = stack.pictures.find(key_map(p.key));
        if (found == stack.pictures.end()) continue;
        const SheetTexture& t = found->second;
        const float a = p.angle * std::numbers::pi_v<float> / 180.0f;
        const float edge = p.x + t.offset_x +
                           p.scale *
                               (std::fabs(std::cos(a)) * static_cast<float>(t.width) +
                                std::fabs(std::sin(a)) * static_cast<float>(t.height)) /
                               2;
        right = std::fmax(right.value_or(edge), edge);
    }
    return right;
}

// The open letter on the page view: with animations off, or on the page-by-page deck while the
// letter still arrives there.
Frame page_view_frame(Painter& painter, App& letter, const std::optional<std::string>& lines,
                      std::uint32_t width, std::uint32_t height) {
    if (painter.no_animation) {
        painter.letter_stack.reset();
    } else if (letter.arrival_phase == 0) {
        letter.arrival_phase = 1;
        painter.page_arrival.reset();
    }
    std::optional<Frame> drawn = draw_page_view(painter, letter, width, height);
    Frame frame = drawn ? std::move(*drawn) : take_frame(painter, width, height);
    if (drawn && painter.book_placement) {
        const BookPlacement& book = *painter.book_placement;
        const std::uint32_t pages = std::max<std::uint32_t>(book.page_count, 1);
        painter.letter_sheet_right =
            static_cast<float>(book.x) +
            static_cast<float>(book.page_width) * static_cast<float>(pages) +
            static_cast<float>(book.gap) * static_cast<float>(pages - 1);
    }
    const bool waiting = letter.arrival_clock().state == App::ArrivalClock::State::Waiting;
    if (painter.arrival_settled || (painter.no_animation && waiting)) {
        draw_lines(painter, frame, lines);
    } else if (!painter.no_animation || letter.arrival_phase == 1) {
        // The lines fade in again once the arrival is over.
        painter.letter_effect_at.reset();
    } else {
        nudge_page_view(painter, frame);
        draw_lines(painter, frame, lines);
    }
    return frame;
}

// The deck: every sheet of every entry, the open letter's current page on top; on the letters
// path the letters arrive on it one by one.
Frame deck_frame(Painter& painter, App& app, App& letter, const LetterEntries& entries, bool arrive,
                 const std::optional<std::string>& lines, std::uint32_t width,
                 std::uint32_t height) {
    const std::uint64_t page_index = App::page_position(&letter).first;
    const SheetKey current{entries.current, page_index};
    const std::uint64_t seen_after = arrive ? app.letters_turned_back : 0;
    // Entries past this one are letters not seen yet.
    const std::uint64_t seen_limit = entries.current + seen_after;
    const bool waiting = letter.arrival_clock().state == App::ArrivalClock::State::Waiting;

    if (!arrive) painter.page_arrival.reset();
    painter.paper_pending = false;
    painter.arrow_pulse = false;
    const Theme& theme = painter.theme;
    const StackIdentity identity{width, height, theme.paper, theme.ink, entries.stamp};
    const bool fresh = !painter.letter_stack || painter.letter_stack->identity != identity;
    if (fresh) {
        painter.letter_stack.emplace(identity, 0.0f);
        // A later letter arriving on the old deck lies in the new one at once, unless it waits
        // sealed: then it waits on the new deck's clock.
        if (arrive && entries.current > 0 && letter.arrival_phase == 1) {
            if (!waiting) {
                letter.arrival_phase = 2;
                painter.letter_arrival.reset();
            } else if (painter.letter_arrival) {
                painter.letter_arrival->started_at = 0;
            }
        }
    }
    LetterStack& stack = *painter.letter_stack;
    const float now = stack_seconds(stack);

    // One new sheet picture a frame at most, the top sheet's first: the others follow in the
    // frames after, so a long letter never holds the window up.
    const auto pictures_made = [&] { return stack.pictures.size() + stack.blank_sheets.size(); };
    const std::size_t made_before = pictures_made();
    cache_sheet_image(painter, letter, current.group, current.index, width, height);
    if (stack.page_counts.size() != entries.count)
        stack.page_counts = collect_entry_page_counts(app, entries);

    bool starting = false;
    if (arrive && letter.arrival_phase == 0) {
        letter.arrival_phase = 1;
        // What an arrival cut short left belongs to another letter.
        painter.page_arrival.reset();
        painter.letter_arrival.reset();
        // The batch's first letter arrives over the whole window instead.
        if (!(entries.current == 0 && fresh)) {
            start_stack_arrival(painter, letter, entries.current, entries.stamp, now, width,
                                height);
            starting = painter.letter_arrival.has_value();
        }
    }
    StackArrival arrival =
        arrive ? advance_stack_arrival(painter, letter, now, width, height) : StackArrival{};
    if (arrive && letter.arrival_phase == 1 && !painter.letter_arrival) {
        if (std::optional<Frame> frame = full_window_arrival(
                painter, letter, static_cast<std::size_t>(entries.count - 1), lines, width, height))
            return std::move(*frame);
    }
    if (arrive) {
        keep_arrival_sheet(painter, letter, current, width, height);
        painter.page_arrival.reset();
    }

    const std::vector<std::uint64_t> counts =
        arrive
            ? letters_path_counts(stack.page_counts, entries.current, seen_after, arrival.present)
            : stack.page_counts;
    const std::uint64_t target_sheet =
        deck_target(counts, entries.current, page_index, arrival.present);
    const auto target = static_cast<float>(target_sheet);

    const float n = letter_nudge(painter);
    if (fresh) {
        stack.glide = Glide{target, 0, target, never_seconds};
    } else if (stack.glide.to != target) {
        // Past the rest of a long letter the deck turns its last sheet only: a glide over
        // thousands of sheets would show each for a moment, none of them drawn yet.
        const float at = stack.glide.at(now).value;
        if (std::fabs(target - at) > max_glide_sheets)
            stack.glide = Glide{target - std::copysign(1.0f, target - at), 0, target, now};
        else
            stack.glide.retarget(now, target);
    }
    if (starting) {
        // The letter arrives once the deck has come round to it.
        painter.letter_arrival->started_at = std::fmax(stack.glide.start + scroll_seconds, now);
        arrival = advance_stack_arrival(painter, letter, now, width, height);
    }

    const auto shown = stack.pictures.find(current);
    const float sheet_width =
        shown != stack.pictures.end() ? static_cast<float>(shown->second.width) : 0.0f;
    const float position = stack.glide.at(now).value + nudge_sheets * n;
    std::uint64_t sheets = 0;
    for (const std::uint64_t c : counts) sheets += c;
    const float anchor_x = stack.anchor_x;
    // A lone sheet has nowhere to go in the deck: it is nudged sideways instead.
    if (sheets == 1) stack.anchor_x -= lone_nudge * painter.label_size * n;
    std::vector<SheetPlacement> placements = animated_deck(stack, counts, position, sheet_width);
    stack.anchor_x = anchor_x;

    const bool settled = n == 0 && now >= stack.glide.start + scroll_seconds && !arrival.present;
    const ZoomChoice zoom =
        choose_sheet_zoom(painter, app, current, placements, width, height, settled);
    if (arrival.present && arrival.t >= 1) drop_entry_placements(placements, entries.current);

    const std::vector<SheetKey> missing =
        arrive ? missing_letter_sheet_keys(painter, placements, entries.current, seen_after,
                                           arrival.present)
               : missing_sheet_keys(painter, placements);
    // The nearest the top first: the placements come deepest first.
    if (pictures_made() == made_before && !missing.empty())
        render_stack_sheet(painter, app, entries.current, missing.back(), width, height);
    const bool drew_sheet = pictures_made() != made_before;
    // Frames keep coming for the rest while each makes one.
    const bool sheets_to_come =
        drew_sheet && std::any_of(missing.begin(), missing.end(),
                                  [&](const SheetKey& key) { return sheet_wanted(stack, key); });

    const auto key_map = [&](const SheetKey& key) -> SheetKey {
        if (arrive && (key.group > seen_limit || (arrival.present && key.group == entries.current)))
            return ARRIVAL_SHEET;
        if (zoom.use && zoom.key == key) return ZOOMED_SHEET;
        return key;
    };
    Frame frame = take_frame(painter, width, height);
    draw_sheets(stack, frame, placements, key_map, nullptr, 0);
    painter.letter_sheet_right = sheets_right(stack, placements, key_map);
    // A later letter comes to rest on its backdrop, as the batch's first does, not on the
    // letter before it.
    bool backdrop_fading = false;
    if (arrival.present && arrival.t >= 1 && painter.letter_arrival) {
        const LetterScene& scene = *painter.letter_arrival->scene;
        const bool covered =
            fade_to_backdrop(scene, frame, now - painter.letter_arrival->started_at);
        backdrop_fading = !covered;
        LetterScene::draw(scene, frame, false, {}, covered, std::fmax(arrival.t, 1.0f));
    }

    // Idle work once nothing moves: the next letter's scene while the letters after are all
    // unseen and it is not made yet, else one sheet drawn ahead. Frames keep coming only while
    // there is such work.
    float wake = std::fmax(stack.glide.start + scroll_seconds, zoom.until);
    if (sheets_to_come) wake = std::fmax(wake, now + idle_step);
    if (now >= wake && !drew_sheet) {
        bool worked = false;
        if (arrive && seen_after == 0 && entries.current + 1 < entries.count)
            worked = prepare_next_letter(painter, app, entries.current + 1, entries.stamp, width,
                                         height);
        if (!worked) {
            const std::vector<SheetKey> around = preload_order(counts, target_sheet);
            const std::optional<SheetKey> next =
                arrive ? first_ready_sheet_without_picture(around, seen_limit, stack)
                       : first_sheet_without_picture(around, stack);
            if (next) {
                render_stack_sheet(painter, app, entries.current, *next, width, height);
                worked = true;
            }
        }
        if (worked) wake = now + idle_step;
    }
    if ((arrival.present && !arrival.waiting) || backdrop_fading)
        wake = std::fmax(wake, now + idle_step);
    keep_pictures_near(stack, placements, preload_order(counts, target_sheet), current);
    stack.busy_until = wake;
    stack.drawn_at = now;

    if (arrival.present && !arrival.waiting) {
        painter.letter_effect_at.reset();
        return frame;
    }
    draw_lines(painter, frame, lines);
    return frame;
}

}  // namespace

bool letters_arrive(const Painter& painter, const App& app) {
    return app.letter_app && app.stack.empty() &&
           (!app.letters_read.empty() || !app.letters_waiting.empty()) && !painter.no_animation;
}

LetterEntries letter_entries(const App& app, bool letters_path) {
    if (!app.stack.empty()) return {app.stack.size(), app.read_again_index, app.read_again_serial};
    return {app.letters_read.size() + 1 + app.letters_waiting.size(), app.letters_read.size(),
            app.letters_serial | (letters_path ? letters_path_bit : stack_path_bit)};
}

std::vector<PageSize> collect_entry_page_sizes(const App& app, const LetterEntries& entries) {
    const PageSize open = app.letter_app ? page_size_of(*app.letter_app) : PageSize{0, 0};
    std::vector<PageSize> sizes;
    sizes.reserve(entries.count);
    visit_entries(app, entries,
                  [&](const App* entry) { sizes.push_back(entry ? page_size_of(*entry) : open); });
    return sizes;
}

std::vector<std::uint64_t> collect_entry_page_counts(const App& app, const LetterEntries& entries) {
    std::vector<std::uint64_t> counts;
    counts.reserve(entries.count);
    visit_entries(app, entries, [&](const App* entry) {
        counts.push_back(entry ? std::max<std::uint64_t>(entry->page_count(), 1) : 1);
    });
    return counts;
}

std::vector<std::uint64_t> letters_path_counts(std::vector<std::uint64_t> counts,
                                               std::uint64_t current, std::uint64_t seen_after,
                                               bool arriving) {
    for (std::uint64_t i = 0; i < counts.size(); ++i)
        if (i > current + seen_after || (arriving && i == current)) counts[i] = 1;
    return counts;
}

std::uint64_t deck_target(const std::vector<std::uint64_t>& counts, std::uint64_t current,
                          std::uint64_t page_index, bool arriving) {
    std::uint64_t sum = arriving ? 0 : page_index;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(current, counts.size()); ++i)
        sum += counts[i];
    return sum;
}

float letter_sheet_dpi(const Painter& painter, std::uint32_t width, std::uint32_t height,
                       const std::vector<PageSize>& page_sizes) {
    // No sheet larger than life where the screen's size is known.
    float scale = painter.pixels_per_mm ? *painter.pixels_per_mm * 25.4f / 72.0f
                                        : std::numeric_limits<float>::max();
    const float label = painter.label_size;
    const float area_width = static_cast<float>(width) - 4.4f * label;
    const float area_height = static_cast<float>(height) - 2.4f * hint_unit(painter) - 4.4f * label;
    for (const auto& [page_width, page_height] : page_sizes) {
        const float fit = std::fmin(area_width / (static_cast<float>(page_width) / 1000.0f),
                                    area_height / (static_cast<float>(page_height) / 1000.0f));
        scale = std::fmin(scale, fit);
    }
    return scale * 72.0f;
}

float letter_nudge(const Painter& painter) {
    if (!painter.letter_fade_at) return 0;
    const float u = seconds_since(*painter.letter_fade_at) / nudge_seconds;
    if (!(u < 1)) return 0;
    return std::sin(std::numbers::pi_v<float> * u) * (1 - u);
}

void shift_frame_left(Frame& frame, std::uint32_t k) {
    const std::uint32_t width = frame.width();
    k = std::min(k, width);
    if (k == 0) return;
    const std::uint32_t corner = frame.row(0)[0];
    for (std::uint32_t y = 0; y < frame.height(); ++y) {
        std::uint32_t* row = frame.row(y);
        std::memmove(row, row + k, std::size_t{width - k} * sizeof(std::uint32_t));
        std::fill(row + (width - k), row + width, corner);
    }
}

std::optional<Frame> draw_letter_view(Painter& painter, App& app, std::uint32_t width,
                                      std::uint32_t height) {
    painter.arrival_settled = false;
    painter.letter_sheet_right.reset();
    if (!app.letter_app) {
        painter.letter_sheet_flag = false;
        return take_frame(painter, width, height);
    }
    App& letter = *app.letter_app;
    // Its sheet, its page view and its zoomed picture then share one size.
    letter.is_letter = true;
    const bool arrive = letters_arrive(painter, app);
    const LetterEntries entries = letter_entries(app, arrive);
    update_layout(painter, app, entries, width, height);

    painter.letter_sheet_flag = false;
    if (std::optional<Frame> flight = opening_transition_frame(painter, app, letter, width, height))
        return flight;
    const std::optional<std::string> lines = app.letter_view();
    // In both modes: the deck's nudge with animations, the page view's shift without.
    painter.letter_fade_at = app.last_page_at;

    Frame frame = [&] {
        if (!arrive) {
            painter.letter_arrival.reset();
            painter.letter_arrival_done.reset();
            if (painter.no_animation || letter.arrival_phase < 2)
                return page_view_frame(painter, letter, lines, width, height);
        }
        return deck_frame(painter, app, letter, entries, arrive, lines, width, height);
    }();
    // Drawn over whatever the painters below said they changed.
    painter.frame_drawn_over();
    return frame;
}

}  // namespace qw
