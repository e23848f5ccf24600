#pragma once
// The guided tour under way: the items it has ticked.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

struct Tour {
    std::vector<std::string> ticked;
    std::size_t step = 0;
    std::string step_kind;  // the current step's kind
    bool waiting = false;
};

// Whether the tour has a step with that id.
bool tour_has_step(const Tour& tour, std::string_view id);

}  // namespace qw
