// The copies of the selected paragraphs that copying, deleting and the selection hint share.
#include "qw/app.hpp"

namespace qw {

std::vector<Paragraph> App::selected_paragraphs() const {
    const auto [start, end] = selection_range().value_or(std::pair{cursor, cursor});
    std::vector<Paragraph> out;
    for (std::size_t p = start.paragraph; p <= end.paragraph; ++p) {
        Paragraph copy = doc.paragraphs[p];
        if (p == end.paragraph) copy.delete_range(end.offset, copy.len());
        if (p == start.paragraph) copy.delete_range(0, start.offset);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace qw
