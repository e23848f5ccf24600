// Screenplay completions and the resumed speaker.
#include "qw/edit/completions.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>
#include <vector>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

constexpr std::string_view contd = "(CONT'D)";
constexpr std::string_view contd_curly = "(CONT\u2019D)";

// Texts in the order first met, each with how often it was met.
struct Candidates {
    std::vector<std::pair<std::string, std::size_t>> list;

    // A linear search keeps the list in order of first meeting, which `best` relies on to settle
    // ties.
    void count(std::string text) {
        for (auto& [seen, n] : list) {
            if (seen == text) {
                ++n;
                return;
            }
        }
        list.emplace_back(std::move(text), 1);
    }
    // The most frequent; among equals the one first met latest.
    std::optional<std::string> best() const {
        const std::pair<std::string, std::size_t>* best = nullptr;
        for (const auto& entry : list) {
            // The `>=` lets a later entry win a tie: with ANNA 2, BEN 2, CARL 1 the result is BEN.
            if (!best || entry.second >= best->second) best = &entry;
        }
        if (!best) return std::nullopt;
        return best->first;
    }
};

// The offer for a typed prefix: the best candidate without the prefix.
std::optional<std::string> rest_after(const Candidates& candidates, std::size_t typed_bytes) {
    auto best = candidates.best();
    if (!best) return std::nullopt;
    // Candidates must begin with the typed prefix and be at least as long. `typed_bytes` is the
    // size of the capitalised prefix, since changing case can change the byte length.
    return best->substr(typed_bytes);
}

// A cue's name: its text in capitals up to " (", trimmed.
std::string cue_name(std::string_view text) {
    const std::string upper = to_upper(text);
    const std::string_view view = upper;
    // Without " (" the find gives npos and the whole text is kept. "Anna (V.O.)" becomes "ANNA".
    return std::string(trim_white_space(view.substr(0, view.find(" ("))));
}

// The suffix must not be empty, or the loop would never end. Repeats are removed only when they
// touch: a space between two marks stops it.
std::string_view strip_repeated_suffix(std::string_view text, std::string_view suffix) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

// Both apostrophes count as part of a word, so O'Neil is completed as one name.
bool is_word_char(char32_t c) {
    return is_alphanumeric(c) || c == U'\'' || c == U'\u2019';
}

// Where the word that ends at `offset` begins: just after the nearest other character.
std::size_t word_start(std::string_view text, std::size_t offset) {
    // Steps back over whole UTF-8 characters, so `offset` must lie on a character boundary. If the
    // character before it is not part of a word, the result is `offset` itself and the word is
    // empty.
    std::size_t start = offset;
    while (start > 0) {
        const std::size_t before = prev_char_boundary(text, start);
        if (!is_word_char(decode_utf8_at(text, before).code_point)) break;
        start = before;
    }
    return start;
}

bool begins_with_capital(std::string_view word) {
    const char32_t c = decode_utf8_at(word, 0).code_point;
    return (c >= U'A' && c <= U'Z') || is_uppercase(c);
}

// In an empty cue: the speaker before the most recent one, when the scene so far has exactly two.
std::optional<std::string> next_speaker(const App& app) {
    std::vector<std::string> names;
    // Walks up from the paragraph above the cursor and stops at the scene heading, so speakers of
    // an earlier scene don't count. With BEN, ANNA, ANNA above, the names become ANNA, BEN and BEN
    // is offered; a single name gives no offer.
    for (std::size_t j = app.cursor.paragraph; j > 0 && names.size() < 2; --j) {
        const Paragraph& p = app.doc.paragraphs[j - 1];
        if (p.kind == K::SceneHeading) break;
        if (p.kind != K::Character) continue;
        std::string name = cue_name(p.text());
        // An empty cue names no one.
        if (name.empty()) continue;
        if (names.empty() || names.front() != name) names.push_back(std::move(name));
    }
    if (names.size() != 2) return std::nullopt;
    return names[1];
}

