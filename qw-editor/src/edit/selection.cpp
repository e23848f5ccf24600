// Selecting by meaningful steps: words, sentences, paragraphs and screenplay speeches, and the
// hint that names what is selected. The steps change no text and record no undo.
#include "qw/edit/selection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qw/app.hpp"
#include "qw/edit/cursor.hpp"
#include "qw/edit/delete.hpp"
#include "qw/edit/kind_cycles.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/words.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"

namespace qw {

namespace {

using Step = SelectionStep;

constexpr std::string_view selection_cleared = "Selection cleared";

// Written in lower case and without the final full stop, because sentence_boundaries looks up the
// word in front of the stop after lowering it. Inner stops stay, as in "e.g".
constexpr std::array<std::string_view, 22> abbreviations = {
    "mr",  "ms",  "dr",  "st",  "lt",  "mt",  "vs",  "cf",   "jr",   "sr",   "mrs",
    "rev", "col", "gen", "sgt", "etc", "e.g", "i.e", "prof", "revd", "capt", "approx"};

std::optional<char32_t> char_at(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return {};
    return decode_utf8_at(text, offset).code_point;
}

std::optional<char32_t> char_before(std::string_view text, std::size_t offset) {
    if (offset == 0) return {};
    return decode_utf8_at(text, prev_char_boundary(text, offset)).code_point;
}

bool alnum_at(std::string_view text, std::size_t offset) {
    const auto c = char_at(text, offset);
    return c && is_alphanumeric(*c);
}

// False at the end of the text, so loops that skip white space with it stop there without a length
// check of their own.
bool white_at(std::string_view text, std::size_t offset) {
    const auto c = char_at(text, offset);
    return c && is_white_space(*c);
}

// Apostrophes and hyphens count, which keeps "don't" and "well-known" in one piece. word_range_at
// later takes them off the ends of a word.
bool is_word_char(char32_t c) {
    return is_alphanumeric(c) || c == U'\'' || c == U'\u2019' || c == U'-';
}

bool is_sentence_end(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
}

bool is_closer(char32_t c) {
    return is_sentence_end(c) || c == U'\u201D' || c == U'\u2019' || c == U'"' || c == U')' ||
           c == U']';
}

bool is_opener(char32_t c) {
    return c == U'\u201C' || c == U'\u2018' || c == U'"' || c == U'\'' || c == U'(' || c == U'[' ||
           c == U'\u2014';
}

// Tells whether a sentence can begin with this character. A lower-case letter cannot, so in
// "Stop!" he said, the exclamation mark ends no sentence.
bool opens_sentence(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           (c >= U'\u00C0' && is_uppercase(c)) || is_opener(c);
}

// The offset of the first letter or digit at or after `offset`.
std::optional<std::size_t> next_alnum(std::string_view text, std::size_t offset) {
    for (std::size_t i = offset; i < text.size(); i = next_char_boundary(text, i)) {
        if (alnum_at(text, i)) return i;
    }
    return {};
}

// The offset of the last letter or digit before `offset`.
std::optional<std::size_t> last_alnum_before(std::string_view text, std::size_t offset) {
    while (offset > 0) {
        offset = prev_char_boundary(text, offset);
        if (alnum_at(text, offset)) return offset;
    }
    return {};
}

// The end of the word whose letter or digit is at `offset`.
std::size_t word_end_at(std::string_view text, std::size_t offset) {
    // Dereferenced without a check: word_range_at comes back empty only when it meets no letter or
    // digit, so the caller must pass the offset of one.
    return word_range_at(text, offset, offset)->second;
}

// The start of the sentence holding `offset`: the last next start at or before it, else 0.
std::size_t sentence_start_at(const std::vector<SentenceBoundary>& bounds, std::size_t offset) {
    // In "Hi. Go." the next starts are 4 and 7, so offset 3 gives 0 and offset 4 gives 4. Offset
    // 7, the end of the text, gives 7 and not 4; callers that want the sentence in front of a
    // cursor therefore pass the offset of the character before it.
    std::size_t start = 0;
    for (const SentenceBoundary& b : bounds) {
        if (b.next_start <= offset) start = b.next_start;
    }
    return start;
}

void set_cursor_at(App& app, Position at) {
    app.set_cursor(at.paragraph, at.offset);
}

Position paragraph_end(const App& app, std::size_t p) {
    return {p, app.paragraph_len(p)};
}

void clear_selection(App& app) {
    app.anchor.reset();
    app.status = std::string(selection_cleared);
}

void end_message(App& app) {
    if (app.cursor.paragraph + 1 >= app.doc.paragraphs.size()) {
        app.status = "That's the end of the piece";
    } else if (app.preset().screenplay) {
        app.status = "That's the end of the scene";
    } else {
        app.status = "That's the end of the chapter";
    }
}

// A selection of whole paragraphs; with `speeches`, each end must also be a speech's end.
bool covers_whole_paragraphs(const App& app, Position s, Position t, bool speeches) {
    if (s.offset != 0) return false;
    if (speeches && speech_bounds(app, s.paragraph).first != s.paragraph) return false;
    const auto own_end = [&](std::size_t p) {
        return !speeches || speech_bounds(app, p).second == p;
    };
    // An end at offset 0 of a later paragraph takes in nothing of that paragraph, so the one
    // before it is the last: from (2, 0) to (4, 0) covers paragraphs 2 and 3.
    if (t.offset == 0 && t.paragraph > s.paragraph) return own_end(t.paragraph - 1);
    return t.offset == app.paragraph_len(t.paragraph) && own_end(t.paragraph);
}

// The end of the first word at or after `from`, looking on into the following paragraphs.
std::optional<Position> next_word_end(const App& app, Position from) {
    for (std::size_t p = from.paragraph; p < app.doc.paragraphs.size(); ++p) {
        const std::string text = app.paragraph_text(p);
        if (const auto i = next_alnum(text, p == from.paragraph ? from.offset : 0)) {
            return Position{p, word_end_at(text, *i)};
        }
    }
    return {};
}

// Alt+Shift+→ at a paragraph's end: the first sentence of the next paragraph, unless it begins
// a part, a chapter or a scene.
std::optional<Position> first_sentence_of_next(const App& app, std::size_t p) {
    if (p + 1 >= app.doc.paragraphs.size() || begins_division(app.doc.paragraphs[p + 1].kind)) {
        return {};
    }
    const std::string text = app.paragraph_text(p + 1);
    const auto bounds = sentence_boundaries(text);
    // A paragraph without any sentence boundary is taken whole.
    return Position{p + 1, bounds.empty() ? text.size() : bounds.front().end};
}

// Finds where a sentence step to the right puts the cursor. A fresh step also sets the anchor
// itself, at the start of the sentence around the cursor; otherwise the anchor is left to
// forward_step. An empty result means that the next paragraph is missing or begins a new division.
std::optional<Position> sentence_right(App& app, bool fresh) {
    const Position c = app.cursor;
    const std::string text = app.paragraph_text(c.paragraph);
    const auto bounds = sentence_boundaries(text);
    if (fresh) {
        const std::size_t start = sentence_start_at(bounds, c.offset);
        // A cursor right behind a full stop still belongs to the sentence just ended: in "Hi. Go."
        // offset 3 selects 0 to 3. Offset 4 is already the next start, so it selects 4 to 7.
        const std::size_t from = std::max(start + 1, c.offset);
        std::size_t end = text.size();
        for (const SentenceBoundary& b : bounds) {
            if (b.end >= from) {
                end = b.end;
                break;
            }
        }
        app.anchor = Position{c.paragraph, start};
        end = std::max(end, c.offset);
        // Fails when the cursor is at the paragraph's end and no sentence is left open there, as
        // at offset 7 of "Hi. Go." or in an empty paragraph. The step then goes on into the next
        // paragraph. "Hello" without a full stop is still selected from its end, since its start
        // is 0.
        if (end > start || c.offset < text.size()) return Position{c.paragraph, end};
        return first_sentence_of_next(app, c.paragraph);
    }
    for (const SentenceBoundary& b : bounds) {
        // trim_selection_quotes may have pulled the cursor back in front of a closing quotation
        // mark. The boundary behind that mark would add nothing but the mark, which would be
        // trimmed off again, and the selection would stop growing; so the search moves on to the
        // next sentence.
        if (b.end > c.offset &&
            !only_spaces_and_closers(std::string_view(text).substr(c.offset, b.end - c.offset))) {
            return Position{c.paragraph, b.end};
        }
    }
    if (c.offset < text.size()) return paragraph_end(app, c.paragraph);
    return first_sentence_of_next(app, c.paragraph);
}

// Word, sentence or paragraph further on a forward selection, or the first step of a new one.
void forward_step(App& app, Step step, bool fresh) {
    const Position c = app.cursor;
    const Position s = fresh ? c : *app.anchor;
    std::optional<Position> target;
    bool snap_anchor = true;
    switch (step) {
        case Step::WordRight: {
            Position search = c;
            if (fresh) {
                // The point is used up by this step whether or not it matches. If the cursor still
                // stands where a backward selection shrank to nothing, the new selection starts
                // exactly there; otherwise it starts at the word's beginning, so a cursor inside
                // "world" selects all of it.
                const auto collapsed = app.collapse_point;
                app.collapse_point.reset();
                if (collapsed && *collapsed == c) {
                    app.anchor = c;
                    snap_anchor = false;
                } else {
                    search = {c.paragraph,
                              word_start_from(app.paragraph_text(c.paragraph), c.offset)};
                    app.anchor = search;
                }
            }
            target = next_word_end(app, search);
            break;
        }
        // Shrinks by one word: finds the last word before the cursor, then the end of the word in
        // front of it. With the cursor at 13 in "one two three", the last word starts at 8 and the
        // cursor goes to 7. A cursor inside "three" goes to 7 as well.
        case Step::WordLeft: {
            const std::string text = app.paragraph_text(c.paragraph);
            if (const auto i = last_alnum_before(text, c.offset)) {
                const std::size_t w_start = word_range_at(text, *i, *i)->first;
                if (const auto j = last_alnum_before(text, w_start)) {
                    target = Position{c.paragraph, word_end_at(text, *j)};
                }
            }
            // Without a word left in this paragraph, the earlier ones are searched backwards. The
            // decrement sits in the condition, so the body first sees the paragraph before the
            // cursor's and last sees paragraph 0.
            for (std::size_t p = c.paragraph; !target && p-- > 0;) {
                const std::string earlier = app.paragraph_text(p);
                if (const auto j = last_alnum_before(earlier, earlier.size())) {
                    target = Position{p, word_end_at(earlier, *j)};
                }
            }
            // A target at or before the anchor would leave nothing selected or turn the selection
            // round, so the selection is dropped instead.
            if (!target || *target <= *app.anchor) {
                clear_selection(app);
                return;
            }
            break;
        }
        case Step::SentenceRight:
            target = sentence_right(app, fresh);
            break;
        case Step::SentenceLeft: {
            const std::string text = app.paragraph_text(c.paragraph);
            if (c.offset > 0) {
                const auto bounds = sentence_boundaries(text);
                // Asks for the sentence of the character before the cursor, since a cursor at the
                // end of a sentence may already count as the next one. In "Hi. Go." with the
                // cursor at 7, the sentence starts at 4 and the last end not after 4 is 3, which
                // becomes the target.
                const std::size_t b = sentence_start_at(bounds, prev_char_boundary(text, c.offset));
                for (const SentenceBoundary& boundary : bounds) {
                    if (boundary.end <= b) target = Position{c.paragraph, boundary.end};
                }
            }
            if (!target && c.paragraph > app.anchor->paragraph) {
                target = paragraph_end(app, c.paragraph - 1);
            }
            if (!target || *target <= *app.anchor) {
                clear_selection(app);
                return;
            }
            break;
        }
        // A cursor short of its paragraph's end first completes the speech it is in; one already
        // at the end takes the next speech whole. If no paragraph follows, the target stays empty
        // and the end message is shown.
        case Step::ParagraphDown:
            if (fresh) {
                const auto [first, last] = speech_bounds(app, c.paragraph);
                app.anchor = Position{first, 0};
                target = paragraph_end(app, last);
            } else if (c.offset < app.paragraph_len(c.paragraph)) {
                target = paragraph_end(app, speech_bounds(app, c.paragraph).second);
            } else if (c.paragraph + 1 < app.doc.paragraphs.size()) {
                target = paragraph_end(app, speech_bounds(app, c.paragraph + 1).second);
            }
            break;
        case Step::ParagraphUp: {
            std::size_t last = c.paragraph;
            // A cursor at offset 0 has selected nothing of its paragraph, so the step starts from
            // the one before. An empty paragraph is left out of this, because there offset 0 is
            // also its end.
            if (c.offset == 0 && last > 0 && app.paragraph_len(last) > 0) --last;
            last = speech_bounds(app, last).first;
            // This test also guards the subtraction below: past it, last is greater than the
            // anchor's paragraph and so at least 1.
            if (last <= app.anchor->paragraph) {
                clear_selection(app);
                return;
            }
            target = paragraph_end(app, last - 1);
            break;
        }
    }
    if (!target) {
        end_message(app);
        return;
    }

    // The anchor only ever moves back, to the start of what it stands in.
    if (app.anchor && snap_anchor) {
        Position& a = *app.anchor;
        const std::string text = app.paragraph_text(a.paragraph);
        // An anchor on a space or a mark must stay. In "one two" an anchor at 3, right behind
        // "one", would otherwise be pulled back to 0 and take in a word that was not selected.
        if (step == Step::WordRight && alnum_at(text, a.offset)) {
            a.offset = word_start_from(text, a.offset);
        } else if (step == Step::SentenceRight) {
            a.offset = sentence_start_at(sentence_boundaries(text), a.offset);
        } else if (step == Step::ParagraphDown) {
            a = {speech_bounds(app, a.paragraph).first, 0};
        }
    }
    if (!app.anchor) app.anchor = s;
    set_cursor_at(app, *target);
    // Trimming needs both ends in place, and the hint has to count what is left after it.
    if (step == Step::SentenceRight || step == Step::SentenceLeft) trim_selection_quotes(app);
    selection_hint(app, step);
}

// The start message; an anchor that this step set is taken away again.
std::optional<Position> start_of_piece(App& app, bool anchor_is_new) {
    app.status = "That's the start of the piece";
    if (anchor_is_new) app.anchor.reset();
    return {};
}

// The start of the speech before paragraph `p`, or the start message at the first paragraph.
std::optional<Position> speech_before(App& app, std::size_t p, bool anchor_is_new) {
    if (p == 0) return start_of_piece(app, anchor_is_new);
    return Position{speech_bounds(app, p - 1).first, 0};
}

// Gives the next place of a cursor that stands in front of the anchor. Left and Up steps lengthen
// the selection, Right and Down steps bring the cursor back towards the anchor;
// extend_selection_back decides whether it has reached it. An empty result comes with the start
// message, and anchor_is_new then takes away the anchor of a selection that never began.
std::optional<Position> front_position(App& app, Step step, bool anchor_is_new) {
    const Position c = app.cursor;
    const std::string text = app.paragraph_text(c.paragraph);
    switch (step) {
        case Step::WordLeft: {
            // From the start of a paragraph a word step takes in the whole paragraph or speech
            // before it, not just its last word.
            if (c.offset == 0) return speech_before(app, c.paragraph, anchor_is_new);
            std::size_t end = c.offset;
            while (end > 0 && white_at(text, prev_char_boundary(text, end))) {
                end = prev_char_boundary(text, end);
            }
            return Position{c.paragraph, after_last_white_before(text, end)};
        }
        case Step::WordRight: {
            // Passes the rest of the word and the white space behind it. Words are divided by
            // white space alone here, so punctuation goes with the word it touches.
            std::size_t at = c.offset;
            while (at < text.size() && !white_at(text, at)) at = next_char_boundary(text, at);
            while (white_at(text, at)) at = next_char_boundary(text, at);
            return Position{c.paragraph, at};
        }
        case Step::SentenceLeft: {
            if (c.offset == 0) {
                if (c.paragraph == 0) return start_of_piece(app, anchor_is_new);
                const std::string before = app.paragraph_text(c.paragraph - 1);
                // The last byte is used and not the length, because behind a closing full stop the
                // length itself counts as a next start and would give an empty sentence. It may
                // fall inside a longer character, which does no harm as it is just compared with
                // the starts.
                const std::size_t last_char = before.empty() ? 0 : before.size() - 1;
                return Position{c.paragraph - 1,
                                sentence_start_at(sentence_boundaries(before), last_char)};
            }
            return Position{c.paragraph, sentence_start_at(sentence_boundaries(text),
                                                           prev_char_boundary(text, c.offset))};
        }
        case Step::SentenceRight:
            for (const SentenceBoundary& b : sentence_boundaries(text)) {
                if (b.next_start > c.offset) return Position{c.paragraph, b.next_start};
            }
            return paragraph_end(app, c.paragraph);
        case Step::ParagraphUp: {
            const std::size_t first = speech_bounds(app, c.paragraph).first;
            // The first step up goes to the start of the speech the cursor is in; from there the
            // next one goes to the speech before.
            if (c != Position{first, 0}) return Position{first, 0};
            return speech_before(app, first, anchor_is_new);
        }
        case Step::ParagraphDown: {
            const std::size_t last = speech_bounds(app, c.paragraph).second;
            if (last + 1 < app.doc.paragraphs.size()) return Position{last + 1, 0};
            return paragraph_end(app, last);
        }
    }
    return {};
}

bool is_sentence_step(Step step) {
    return step == Step::SentenceRight || step == Step::SentenceLeft;
}

bool is_paragraph_step(Step step) {
    return step == Step::ParagraphDown || step == Step::ParagraphUp;
}

std::string words_selected(const App& app) {
    std::uint64_t words = 0;
    for (const Paragraph& p : app.selected_paragraphs()) words += count_words(p.text());
    return count_with_noun(words, "word", "words");
}

}  // namespace

// Widens from..to over word characters on both sides, then cuts the result back to its first and
// last letter or digit. In "say 'well-known' ok" offset 7 first widens to 4..16, quotation marks
// included, and comes back as 5..15. Nothing is returned when no letter or digit is found.
std::optional<std::pair<std::size_t, std::size_t>> word_range_at(std::string_view text,
                                                                 std::size_t from, std::size_t to) {
    std::size_t s0 = from;
    while (s0 > 0) {
        const std::size_t before = prev_char_boundary(text, s0);
        if (!is_word_char(decode_utf8_at(text, before).code_point)) break;
        s0 = before;
    }
    std::size_t e0 = to;
    while (e0 < text.size()) {
        const Utf8Char c = decode_utf8_at(text, e0);
        if (!is_word_char(c.code_point)) break;
        e0 += c.bytes;
    }
    std::optional<std::size_t> first;
    std::size_t last_end = 0;
    for (std::size_t i = s0; i < e0;) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_alphanumeric(c.code_point)) {
            if (!first) first = i;
            last_end = i + c.bytes;
        }
        i += c.bytes;
    }
    if (!first) return {};
    // The range passed in stays inside the result, even where its ends are not letters or digits.
    return std::pair{std::min(from, *first), std::max(to, last_end)};
}

