#pragma once
// A paragraph move waiting to be completed.
#include <cstddef>

namespace qw {

struct MoveState {
    std::size_t paragraph = 0;
    bool up = false;
};

}  // namespace qw
