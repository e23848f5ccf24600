/*
 * Looks for glyph id 0, which fonts keep for characters they lack, and tells whether an edit
 * brought the first one. The inserted paragraphs of the new layout are searched first. The old
 * layout is searched only if one turns up there.
 */
#include "qw/view/missing_glyphs.hpp"

#include <algorithm>
#include <span>

namespace qw {

namespace {

bool paragraph_shows_missing_glyphs(const LaidParagraph& paragraph) {
    return std::any_of(paragraph.lines.begin(), paragraph.lines.end(), [](const Line& line) {
        return std::any_of(line.runs.begin(), line.runs.end(), [](const GlyphRun& run) {
            const std::span<const Glyph> glyphs = run.glyphs();
            return std::any_of(glyphs.begin(), glyphs.end(),
                               [](const Glyph& g) { return g.glyph_id == 0; });
        });
    });
}

}  // namespace

// The range is cut at the end of the list, so count may overshoot; null paragraphs are passed
// over.
bool shows_missing_glyphs(const PageLayout& layout, std::size_t first, std::size_t count) {
    const std::size_t end = std::min(first + count, layout.paragraphs.size());
    for (std::size_t p = first; p < end; ++p) {
        const SharedParagraph& laid = layout.paragraphs[p];
        if (laid && paragraph_shows_missing_glyphs(*laid)) return true;
    }
    return false;
}

bool edit_brings_missing_glyphs(const PageLayout* before, const PageLayout& after,
                                const ParagraphEdit& edit) {
    if (!shows_missing_glyphs(after, edit.first, edit.inserted)) return false;
    if (before == nullptr) return true;
    const std::size_t all = before->paragraphs.size();
    // With first 4 and removed 2, this searches old paragraphs 4 and 5, then 0 to 3, then 6 to the
    // end.
    return !shows_missing_glyphs(*before, edit.first, edit.removed) &&
           !shows_missing_glyphs(*before, 0, edit.first) &&
           !shows_missing_glyphs(*before, edit.first + edit.removed, all);
}

}  // namespace qw