// A position right behind a letter or digit belongs to that word; otherwise the next word in the
// text is taken. In "one  two" offset 3 gives 0, while offset 4, between the spaces, gives 5. If
// no word follows, the position usually comes back unchanged.
std::size_t word_start_from(std::string_view text, std::size_t p) {
    const std::size_t q = next_alnum(text, p).value_or(p);
    const auto before = char_before(text, p);
    if (!before || !is_alphanumeric(*before)) p = q;
    if (const auto word = word_range_at(text, p, p)) return word->first;
    return p;
}

// Each entry holds the end of a sentence, behind its marks and closing quotes, and the start of
// the next one, or the text's length after the last. "Hi. Go." gives {3, 4} and {7, 7}. A last
// stretch without an end mark gets no entry, so callers must treat the rest of the text as a
// sentence themselves.
std::vector<SentenceBoundary> sentence_boundaries(std::string_view text) {
    std::vector<SentenceBoundary> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = decode_utf8_at(text, i);
        const std::size_t after = i + c.bytes;
        if (!is_sentence_end(c.code_point)) {
            i = after;
            continue;
        }
        // A row of marks, and closing quotation marks and brackets, belong to the sentence.
        std::size_t e = after;
        while (e < text.size()) {
            const Utf8Char d = decode_utf8_at(text, e);
            if (!is_closer(d.code_point)) break;
            e += d.bytes;
        }
        const std::size_t resume = std::max(e, after);
        std::size_t next = text.size();
        bool opens = true;
        if (e < text.size()) {
            // A decimal point, or a full stop inside a name.
            if (!white_at(text, e)) {
                i = resume;
                continue;
            }
            std::size_t g = e;
            while (white_at(text, g)) g = next_char_boundary(text, g);
            // When just white space follows, next stays at the text's length and opens stays true,
            // so the last sentence is still closed.
            if (g < text.size()) {
                next = g;
                opens = opens_sentence(decode_utf8_at(text, g).code_point);
            }
        }
        if (c.code_point == U'.') {
            // Walks back over letters, digits and full stops, so for "e.g." the word in front of
            // the last stop is "e.g", as the table has it.
            std::size_t w = i;
            while (w > 0) {
                const std::size_t before = prev_char_boundary(text, w);
                const char32_t b = decode_utf8_at(text, before).code_point;
                if (!is_alphanumeric(b) && b != U'.') break;
                w = before;
            }
            const std::string_view word = text.substr(w, i - w);
            const std::string lower = ascii_lower(word);
            const bool abbreviation =
                std::find(abbreviations.begin(), abbreviations.end(), lower) != abbreviations.end();
            // "No. 5": a number sign spelt out before a figure.
            const bool number_sign = (lower == "no" || lower == "nos") && next < text.size() &&
                                     text[next] >= '0' && text[next] <= '9';
            // An initial before a surname.
            const bool initial = !word.empty() && char_count(word) == 1 &&
                                 is_uppercase(decode_utf8_at(word, 0).code_point);
            // The stop is passed over even at the end of the text: "Bread, etc." yields no
            // boundary, and the callers fall back on the paragraph's end.
            if (abbreviation || number_sign || initial) {
                i = resume;
                continue;
            }
        }
        if (opens) out.push_back({e, next});
        i = resume;
    }
    return out;
}

