// Stand-in until the kind cycles are built: the stanza queries that selecting and moving text
// rest on.
#include "qw/edit/stanzas.hpp"

#include "qw/app.hpp"

namespace qw {

namespace {

// Treats a stanza as an unbroken stretch of neighbouring paragraphs that have runs and a kind
// accepted by is_stanza_kind. stanza_bounds grows such a stretch both ways from one paragraph, and
// selected_stanzas uses it to accept only selections made of whole stanzas. Ranges are half-open
// paragraph indices.
bool stanza_line(const App& app, std::size_t p) {
    const Paragraph& paragraph = app.doc.paragraphs[p];
    return !paragraph.runs.empty() && is_stanza_kind(paragraph.kind);
}

}  // namespace

bool is_stanza_kind(ParagraphKind kind) {
    switch (kind) {
        case ParagraphKind::Body:
        case ParagraphKind::BlockQuote:
        case ParagraphKind::VerseCentred:
        case ParagraphKind::VerseRight:
        case ParagraphKind::VerseIndented:
        case ParagraphKind::ProsePoem:
            return true;
        default:
            return false;
    }
}

std::pair<std::size_t, std::size_t> stanza_bounds(const App& app, std::size_t p) {
    // An empty paragraph or one of another kind forms a range of its own, so the result always
    // holds p.
    if (!stanza_line(app, p)) return {p, p + 1};
    std::size_t first = p;
    std::size_t end = p + 1;
    while (first > 0 && stanza_line(app, first - 1)) --first;
    while (end < app.doc.paragraphs.size() && stanza_line(app, end)) ++end;
    return {first, end};
}

std::optional<std::pair<std::size_t, std::size_t>> selected_stanzas(const App& app) {
    if (app.preset().id != "poetry") return {};
    const auto range = app.selection_range();
    if (!range) return {};
    const auto [start, end] = *range;
    if (start.offset != 0) return {};
    // A selection ending at offset 0 of a later paragraph takes nothing from it: from {2, 0} to
    // {5, 0}, last is 4.
    const bool ends_before = end.offset == 0 && end.paragraph > start.paragraph;
    const std::size_t last = ends_before ? end.paragraph - 1 : end.paragraph;
    if (!ends_before && end.offset != app.doc.paragraphs[end.paragraph].len()) return {};
    if (!stanza_line(app, start.paragraph) || !stanza_line(app, last)) return {};
    // Starting or ending partway through a stanza gives no result.
    if (stanza_bounds(app, start.paragraph).first != start.paragraph) return {};
    if (stanza_bounds(app, last).second != last + 1) return {};
    return std::pair{start.paragraph, last + 1};
}

}  // namespace qw
