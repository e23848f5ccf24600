#pragma once
// The guided tour's lists: the steps of each kind of tour, the ids ticked by older versions,
// the steps a new version brought, and the snippets lesson's heading.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/guided_tour.hpp"

namespace qw {

// Brings step ids ticked by older versions up to date ("snippet" became three steps, "elements"
// two, and "paste" gained "pasted").
std::vector<std::string> migrate_tour_ticks(std::vector<std::string> ticked);

// The ids of a kind's items; none for the tour of new steps and for a lesson.
std::vector<std::string_view> tour_items_for_kind(TourKind kind);

// The steps later than `previous` and not later than `running`; none when either is not a
// version.
std::vector<TourStep> tour_steps_new_since(std::string_view previous, std::string_view running);

// "One snippet is waiting in the snippets bar", "Two snippets are …", "12 snippets are …".
std::string snippets_waiting_text(std::size_t count);

}  // namespace qw