// Adds to count the sentences that the selection touches in paragraph p. a is the index of the
// sentence where it starts and b of the one where it ends, so b + 1 - a are touched, with 1 as the
// least. In "Hi. Go." the range 0..7 gives a = 0 and b = 1, two sentences; 4..7 gives a = 1 and b
// = 1, one.
std::size_t sentences_in_span(const App& app, std::pair<Position, Position> selection,
                              std::size_t count, std::size_t p) {
    const std::string text = app.paragraph_text(p);
    const std::size_t d = p == selection.first.paragraph ? selection.first.offset : 0;
    const std::size_t e = p == selection.second.paragraph ? selection.second.offset : text.size();
    std::size_t a = 0;
    std::size_t b = 0;
    for (const SentenceBoundary& boundary : sentence_boundaries(text)) {
        if (boundary.next_start <= d) ++a;
        // Strictly less, so a selection that ends exactly behind a full stop does not count the
        // sentence after it.
        if (boundary.end < e) ++b;
    }
    return count + (b + 1 > a ? b + 1 - a : 1);
}

// Drops an opening mark at the front that has no closing mark behind it in the range, and a
// closing mark at the end with no opening one before it. Selecting the first sentence of “Go.
// Now.” gives bytes 0..6, and the mark's 3 bytes are cut to leave 3..6. A straight mark counts as
// both kinds, so a pair of them stays.
std::pair<std::size_t, std::size_t> trim_unbalanced_quotes(std::string_view text, std::size_t s,
                                                           std::size_t e) {
    const auto opening = [](char32_t c) { return c == U'"' || c == U'\u201C'; };
    const auto closing = [](char32_t c) { return c == U'"' || c == U'\u201D'; };
    const auto any_in = [&](std::size_t from, std::size_t to, auto is_mark) {
        for (std::size_t k = from; k < to; k = next_char_boundary(text, k)) {
            if (is_mark(decode_utf8_at(text, k).code_point)) return true;
        }
        return false;
    };
    if (s < e) {
        const Utf8Char c = decode_utf8_at(text, s);
        if (opening(c.code_point) && !any_in(s + c.bytes, e, closing)) s += c.bytes;
    }
    if (s < e) {
        const std::size_t last = prev_char_boundary(text, e);
        if (closing(decode_utf8_at(text, last).code_point) && !any_in(s, last, opening)) e = last;
    }
    return {s, e};
}

