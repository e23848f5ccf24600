#pragma once
// Selecting by words, sentences and paragraphs (speeches in a screenplay), the word and sentence
// rules of the editor, and the status-line hint that names what is selected.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/edit/position.hpp"

namespace qw {

struct App;

// Even steps point forward in the text, odd steps backward.
enum class SelectionStep : std::uint8_t {
    WordRight = 0,      // Shift+→
    WordLeft = 1,       // Shift+←
    SentenceRight = 2,  // Alt+Shift+→ and GrowSelection
    SentenceLeft = 3,   // Alt+Shift+←
    ParagraphDown = 4,  // Shift+↓
    ParagraphUp = 5,    // Shift+↑
};

// The last snap of a partial selection to whole paragraphs, so that the opposite step straight
// away can give the partial selection back.
struct ParagraphSnap {
    std::optional<Position> anchor_before;
    Position cursor_before;
    Position anchor_after;
    Position cursor_after;
    bool down = false;
    std::uint64_t edit_count = 0;
};

// One selection step; leaves its message in `status`.
void extend_selection(App& app, SelectionStep step);
// The steps at the front of a selection whose cursor lies before its anchor, and the backward
// steps that start a selection.
void extend_selection_back(App& app, SelectionStep step, bool empty);
// Puts the hint for the current selection in `status`.
void selection_hint(App& app, SelectionStep step);
// The name of a selection of whole paragraphs, and whether it counts more than one unit.
std::optional<std::pair<std::string, bool>> selection_summary(const App& app);

// The word around the span [from, to): inner apostrophes and hyphens belong to it, those at its
// edges only when the span covers them. None when there is no letter or digit there.
std::optional<std::pair<std::size_t, std::size_t>> word_range_at(std::string_view text,
                                                                 std::size_t from, std::size_t to);
// Inside a word or just after it, the start of that word; otherwise the start of the next one.
std::size_t word_start_from(std::string_view text, std::size_t offset);

struct SentenceBoundary {
    std::size_t end = 0;         // after the sentence mark and its closers
    std::size_t next_start = 0;  // where the next sentence begins (or the text's end)
    bool operator==(const SentenceBoundary&) const = default;
};
// The sentence boundaries of a paragraph's text, in text order.
std::vector<SentenceBoundary> sentence_boundaries(std::string_view text);
// `count` plus the sentences of paragraph `p` that the selection touches (at least one).
std::size_t sentences_in_span(const App& app, std::pair<Position, Position> selection,
                              std::size_t count, std::size_t p);

// Moves the ends of [start, end) past an opening or closing quotation mark whose partner lies
// outside it.
std::pair<std::size_t, std::size_t> trim_unbalanced_quotes(std::string_view text, std::size_t start,
                                                           std::size_t end);
void trim_selection_quotes(App& app);
// Every character is white space, a straight double quote or a right quotation mark.
bool only_spaces_and_closers(std::string_view text);

// The first and last paragraph of the screenplay speech around `p`; (p, p) elsewhere.
std::pair<std::size_t, std::size_t> speech_bounds(const App& app, std::size_t p);

}  // namespace qw