// The rest of a heading, cue or transition of the same kind written earlier.
std::optional<std::string> same_kind_completion(const App& app, K kind, std::string_view text) {
    // Both sides are compared in capitals, so the case of the typing doesn't matter.
    const std::string typed = to_upper(text);
    Candidates candidates;
    for (std::size_t j = 0; j < app.cursor.paragraph; ++j) {
        const Paragraph& p = app.doc.paragraphs[j];
        if (p.kind != kind) continue;
        const std::string paragraph_text = p.text();
        // The order matters: trimming first puts the mark at the very end where it can be
        // stripped, and trimming again removes the space it leaves, so "Anna (CONT'D)" becomes
        // "ANNA".
        const std::string upper = to_upper(trim_white_space(paragraph_text));
        std::string_view candidate = upper;
        candidate = strip_repeated_suffix(candidate, contd);
        candidate = strip_repeated_suffix(candidate, contd_curly);
        candidate = trim_white_space(candidate);
        if (kind == K::Character) {
            // Cues also lose extensions such as (V.O.); headings and transitions keep their
            // parentheses.
            candidate = trim_white_space(candidate.substr(0, candidate.find(" (")));
        }
        // Strictly longer, so text that is already complete gets no empty offer. Typing "int. k"
        // after an earlier "INT. KITCHEN" leaves "ITCHEN" to offer.
        if (candidate.size() > typed.size() && candidate.starts_with(typed)) {
            candidates.count(std::string(candidate));
        }
    }
    return rest_after(candidates, typed.size());
}

// The rest of a character's name begun in an action line.
std::optional<std::string> name_completion(const App& app, std::string_view text,
                                           std::size_t offset) {
    const std::size_t start = word_start(text, offset);
    const std::string_view word = text.substr(start, offset - start);
    // The length test comes first, so `begins_with_capital` is not given an empty word.
    if (char_count(word) < 2 || !begins_with_capital(word)) return std::nullopt;
    const std::string typed = to_upper(word);
    Candidates candidates;
    // Cues from the whole document count, those below the cursor included, unlike in
    // `same_kind_completion`.
    for (const Paragraph& p : app.doc.paragraphs) {
        if (p.kind != K::Character) continue;
        const std::string paragraph_text = p.text();
        const std::string_view view = paragraph_text;
        const std::string candidate = to_upper(trim_end(view.substr(0, view.find('('))));
        // Names with a space, such as OLD MAN, are passed over because only one word is matched.
        // "An" with a cue ANNA leaves "NA".
        if (candidate.find(' ') == std::string::npos && candidate.size() > typed.size() &&
            candidate.starts_with(typed)) {
            candidates.count(candidate);
        }
    }
    return rest_after(candidates, typed.size());
}

}  // namespace

// Picks the kind of offer from the paragraph under the cursor. The result holds just the text
// still to be added, which is why completing typed text requires the cursor at the end.
std::optional<std::string> App::suggestion_at_cursor() const {
    if (!preset().screenplay || !screen.is<Screen::Writing>() || selection_range()) {
        return std::nullopt;
    }
    const Paragraph& p = doc.paragraphs[cursor.paragraph];
    const std::string text = p.text();
    const bool at_end = cursor.offset == text.size();
    switch (p.kind) {
        case K::Character:
            if (text.empty()) {
                if (suggestion_dismissed) return std::nullopt;
                // This offer needs no typed key, as the cue is still empty.
                return next_speaker(*this);
            }
            [[fallthrough]];
        case K::SceneHeading:
        case K::Transition:
            if (text.empty() || !at_end || !last_key_typed) return std::nullopt;
            return same_kind_completion(*this, p.kind, text);
        case K::Body:
        case K::Action:
            if (!at_end || !last_key_typed || suggestion_dismissed) return std::nullopt;
            return name_completion(*this, text, cursor.offset);
        default:
            return std::nullopt;
    }
}