void trim_selection_quotes(App& app) {
    if (!app.anchor || *app.anchor == app.cursor || app.anchor->paragraph != app.cursor.paragraph) {
        return;
    }
    const std::size_t p = app.cursor.paragraph;
    const std::size_t lo = std::min(app.anchor->offset, app.cursor.offset);
    const std::size_t hi = std::max(app.anchor->offset, app.cursor.offset);
    const auto [s, e] = trim_unbalanced_quotes(app.paragraph_text(p), lo, hi);
    // If trimming would leave nothing, as with a lone quotation mark, the selection stays as it
    // is.
    if (s >= e || (s == lo && e == hi)) return;
    const bool backward = app.cursor < *app.anchor;
    // The ends keep their roles: a cursor that stood in front of the anchor still does, so the
    // next step goes the same way.
    app.anchor = Position{p, backward ? e : s};
    app.set_cursor(p, backward ? s : e);
}

// Also true for empty text. End marks such as a full stop do not count as closers here, unlike in
// is_closer.
bool only_spaces_and_closers(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!is_white_space(c.code_point) && c.code_point != U'"' && c.code_point != U'\u2019' &&
            c.code_point != U'\u201D') {
            return false;
        }
        i += c.bytes;
    }
    return true;
}

// Gives the first and last paragraph of the speech around p, both included. With a Character at 4,
// a Parenthetical at 5 and Dialogue at 6, each of the three gives {4, 6}. Outside a screenplay, or
// for any other kind, a paragraph stands alone as {p, p}. p must be a valid index.
std::pair<std::size_t, std::size_t> speech_bounds(const App& app, std::size_t p) {
    const auto kind = [&](std::size_t i) { return app.doc.paragraphs[i].kind; };
    const auto in_speech = [&](std::size_t i) {
        return kind(i) == ParagraphKind::Parenthetical || kind(i) == ParagraphKind::Dialogue;
    };
    if (!app.preset().screenplay || (kind(p) != ParagraphKind::Character && !in_speech(p))) {
        return {p, p};
    }
    std::size_t first = p;
    // A Character paragraph opens its own speech, so there is no walk back from it into the speech
    // before.
    if (kind(p) != ParagraphKind::Character) {
        while (first > 0 && in_speech(first - 1)) --first;
        if (first > 0 && kind(first - 1) == ParagraphKind::Character) --first;
    }
    std::size_t last = p;
    while (last + 1 < app.doc.paragraphs.size() && in_speech(last + 1)) ++last;
    return {first, last};
}

