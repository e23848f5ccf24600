#pragma once
// A place in the piece.
#include <compare>
#include <cstddef>

namespace qw {

struct Position {
    std::size_t paragraph = 0;
    std::size_t offset = 0;  // bytes into the paragraph's text, on a character boundary

    auto operator<=>(const Position&) const = default;
};

}  // namespace qw
