/*
 * Measures a piece by its number of paragraphs and the bytes of its longest one, and holds both
 * against fixed limits. The measure is taken either from raw text or from parsed paragraphs, and
 * both ways feed add_paragraph. The resulting PieceShape then goes to limit_passed, which names
 * the limit, or to shape_fits, which words an error. Both check the paragraph count first, so a
 * piece over both limits is reported for that one alone, and a piece exactly at a limit passes.
 */
#include "qw/storage/shape_limits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "qw/view/counts.hpp"

namespace qw {

void PieceShape::add_paragraph(std::uint64_t bytes) {
    ++paragraphs;
    longest_paragraph_bytes = std::max(longest_paragraph_bytes, bytes);
}

std::uint64_t PieceShape::longest_paragraph_lines() const {
    // The division rounds down and one is added, so an empty paragraph still counts as a line.
    // Only a piece without paragraphs gives 0.
    return paragraphs == 0 ? 0 : 1 + longest_paragraph_bytes / line_bytes_at_least;
}

PieceShape text_shape(std::string_view text, bool piece_header) {
    PieceShape shape;
    bool header = piece_header;
    // Each line is a paragraph, blank ones too, but a final line break starts no further one:
    // "a\n\nb\n" gives three, of 1, 0 and 1 bytes. Empty text gives none.
    for (std::size_t start = 0; start < text.size();) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
        // The header's "% key: value" lines come first; the first other line ends it.
        if (header && end > start && text[start] == '%') {
            start = end + 1;
            continue;
        }
        header = false;
        shape.add_paragraph(end - start);
        start = end + 1;
    }
    return shape;
}

PieceShape paragraphs_shape(const std::vector<Paragraph>& paragraphs) {
    PieceShape shape;
    for (const Paragraph& p : paragraphs) {
        std::uint64_t bytes = 0;
        for (const Run& run : p.runs) bytes += run.text.size();
        shape.add_paragraph(bytes);
    }
    return shape;
}

std::optional<std::string> limit_passed(const PieceShape& shape) {
    if (shape.paragraphs > largest_piece_paragraphs)
        return fmt::format("{} paragraphs", format_count(largest_piece_paragraphs));
    if (shape.longest_paragraph_lines() > largest_paragraph_lines)
        return fmt::format("{} lines in a paragraph", format_count(largest_paragraph_lines));
    return std::nullopt;
}

std::expected<void, std::string> shape_fits(const PieceShape& shape) {
    if (shape.paragraphs > largest_piece_paragraphs)
        return std::unexpected(std::string(too_many_paragraphs));
    if (shape.longest_paragraph_lines() > largest_paragraph_lines)
        return std::unexpected(
            fmt::format("it has a paragraph of more than {} lines, more than a piece can hold",
                        format_count(largest_paragraph_lines)));
    return {};
}

}  // namespace qw