std::vector<Paragraph> App::selected_paragraphs() const {
    const auto range = selection_range();
    const Position s = range ? range->first : cursor;
    const Position t = range ? range->second : cursor;
    std::vector<Paragraph> out;
    for (std::size_t p = s.paragraph; p <= t.paragraph; ++p) {
        Paragraph copy = doc.paragraphs[p];
        // The tail is cut before the head: when the selection lies in one paragraph, cutting the
        // head first would shift the text and t.offset would point too far. Without a selection
        // both cuts meet at the cursor and one empty paragraph is returned.
        if (p == t.paragraph) copy.delete_range(t.offset, copy.len());
        if (p == s.paragraph) copy.delete_range(0, s.offset);
        out.push_back(std::move(copy));
    }
    return out;
}

// Chooses how a step acts, and the order matters. A paragraph step first tries to undo the last
// snap, then to round a partial selection out to whole speeches. What remains goes by direction: a
// cursor in front of the anchor, or a backward step with nothing selected, goes to
// extend_selection_back, and the rest to forward_step.
void extend_selection(App& app, Step step) {
    const bool down = step == Step::ParagraphDown;
    if (is_paragraph_step(step) && app.paragraph_snap) {
        // The opposite step straight after a snap gives the partial selection back.
        const ParagraphSnap& snap = *app.paragraph_snap;
        // The saved places hold good only while the anchor, the cursor and the text are just as
        // the snap left them; after an edit they might point into other text.
        if (app.anchor == snap.anchor_after && app.cursor == snap.cursor_after &&
            app.edit_count == snap.edit_count && down != snap.down) {
            app.anchor = snap.anchor_before;
            const Position back = snap.cursor_before;
            app.paragraph_snap.reset();
            set_cursor_at(app, back);
            // The selection is partial again, so the hint counts words and not paragraphs.
            selection_hint(app, Step::WordRight);
            return;
        }
    }
    const auto range = app.selection_range();
    // The first paragraph step on a partial selection just completes the speeches it touches; it
    // takes another step to add more.
    if (is_paragraph_step(step) && range &&
        !covers_whole_paragraphs(app, range->first, range->second, true)) {
        const auto [s, t] = *range;
        const std::size_t last =
            t.offset == 0 && t.paragraph > s.paragraph ? t.paragraph - 1 : t.paragraph;
        const Position start{speech_bounds(app, s.paragraph).first, 0};
        const Position end = paragraph_end(app, speech_bounds(app, last).second);
        // Saved before the ends move. The places after the snap are filled in from app once
        // set_cursor has run, so the later comparison is with what the app really holds.
        ParagraphSnap snap{app.anchor, app.cursor, {}, {}, down, app.edit_count};
        app.anchor = down ? start : end;
        set_cursor_at(app, down ? end : start);
        snap.anchor_after = *app.anchor;
        snap.cursor_after = app.cursor;
        app.paragraph_snap = snap;
        selection_hint(app, step);
        return;
    }
    if (app.anchor && app.cursor < *app.anchor) {
        extend_selection_back(app, step, false);
        return;
    }
    // Relies on the backward steps having odd values in SelectionStep, so a new or reordered step
    // must keep to that. forward_step reads the anchor in its Left and Up cases, and without a
    // selection there may be none.
    const bool backward_step = static_cast<std::uint8_t>(step) % 2 == 1;
    if (!range && backward_step) {
        extend_selection_back(app, step, true);
        return;
    }
    forward_step(app, step, !range);
}

