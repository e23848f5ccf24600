#pragma once
// The guided tour's steps and the tour under way: its items, what is ticked, and when it ended.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/tour_kind.hpp"

namespace qw {

// One step of the fixed step table.
struct TourStep {
    std::string_view id;
    std::string_view version;               // the version that brought the step
    std::string_view title;                 // the checklist line
    std::string_view help;                  // the line under it
    std::array<std::string_view, 2> ticks;  // the tick keys that tick it; the second may be empty
    std::string_view reason;                // the heading when offered as a lesson; empty for most

    bool ticked_by(std::string_view key) const;
    // The step with that id, or none.
    static std::optional<TourStep> by_id(std::string_view id);
    bool operator==(const TourStep&) const = default;
};

// Every step, in table order.
const std::vector<TourStep>& tour_steps();

struct Tour {
    using Time = std::chrono::steady_clock::time_point;

    std::vector<TourStep> items;
    std::vector<std::string> ticked;  // in the order ticked
    std::optional<Time> finished_at;
    std::string last_ticked;
    std::optional<Time> last_ticked_at;
    bool placement = false;  // the panel folded to its one-line form, kept between frames
    TourKind kind = TourKind::Novel;

    // A tour of the steps with those of `done` already ticked, in item order.
    static Tour make(TourKind kind, std::vector<TourStep> steps,
                     const std::vector<std::string>& done);
    // Ticks the items that list the key; the ids newly ticked, in item order.
    std::vector<std::string> tick(std::string_view key);
    // The first item not yet ticked.
    std::optional<TourStep> next_item() const;
    bool is_ticked(std::string_view id) const;
    // Whether the page-turn hint belongs on the screen.
    bool turn_lesson_due() const;
};

// Whether the tour has a step with that id.
bool tour_has_step(const Tour& tour, std::string_view id);

}  // namespace qw
