#pragma once
// What a piece may hold besides its bytes: the memory it takes goes with its paragraphs and the
// lines they are set in, so a piece within the size limit made of a million short paragraphs, or
// of one endless line, is refused before it is laid out. Opening, bringing in and pasting all keep
// within these, so the program never makes a piece it would refuse to open.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/text_format.hpp"

namespace qw {

// A paragraph's lines as its bytes give them, at the fewest bytes a line is set with; a paragraph
// is laid out whole, so the longest one bounds what laying one out takes.
inline constexpr std::uint64_t line_bytes_at_least = 40;
inline constexpr std::uint64_t largest_paragraph_lines = 10'000;

struct PieceShape {
    std::uint64_t paragraphs = 0;
    std::uint64_t longest_paragraph_bytes = 0;

    void add_paragraph(std::uint64_t bytes);
    std::uint64_t longest_paragraph_lines() const;
};

// The shape of a text, one paragraph a line, counted on the text itself before anything is
// parsed; a piece's text has its "%" header lines first, which are no paragraphs.
PieceShape text_shape(std::string_view text, bool piece_header);
PieceShape paragraphs_shape(const std::vector<Paragraph>& paragraphs);

// The limit the shape passes, as a count of what ("100,000 paragraphs"); none when it fits.
std::optional<std::string> limit_passed(const PieceShape& shape);
// Nothing when the shape fits a piece; else why, as the refusals give it ("it has more than
// 100,000 paragraphs, more than a piece can hold").
std::expected<void, std::string> shape_fits(const PieceShape& shape);

}  // namespace qw