void extend_selection_back(App& app, Step step, bool empty) {
    const Position c = app.cursor;
    if (empty) {
        const std::string text = app.paragraph_text(c.paragraph);
        if (step == Step::ParagraphUp) {
            // The anchor goes to the end of the whole speech, so a first step up selects forwards
            // of the cursor as well as back to the speech's start.
            app.anchor = paragraph_end(app, speech_bounds(app, c.paragraph).second);
        } else if (alnum_at(text, c.offset)) {
            // The word with its trailing punctuation.
            std::size_t end = c.offset;
            while (end < text.size() && !white_at(text, end)) end = next_char_boundary(text, end);
            // In "Hello, you" a cursor at 2 puts the anchor at 6, behind the comma. A cursor right
            // in front of a word takes that word in too.
            app.anchor = Position{c.paragraph, end};
        } else {
            app.anchor = c;
        }
    }
    const auto front = front_position(app, step, empty);
    if (!front) return;
    if (empty || *front < *app.anchor) {
        set_cursor_at(app, *front);
    } else {
        // The selection shrank away: the next Shift+→ starts exactly here.
        const Position was = *app.anchor;
        app.anchor.reset();
        set_cursor_at(app, was);
        // forward_step compares this with the cursor at the next word step, so a cursor moved
        // elsewhere in between gets the usual start at a word's beginning.
        app.collapse_point = app.cursor;
        return;
    }
    if (is_sentence_step(step)) trim_selection_quotes(app);
    if (is_paragraph_step(step)) selection_hint(app, step);
}

