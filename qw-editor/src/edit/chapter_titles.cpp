/*
 * Words the place of a paragraph by walking back to the nearest chapter heading, or scene heading
 * in a screenplay. Copying uses it to label a clip, and text before the first heading gets an
 * empty label.
 */
#include "qw/edit/chapter_titles.hpp"

#include <algorithm>

#include "qw/app.hpp"
#include "qw/unicode.hpp"

namespace qw {

std::string chapter_title_at(const App& app, std::size_t paragraph) {
    const auto& ps = app.doc.paragraphs;
    if (ps.empty()) return {};
    const std::size_t p = std::min(paragraph, ps.size() - 1);
    const bool script = app.preset().screenplay;
    const ParagraphKind sought = script ? ParagraphKind::SceneHeading : ParagraphKind::Chapter;
    // Keeping i one above the index lets an unsigned count reach paragraph 0.
    for (std::size_t i = p + 1; i > 0; --i) {
        if (ps[i - 1].kind != sought) continue;
        const std::string title(trim_white_space(ps[i - 1].text()));
        if (script) {
            // The count includes this heading.
            const auto number =
                std::count_if(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(i),
                              [&](const Paragraph& q) { return q.kind == sought; });
            return "scene " + std::to_string(number) + " (" + title + ")";
        }
        return title.empty() ? "an untitled chapter" : title;
    }
    return {};
}

}  // namespace qw
