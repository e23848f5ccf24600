#pragma once
// The guided tour under way: the items it has ticked.
#include <cstddef>
#include <string>
#include <vector>

namespace qw {

struct Tour {
    std::vector<std::string> ticked;
    std::size_t step = 0;
    std::string step_kind;  // the current step's kind
    bool waiting = false;
};

}  // namespace qw