void selection_hint(App& app, Step step) {
    const auto range = app.selection_range();
    switch (step) {
        case Step::WordRight:
        case Step::WordLeft:
            app.status = fmt::format("{} selected  ·  A word more (Shift+→)  ·  Less (Shift+←)",
                                     words_selected(app));
            return;
        case Step::SentenceRight:
        case Step::SentenceLeft: {
            std::size_t sentences = 0;
            if (range) {
                for (std::size_t p = range->first.paragraph; p <= range->second.paragraph; ++p) {
                    sentences = sentences_in_span(app, *range, sentences, p);
                }
            }
            app.status = fmt::format(
                "{} ({})  ·  A sentence more (Alt+Shift+→)  ·  Less (Alt+Shift+←)",
                count_with_noun(sentences, "sentence", "sentences"), words_selected(app));
            return;
        }
        case Step::ParagraphDown:
        case Step::ParagraphUp:
            break;
    }
    // A paragraph step on an empty paragraph puts the anchor and the cursor in the same place,
    // which leaves no range.
    if (!range) {
        app.status = "An empty line: nothing to select here";
        return;
    }
    // The arrow that adds more is the one pointing away from the anchor, so the two change places
    // when the cursor is in front.
    const bool backward = app.cursor < *app.anchor;
    const std::string_view more = backward ? "↑" : "↓";
    const std::string_view less = backward ? "↓" : "↑";
    const auto summary = selection_summary(app);
    if (!summary) {
        app.status = fmt::format("{} selected  ·  More (Shift+{})  ·  Move (Alt+↑ ↓)",
                                 words_selected(app), more);
    } else if (!summary->second) {
        app.status = fmt::format("{}  ·  More (Shift+{})  ·  Move (Alt+↑ ↓)", summary->first, more);
    } else {
        app.status = fmt::format("{}  ·  More (Shift+{})  ·  Less (Shift+{})  ·  Move (Alt+↑ ↓)",
                                 summary->first, more, less);
    }
}

