#pragma once
// Helpers the cursor movement shares with the other editing operations. The movements
// themselves are App members (set_cursor, move_cursor and the rest).
#include <cstddef>
#include <span>
#include <string_view>

#include "qw/app.hpp"
#include "qw/line.hpp"

namespace qw {

// Among a paragraph's laid-out lines, the last whose start is at or before `offset` (the first
// when none is): an offset at one line's end and the next line's start belongs to the later.
std::size_t line_holding(std::span<const Line> lines, std::size_t offset);

// The style in force at `offset`: that of the first run whose end reaches the offset, so at a
// boundary between two runs the run before counts. Plain for a paragraph without runs.
TypingStyle style_at_offset(const Paragraph& paragraph, std::size_t offset);

// Just after the last white-space character before `offset` (after the whole character), or 0:
// where the word that ends at `offset` begins.
std::size_t after_last_white_before(std::string_view text, std::size_t offset);

}  // namespace qw
