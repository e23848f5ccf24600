#pragma once
// The lines of a piece's title page, for the exports that set it in their own way.
#include <optional>
#include <string>
#include <vector>

#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/preset.hpp"

namespace qw {

// One line of the title page: its text, the page position of its origin and baseline, and its
// offset within the measure (above 0 for a centred or right-aligned line).
struct TitlePageLine {
    std::string text;
    Length x = 0;
    Length y = 0;
    Length line_x = 0;
};

// The title page's lines, one per text; none when the piece has no title, and for letters and
// the article.
std::optional<std::vector<TitlePageLine>> layout_title_page_plain(const Document& document,
                                                                  const Preset& preset);

}  // namespace qw