// True means there was an offer, not that the text changed: it is also returned when `begin_edit`
// refuses.
bool accept_suggestion(App& app) {
    const auto offer = app.suggestion_at_cursor();
    if (!offer) return false;
    app.tick_tour_item("Name");
    const auto [p, o] = app.cursor;
    const Paragraph& paragraph = app.doc.paragraphs[p];
    // Marks where the text to be rewritten in capitals begins: the current word in action, the
    // whole text in a cue. For headings and transitions it stays at the cursor, so what was typed
    // is left alone and just the rest is inserted.
    std::size_t start = o;
    if (paragraph.kind == K::Body || paragraph.kind == K::Action) {
        start = word_start(app.paragraph_text(p), o);
    } else if (paragraph.kind == K::Character) {
        start = 0;
    }
    const std::string typed = to_upper(app.paragraph_text(p).substr(start, o - start));
    // The typed part is replaced along with the rest, so "An" plus "NA" is written as "ANNA".
    const std::string written = typed + *offer;
    const TypingStyle style = app.typing_style;
    if (!begin_edit(app, {.first = p, .touched = 1})) return true;
    Paragraph& target = app.doc.paragraphs[p];
    target.delete_range(start, o);
    target.insert_text(start, written, style.bold, style.italic, style.underline);
    finish_edit(app, 1, {p, start + written.size()});
    return true;
}

bool insert_paragraph_after(App& app, std::size_t after, Paragraph paragraph, Position cursor) {
    // No existing paragraph is touched, and one is there afterwards, hence 0 here and 1 in
    // `finish_edit`. `after` must be the index of an existing paragraph; the last one appends.
    if (!begin_edit(app, {.first = after + 1, .touched = 0})) return false;
    const auto at = app.doc.paragraphs.begin() + static_cast<std::ptrdiff_t>(after + 1);
    app.doc.paragraphs.insert(at, std::move(paragraph));
    finish_edit(app, 1, cursor);
    return true;
}

// `pushes_before` is `undo_pushes` as read before the edit. The first entry pushed since then is
// marked: with a depth of 5 and two pushes, that is entry 3.
void join_to_previous_edit(App& app, std::uint64_t pushes_before) {
    const std::uint64_t pushed = app.undo_pushes - pushes_before;
    const std::size_t depth = app.undo_stack.size();
    // Nothing is marked when no entry was pushed, or when more were pushed than the stack now
    // holds, which would make the subtraction below wrap around.
    if (pushed == 0 || pushed > depth) return;
    app.undo_stack[depth - static_cast<std::size_t>(pushed)].joined = true;
}

// When the cue at `cue` splits a speech, writes the earlier speaker's cue again after `after`, so
// the speech below has its speaker back. Returns that speaker's name, or nothing if no cue was
// added.
std::optional<std::string> resume_speaker(App& app, std::size_t cue, std::size_t after) {
    const auto& ps = app.doc.paragraphs;
    const auto in_speech = [&](std::size_t j) {
        return ps[j].kind == K::Parenthetical || ps[j].kind == K::Dialogue;
    };
    // The test for 0 must come first, since `cue - 1` would wrap around. Speech is needed both
    // just above the cue and just below `after`.
    if (cue == 0 || !app.preset().screenplay || ps[cue].kind != K::Character ||
        !in_speech(cue - 1) || after + 1 >= ps.size() || !in_speech(after + 1)) {
        return std::nullopt;
    }
    std::size_t j = cue - 1;
    while (j > 0 && in_speech(j)) --j;
    // The walk up can also end at paragraph 0 or at something other than a cue; then there is no
    // speaker to resume.
    if (ps[j].kind != K::Character) return std::nullopt;

    const std::string earlier = ps[j].text();
    std::string bare = earlier;
    for (std::string_view mark : {contd, contd_curly}) {
        // The search goes on from the same place because erasing moves the following text there.
        for (std::size_t at = bare.find(mark); at != std::string::npos; at = bare.find(mark, at)) {
            bare.erase(at, mark.size());
        }
    }
    // Joining the words with single spaces closes the gaps left by the marks. "ANNA (V.O.)
    // (CONT'D)" is written as "ANNA (V.O.)", while the name returned is "ANNA".
    const std::string written = fmt::format("{}", fmt::join(split_white_space(bare), " "));
    if (written.empty()) return std::nullopt;
    const std::string name = cue_name(earlier);

    // Read before the insertion, so `join_to_previous_edit` can tell which undo entries it pushed.
    const std::uint64_t pushes = app.undo_pushes;
    if (!insert_paragraph_after(app, after, Paragraph::make(K::Character, written), app.cursor)) {
        return std::nullopt;
    }
    join_to_previous_edit(app, pushes);
    app.cue_change = CueChange{cue, written};
    return name;
}

}  // namespace qw
