#pragma once
// A typeset page: the flowed lines, the page's own lines and the lines the pager sets between
// flowed lines; and the flow lines the pager cuts into pages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qw/length.hpp"
#include "qw/line.hpp"

namespace qw {

// How a line of a poem is aligned when the poem is centred by its longest line.
enum class VerseAlign : std::uint8_t { None = 0, Left = 1, Right = 2 };

// One line of the piece in reading order, with what decides where a page may end.
struct FlowLine {
    std::optional<std::size_t> cue;  // screenplays: the Character paragraph speaking a Dialogue line
    VerseAlign verse_align = VerseAlign::None;
    Length verse_extent = 0;
    std::size_t paragraph = 0;
    std::size_t line = 0;
    Length leading = 0;
    Length ascent = 0;
    Length gap_before = 0;  // first line only: space after the previous paragraph + space before
    Length sink = 0;        // first line only
    bool break_allowed = false;  // a page may end just before this line
    bool forced_break = false;   // a page must end just before this line
    bool chapter_start = false;
    bool blank_verse = false;

    bool operator==(const FlowLine&) const = default;
};

// A flowed line on a page; it refers to the shared laid-out line rather than copying it.
struct PlacedLine {
    Length x = 0;  // the page's left margin; the line's own x is added when it is drawn
    Length y = 0;  // baseline
    std::size_t paragraph = 0;
    std::size_t line = 0;
};

// A line that belongs to the page itself (folio, running head, front matter).
struct FreeLine {
    Line line;
    Length x = 0;
    Length y = 0;
};

// A line the pager sets between flowed lines: continuations and ornaments.
struct MarkLine {
    Line line;
    std::size_t before_line = 0;  // how many of the page's lines precede it
    Length x = 0;
    Length y = 0;
    std::uint8_t decoration = 0;  // 1 for an ornament, 0 for "(MORE)" and a continued cue
};

struct Page {
    std::vector<PlacedLine> lines;
    std::vector<FreeLine> extras;
    std::vector<MarkLine> marks;
    std::uint64_t number = 0;  // 1 for the piece's first page; front matter is not counted
};

}  // namespace qw
