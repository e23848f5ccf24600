// How many columns the prompt line gives a field.
#include <algorithm>

#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/writing_helpers.hpp"

namespace qw {

namespace {

// The label takes its display width plus one more column, and the field gets the rest, but at
// least 12. With 60 columns and a label 10 wide that is 49; with 15 columns only 4 remain, so 12
// is returned.
std::size_t after_label(std::size_t columns, std::string_view label) {
    const std::size_t used = display_width(label) + 1;
    return std::max<std::size_t>(columns > used ? columns - used : 0, 12);
}

}  // namespace

std::size_t App::field_width(FieldKind kind) const {
    using K = FieldKind;
    const std::size_t c = chars_per_line;
    // This is c - 6 held between 20 and 56: 80 columns give 56, 40 give 34 and 10 give 20. The
    // floor of 20 also keeps m - 12 below from wrapping, as the type is unsigned.
    const std::size_t m = std::min<std::size_t>(std::max<std::size_t>(c > 6 ? c - 6 : 0, 20), 56);
    switch (kind) {
        case K::Find:
        case K::ReplaceFind:
        case K::ReplaceWith:
        case K::GotoPage:
        case K::Length:
        case K::CloudFolder:
        case K::WritingFolder:
        case K::BringIn:
            return after_label(c, field_label(kind));
        case K::NewAuthor:
            if (!pending_new_piece && !is_home) return after_label(c, field_label(kind));
            return m;
        case K::MetaTitle:
        case K::MetaAuthor:
            if (title_page_on_prompt_line) return title_page_entry_width(*this, kind);
            return m - 12;
        case K::MetaContact:
        case K::MetaDraft:
            return m - 12;
        case K::Rename:
            return menu ? 54 : m;
        case K::Feedback:
            return 56;
        default:
            return m;
    }
}

}  // namespace qw