// Names a selection of whole paragraphs; the flag says whether the hint should offer Less. Partial
// selections give nothing, and selection_hint then falls back on a word count. Speeches need not
// be complete here, unlike in extend_selection.
std::optional<std::pair<std::string, bool>> selection_summary(const App& app) {
    const auto range = app.selection_range();
    if (!range || !covers_whole_paragraphs(app, range->first, range->second, false)) return {};
    const auto [s, t] = *range;
    const std::size_t l = s.paragraph;
    const std::size_t o =
        t.offset == 0 && t.paragraph > s.paragraph ? t.paragraph - 1 : t.paragraph;
    const auto& paragraphs = app.doc.paragraphs;
    const auto non_empty = [&](std::size_t p) { return !paragraphs[p].runs.empty(); };

    if (app.preset().id == "poetry") {
        std::size_t n = 0;
        // Empty paragraphs are not counted as lines of verse, and a selection of nothing else gets
        // no summary.
        for (std::size_t p = l; p <= o; ++p) n += non_empty(p) ? 1 : 0;
        if (n == 0) return {};
        const std::string lines = count_with_noun(n, "line", "lines");
        if (selected_stanzas(app)) {
            std::size_t stanzas = 0;
            for (std::size_t p = l; p <= o;) {
                if (non_empty(p) && is_stanza_kind(paragraphs[p].kind)) {
                    ++stanzas;
                    // The loop needs this to lie beyond p, or it would not advance. The last
                    // paragraph from speech_bounds is still part of the speech, which is why 1 is
                    // added to it further down.
                    p = stanza_bounds(app, p).second;
                } else {
                    ++p;
                }
            }
            if (stanzas == 1) return std::pair{fmt::format("Stanza selected ({})", lines), false};
            return std::pair{fmt::format("{} stanzas selected ({})", format_count(stanzas), lines),
                             true};
        }
        if (n == 1) return std::pair{std::string("Line selected"), false};
        return std::pair{fmt::format("{} selected", lines), true};
    }

    std::size_t speeches = 0;
    std::size_t lines = 0;
    if (app.preset().screenplay) {
        for (std::size_t p = l; p <= o;) {
            const auto [first, last] = speech_bounds(app, p);
            // A Character paragraph counts as a speech even with nothing under it, while a lone
            // Dialogue paragraph without one counts as a line. A speech selected in part is
            // counted once, since p jumps behind its last paragraph even if that lies past the
            // selection.
            if (last > first || paragraphs[p].kind == ParagraphKind::Character) {
                ++speeches;
                p = last + 1;
            } else {
                ++lines;
                ++p;
            }
        }
    } else {
        lines = o - l + 1;
    }
    // Less is worth offering only if something remains after it. A speech of three paragraphs is
    // still one unit, because paragraph steps take speeches whole.
    const bool more = speeches + lines >= 2;
    if (speeches == 1 && lines == 0) return std::pair{std::string("Speech selected"), more};
    if (speeches == 0) {
        if (lines == 1) return std::pair{std::string("Paragraph selected"), more};
        return std::pair{fmt::format("{} paragraphs selected", format_count(lines)), more};
    }
    if (lines == 0)
        return std::pair{fmt::format("{} speeches selected", format_count(speeches)), more};
    return std::pair{fmt::format("{} speeches and lines selected", format_count(speeches + lines)),
                     more};
}

}  // namespace qw
