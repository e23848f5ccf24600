#include "qw/drop_cap.hpp"

#include <algorithm>

#include "qw/font.hpp"

namespace qw {

Length drop_cap_size(const ParagraphStyle& style) {
    const Length cap = cap_height(FontKey{style.family, false, false}, style.size);
    const Length leading = line_spacing(style);
    const Length lines = std::max<Length>(style.drop_cap_lines, 1);
    return style.size * (cap + leading * (lines - 1)) / std::max<Length>(cap, 1);
}

}  // namespace qw
