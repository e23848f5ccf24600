#pragma once
// Right-to-left words among the runs of a line: the bidirectional algorithm's order, applied once
// the line's breaks are chosen. Lines with nothing written right to left are never touched.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qw/line.hpp"

namespace qw {

// Whether the text holds a character written right to left (Hebrew, Arabic and their kin) or a
// mark that opens a right-to-left stretch. Plain Latin, Greek and Cyrillic text answers quickly.
bool has_right_to_left(std::string_view text);

// The paragraph's direction from its first strongly directed character: 0 left to right, 1 right
// to left, 0 when none is.
std::uint8_t paragraph_level(std::span<const std::string_view> texts);

// Moves the runs of `line` into the order the eye reads them, keeping the line's extent and the
// space between neighbours in the text. `run_text_starts` holds, for each run, where its text
// begins in `line.text`.
void order_runs_for_reading(Line& line, std::span<const std::size_t> run_text_starts,
                            std::uint8_t level);

}  // namespace qw
