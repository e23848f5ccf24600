// Until the writing view lays rows out in cells: a column counts the line's characters from its
// start, with no indent.
#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/row_offsets.hpp"

namespace qw {

std::size_t paragraph_offset_at(const App& app, std::size_t paragraph, std::size_t line,
                                std::int64_t column) {
    if (paragraph >= app.layout->paragraphs.size() || paragraph >= app.doc.paragraphs.size())
        return 0;
    const std::vector<Line>& lines = app.layout->paragraphs[paragraph]->lines;
    const std::string text = app.doc.paragraphs[paragraph].text();
    if (line >= lines.size()) return text.size();
    const std::size_t start = std::min(lines[line].start, text.size());
    std::size_t end = text.size();
    if (line + 1 < lines.size()) {
        // The break between two lines belongs to the next one's start.
        end = std::min(lines[line + 1].start, text.size());
        if (end > start) end = std::max(start, prev_char_boundary(text, end));
    }
    std::size_t at = start;
    for (std::int64_t c = 0; c < column && at < end; ++c) at = next_char_boundary(text, at);
    return std::min(at, end);
}

}  // namespace qw
