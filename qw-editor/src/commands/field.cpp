// Stand-in until the prompt field is built: insertion and the two views of its text.
#include "qw/commands/field.hpp"

#include <algorithm>

#include "qw/unicode.hpp"

namespace qw {

void Field::insert_str(std::string_view inserted) {
    std::size_t from = std::min(cursor, text.size());
    std::size_t to = from;
    if (anchor) {
        from = std::min({*anchor, cursor, text.size()});
        to = std::min(std::max(*anchor, cursor), text.size());
    }
    text.replace(from, to - from, inserted);
    cursor = from + inserted.size();
    anchor.reset();
}

std::pair<std::size_t, std::size_t> Field::wrapped_view(std::size_t width, std::size_t rows) {
    width = std::max<std::size_t>(width, 1);
    rows = std::max<std::size_t>(rows, 1);
    const std::size_t at = char_count(std::string_view(text).substr(0, cursor));
    const std::size_t row = at / width;
    const std::size_t count = char_count(text) / width + 1;
    if (row < scroll) scroll = row;
    if (row >= scroll + rows) scroll = row + 1 - rows;
    return {scroll, count};
}

std::pair<std::size_t, std::size_t> Field::line_view(std::size_t width) {
    width = std::max<std::size_t>(width, 1);
    const std::size_t at = char_count(std::string_view(text).substr(0, cursor));
    if (at < scroll) scroll = at;
    if (at >= scroll + width) scroll = at + 1 - width;
    return {scroll, at - scroll};
}

}  // namespace qw
