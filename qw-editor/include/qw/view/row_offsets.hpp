#pragma once
// From a shown row and column back to a place in the paragraph, for the pointer.
#include <cstddef>
#include <cstdint>

namespace qw {

struct App;

// The byte offset in paragraph `paragraph` nearest to the column on its laid-out line `line`:
// the lowest column gives the line's start, a column past its end the line's end.
std::size_t paragraph_offset_at(const App& app, std::size_t paragraph, std::size_t line,
                                std::int64_t column);

}  // namespace qw
