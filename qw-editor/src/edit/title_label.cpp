// Stand-in until the chapter commands are built: the label alone, as one edit.
#include "qw/edit/title_label.hpp"

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {

void add_title_label(App& app, std::size_t p) {
    const std::size_t length = app.paragraph_len(p);
    const TypingStyle style = app.typing_style;
    if (!begin_edit(app, {.first = p, .touched = 1})) return;
    app.doc.paragraphs[p].insert_text(length, ": ", style.bold, style.italic, style.underline);
    const bool journal = app.preset().id == "journal";
    finish_edit(app, 1, {p, length + 2},
                {.message = journal ? "A title for the entry, if it has one  ·  Start writing (↵)"
                                    : "The chapter's title, if it has one  ·  Start writing (↵)"});
    app.fresh_heading = p;
}

}  // namespace qw
