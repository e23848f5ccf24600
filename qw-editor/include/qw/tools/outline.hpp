#pragma once
// The outline screen's state.
#include <cstddef>

namespace qw {

struct Outline {
    std::size_t selected = 0;
};

}  // namespace qw
