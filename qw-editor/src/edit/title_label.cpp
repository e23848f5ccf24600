// Opening a chapter heading for its title: ": " after the heading's text, the cursor after it.
#include "qw/edit/title_label.hpp"

#include "qw/app.hpp"
#include "qw/edit/chapters.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {

void add_title_label(App& app, std::size_t p) {
    add_title_label(app, p, app.typing_style);
}

void add_title_label(App& app, std::size_t p, const TypingStyle& style) {
    const TypingStyle label = style;  // the cursor's move below takes the typing style anew
    const std::size_t length = app.paragraph_len(p);
    if (!begin_edit(app, {.first = p, .touched = 1})) return;
    app.doc.paragraphs[p].insert_text(length, ": ", label.bold, label.italic, label.underline);
    const bool journal = app.preset().id == "journal";
    finish_edit(app, 1, {p, length + 2},
                {.message = journal ? "A title for the entry, if it has one  ·  Start writing (↵)"
                                    : "The chapter's title, if it has one  ·  Start writing (↵)"});
    app.fresh_heading = p;
}

}  // namespace qw
