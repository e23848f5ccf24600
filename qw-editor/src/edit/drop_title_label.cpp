// Stand-in until deleting is built whole: taking an unused title label off a heading.
#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/title_label.hpp"

namespace qw {

void drop_title_label(App& app) {
    const std::size_t p = app.fresh_heading.value_or(app.cursor.paragraph);
    app.fresh_heading.reset();
    if (p >= app.doc.paragraphs.size()) return;
    const Paragraph& heading = app.doc.paragraphs[p];
    const std::string text = heading.text();
    if (heading.kind != ParagraphKind::Chapter || text.size() <= 1 || !text.ends_with(": ")) return;
    if (!begin_edit(app, {.first = p, .touched = 1})) return;
    const std::size_t end = text.size() - 2;
    app.doc.paragraphs[p].delete_range(end, text.size());
    Position cursor = app.cursor;
    if (cursor.paragraph == p && cursor.offset > end) cursor.offset = end;
    finish_edit(app, 1, cursor);
}

}  // namespace qw
