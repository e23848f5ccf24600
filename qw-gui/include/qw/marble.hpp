#pragma once
// The body of a marbled sheet's thread.
#include <cstdint>
#include <memory>

#include "qw/painter.hpp"

namespace qw {

// Renders the sheet (seed, 1400 wide, height) into its slot. Until the marbling is built no
// sheet can be made: it marks the slot failed, so the book shows on its boards.
void render_marble_job(std::uint64_t seed, std::uint32_t height, std::shared_ptr<MarbleSlot> slot);

}  // namespace qw
