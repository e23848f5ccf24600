/*
 * Builds display data: rows of styled spans, entry texts split around their selection, and a
 * status line that shrinks to the width it has. A StatusItem carries a text with shorter variants
 * by level, and status_line_texts raises the level from 0 until the fit test it was given accepts
 * both sides. cells_fit and pixels_fit make that test for a character grid or a width in pixels,
 * and cell_status_line places two texts on a grid.
 */
#include "qw/view/view.hpp"

#include <algorithm>

#include "qw/commands/field.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// The byte offset of character `chars` of `text`, or its size.
std::size_t byte_of_char(std::string_view text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars && at < text.size(); ++n) at = next_char_boundary(text, at);
    return at;
}

constexpr std::string_view separator = "  \u00B7  ";

// Takes the level before the side, while status_texts_at_level takes the side first; both are
// std::uint8_t, so a swap would compile.
std::string join_side(const View& view, std::uint8_t level, std::uint8_t side) {
    std::string out;
    for (const std::string& text : status_texts_at_level(view.status_items, side, level)) {
        if (!out.empty()) out += separator;
        out += text;
    }
    return out;
}

}  // namespace

ViewLine ViewLine::of(std::string text, RowKind kind, SpanStyle style) {
    ViewLine line;
    line.kind = kind;
    line.spans.emplace_back(std::move(text), style);
    return line;
}

std::string ViewLine::text() const {
    std::string out;
    for (const ViewSpan& span : spans) out += span.text;
    return out;
}

StatusItem StatusItem::left(std::string text) {
    StatusItem item;
    item.variants.emplace_back(0, std::move(text));
    return item;
}

StatusItem StatusItem::right(std::string text) {
    StatusItem item = left(std::move(text));
    item.side = 1;
    return item;
}

// Add variants in rising level order: text_at_level trusts the order of adding and does not sort.
StatusItem& StatusItem::shorter(std::uint8_t level, std::string text) & {
    variants.emplace_back(level, std::move(text));
    return *this;
}

StatusItem&& StatusItem::shorter(std::uint8_t level, std::string text) && {
    variants.emplace_back(level, std::move(text));
    return std::move(*this);
}

// Searches from the last variant back. With variants at levels 0 and 2, level 1 gives the first
// text and levels 2 to 9 the second. An empty variant makes status_texts_at_level drop the item
// from that level on.
std::string_view StatusItem::text_at_level(std::uint8_t level) const {
    for (auto it = variants.rbegin(); it != variants.rend(); ++it)
        if (it->first <= level) return it->second;
    return {};
}

std::vector<ViewSpan> highlighted_spans(const FieldParts& entry, SpanStyle style) {
    std::vector<ViewSpan> spans;
    const std::string_view text = entry.text;
    if (!entry.selection) {
        spans.emplace_back(std::string(text), style);
        return spans;
    }
    const auto [first, end] = *entry.selection;
    const std::size_t a = byte_of_char(text, first);
    // An end before the start gives an empty selection instead of a length that wraps around.
    const std::size_t b = std::max(a, byte_of_char(text, end));
    const auto push = [&](std::size_t from, std::size_t to, std::uint8_t highlight) {
        if (to > from) spans.emplace_back(std::string(text.substr(from, to - from)), style, highlight);
    };
    push(0, a, 0);
    push(a, b, 1);
    push(b, text.size(), 0);
    return spans;
}

bool status_fits_cells(std::size_t grid_width, std::string_view left, std::string_view right) {
    // Stricter than the 3 cells cell_status_line reserves, so a pair accepted here is not cut
    // there: 40 and 35 characters just fit in 80.
    return char_count(left) + char_count(right) + 5 <= grid_width;
}

bool status_fits_pixels(float size, float width, std::string_view left, std::string_view right) {
    // In double: in single precision 0.6 × 10 × 30 comes out just over 180, refusing an exact fit.
    const auto a = static_cast<double>(char_count(left));
    const auto b = static_cast<double>(char_count(right));
    const double s = size;
    return 0.6 * s * a + 0.6 * s * b <= static_cast<double>(width);
}

StatusFit cells_fit(std::size_t grid_width) {
    // Captures by value, because the returned function outlives this call.
    return [grid_width](std::string_view left, std::string_view right) {
        return status_fits_cells(grid_width, left, right);
    };
}

StatusFit pixels_fit(float size, float width) {
    return [size, width](std::string_view left, std::string_view right) {
        return status_fits_pixels(size, width, left, right);
    };
}

std::vector<std::string> status_texts_at_level(std::span<const StatusItem> items, std::uint8_t side,
                                               std::uint8_t level) {
    std::vector<std::string> texts;
    for (const StatusItem& item : items)
        if (item.side == side)
            if (const std::string_view text = item.text_at_level(level); !text.empty())
                texts.emplace_back(text);
    return texts;
}

std::pair<std::string, std::string> status_texts_at_level(const View& view, std::uint8_t level) {
    return {join_side(view, level, 0), join_side(view, level, 1)};
}

std::pair<std::string, std::string> status_line_texts(const View& view, const StatusFit& fits) {
    // Without items the fixed texts are returned as they are, and fits is not asked.
    if (view.status_items.empty()) return {view.status_text, view.status_right};
    for (std::uint8_t level = 0; level <= 9; ++level) {
        auto texts = status_texts_at_level(view, level);
        if (fits(texts.first, texts.second)) return texts;
    }
    // Nothing fitted, so the shortest level is returned anyway; the caller must cope with texts
    // that are too long.
    return status_texts_at_level(view, 9);
}

CellStatusLine cell_status_line(std::string_view left, std::string_view right,
                                std::size_t grid_width) {
    CellStatusLine line;
    const std::size_t b = char_count(right);
    // With 80 cells and 20 characters on the right, the left text gets cells 0 to 56, two stay
    // free, the right text starts at 59 and cell 79 stays empty.
    const std::size_t room = grid_width >= b + 3 ? grid_width - b - 3 : 0;
    line.left = std::string(left.substr(0, byte_of_char(left, room)));
    if (!right.empty() && grid_width >= b + 2) {
        line.right = std::string(right);
        line.right_column = grid_width - 1 - b;
    }
    return line;
}

}  // namespace qw
