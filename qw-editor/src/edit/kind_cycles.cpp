// Kind cycles: which kinds Tab offers at a paragraph, by the kind of piece, the paragraph's
// neighbours and its text.
#include "qw/edit/kind_cycles.hpp"

#include <algorithm>

#include "qw/app.hpp"
#include "qw/preset.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// Headings longer than this are taken out of the cycle: a long line is not a heading.
constexpr std::size_t heading_chars = 60;
// A closing is a short line.
constexpr std::size_t closing_chars = 40;

// These sentinels lie just outside the slots 0 to 7 that letter_slot gives, so tests such as prev
// <= 0 or next >= 6 also hold at the ends of the letter without a special case.
constexpr int slot_above_none = -1;
constexpr int slot_below_none = 8;

bool is_empty(const App& app, std::size_t i) {
    return app.doc.paragraphs[i].len() == 0;
}

K kind_at(const App& app, std::size_t i) {
    return app.doc.paragraphs[i].kind;
}

bool contains(const std::vector<K>& kinds, K kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool is_heading_kind(K kind) {
    return kind == K::Part || kind == K::Chapter || kind == K::Headline || kind == K::Crosshead;
}

bool is_letter_kind(K kind) {
    switch (kind) {
        case K::SenderAddress:
        case K::LetterDate:
        case K::InsideAddress:
        case K::Salutation:
        case K::Closing:
        case K::Signature:
            return true;
        default:
            return false;
    }
}

// An empty paragraph is not a stanza line even when its kind is a stanza kind, which is why a
// blank line separates two stanzas.
bool is_stanza_line(const App& app, std::size_t i) {
    return !is_empty(app, i) && is_stanza_kind(kind_at(app, i));
}

// Another paragraph than `i` has the kind.
bool kind_elsewhere(const App& app, std::size_t i, K kind) {
    const auto& ps = app.doc.paragraphs;
    for (std::size_t j = 0; j < ps.size(); ++j) {
        if (j != i && ps[j].kind == kind) return true;
    }
    return false;
}

// Only paragraphs strictly above `i` count, so a signature at `i` itself does not make this true.
// The answer separates the letter's text from what follows the signature.
bool signature_before(const App& app, std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (kind_at(app, j) == K::Signature) return true;
    }
    return false;
}

// The length rule: long lines lose the heading kinds, except the one they already have.
void drop_long_headings(const App& app, std::size_t i, std::vector<K>& kinds) {
    if (fits_heading(app, i)) return;
    // The present kind has to survive the pruning, because cycle_at_present finds the position by
    // looking for it. An overlong Chapter would otherwise lose its cycle altogether.
    const K present = kind_at(app, i);
    std::erase_if(kinds, [&](K k) { return is_heading_kind(k) && k != present; });
}

// Gives no cycle when the present kind is not in the list, so Tab leaves such a paragraph alone.
// The position is worked out before the vector is moved, since the iterator belongs to `kinds`.
std::optional<KindCycle> cycle_at_present(std::vector<K> kinds, K present) {
    const auto it = std::find(kinds.begin(), kinds.end(), present);
    if (it == kinds.end()) return std::nullopt;
    const auto position = static_cast<std::size_t>(it - kinds.begin());
    return KindCycle{std::move(kinds), position};
}

std::optional<KindCycle> screenplay_cycle(const App& app, std::size_t i) {
    std::vector<K> kinds = {K::Action,        K::Character,  K::Dialogue,
                            K::Parenthetical, K::Transition, K::SceneHeading};
    // An ordinary paragraph in a screenplay counts as action, so it takes position 0 and Tab moves
    // it to Character.
    const K present = kind_at(app, i) == K::Body ? K::Action : kind_at(app, i);
    // The list is passed by copy here because the act heading case below still needs it.
    if (auto cycle = cycle_at_present(kinds, present)) return cycle;
    // An act heading sits at the end, so Tab makes it action.
    if (present == K::Chapter) {
        // With six kinds this is 5, and the step forward (5 + 1) % 6 gives 0, which is Action.
        // Stepping backward from an act heading gives index 4, Transition.
        const std::size_t last = kinds.size() - 1;
        return KindCycle{std::move(kinds), last};
    }
    return std::nullopt;
}

std::optional<KindCycle> article_cycle(const App& app, std::size_t i) {
    // The first paragraph has nothing before it. The empty optional equals no kind, so that
    // paragraph falls through to the shortest list below.
    const std::optional<K> before = i > 0 ? std::optional(kind_at(app, i - 1)) : std::nullopt;
    std::vector<K> kinds;
    if (before == K::Headline) {
        // Standfirst is offered only directly under a headline, and Byline only under a headline
        // or a standfirst. Elsewhere a paragraph that already has one of these kinds isn't in its
        // list and gets no cycle.
        kinds = {K::Body,       K::Crosshead, K::PullQuote, K::BlockQuote,
                 K::Standfirst, K::Byline,    K::Headline};
    } else if (before == K::Standfirst) {
        kinds = {K::Body, K::Crosshead, K::PullQuote, K::BlockQuote, K::Byline, K::Headline};
    } else {
        kinds = {K::Body, K::Crosshead, K::PullQuote, K::BlockQuote, K::Headline};
    }
    drop_long_headings(app, i, kinds);
    return cycle_at_present(std::move(kinds), kind_at(app, i));
}

std::optional<KindCycle> plain_cycle(const App& app, std::size_t i) {
    // An epigraph keeps its own kind in the list even after it has ended up away from a chapter
    // head; without that it could not be stepped on from.
    const bool with_epigraph = at_chapter_head(app, i) || kind_at(app, i) == K::Epigraph;
    std::vector<K> kinds;
    // An empty paragraph is offered the headings first, while one with text gets the quotations
    // first. At a chapter head an empty line cycles Body, Chapter, Part, Epigraph, BlockQuote; a
    // line with text cycles Body, Epigraph, BlockQuote, Chapter, Part.
    if (is_empty(app, i)) {
        kinds = {K::Body, K::Chapter, K::Part};
        if (with_epigraph) kinds.push_back(K::Epigraph);
        kinds.push_back(K::BlockQuote);
    } else {
        kinds = {K::Body};
        if (with_epigraph) kinds.push_back(K::Epigraph);
        kinds.insert(kinds.end(), {K::BlockQuote, K::Chapter, K::Part});
    }
    drop_long_headings(app, i, kinds);
    return cycle_at_present(std::move(kinds), kind_at(app, i));
}

// The slot of the nearest paragraph from `i` on in the direction `step`, passing over empty
// ordinary paragraphs.
int neighbour_slot(const App& app, std::size_t i, int step) {
    const std::size_t n = app.doc.paragraphs.size();
    std::size_t j = i;
    while (true) {
        if (step < 0) {
            if (j == 0) return slot_above_none;
            --j;
        } else {
            if (j + 1 >= n) return slot_below_none;
            ++j;
        }
        // Only empty Body paragraphs are passed over. An empty paragraph of a letter kind, such as
        // an address line not yet filled in, still holds its slot.
        if (!(kind_at(app, j) == K::Body && is_empty(app, j))) return letter_slot(app, j);
    }
}

// The text of a paragraph that could be a letter's closing: a short line that does not end like
// a sentence or a list.
bool looks_like_closing(const App& app, std::size_t i) {
    // The string must stay a named local, because `trimmed` is a view into it.
    const std::string text = app.paragraph_text(i);
    const std::string_view trimmed = trim_white_space(text);
    if (char_count(trimmed) > closing_chars) return false;
    // A blank line may become a closing, and this return also keeps back() from being called on an
    // empty view.
    if (trimmed.empty()) return true;
    const char last = trimmed.back();
    return last != '.' && last != '?' && last != '!' && last != ':' && last != ';';
}

// The chapter-head walk from paragraph `i`, passing over what may stand between a heading and
// the first text.
bool head_walk(const App& app, std::size_t i) {
    // Looks upward one paragraph at a time. Dedications, epigraphs and empty Body lines are passed
    // over, and the first other paragraph decides: a Part or Chapter gives true, while text or a
    // block quote gives false. Reaching the top of the document counts as a chapter head.
    for (std::size_t j = i; j > 0; --j) {
        const K kind = kind_at(app, j - 1);
        if (kind == K::Dedication || kind == K::Epigraph) continue;
        if (kind == K::Body && is_empty(app, j - 1)) continue;
        return kind == K::Part || kind == K::Chapter;
    }
    return true;
}

}  // namespace

// The order settles presets with more than one flag: screenplay wins over letter, letter over
// article, and the id is compared only when none of the three is set.
PieceKind piece_kind(const Preset& preset) {
    if (preset.screenplay) return PieceKind::Screenplay;
    if (preset.letter) return PieceKind::Letter;
    if (preset.article) return PieceKind::Article;
    if (preset.id == "poetry") return PieceKind::Poetry;
    return PieceKind::Plain;
}

bool is_stanza_kind(ParagraphKind kind) {
    return kind == K::Body || kind == K::BlockQuote || kind == K::VerseCentred ||
           kind == K::VerseRight || kind == K::VerseIndented || kind == K::ProsePoem;
}

// White space at either end is not counted and the limit is inclusive, so 60 characters fit and 61
// do not. An empty paragraph fits too.
bool fits_heading(const App& app, std::size_t paragraph) {
    const std::string text = app.paragraph_text(paragraph);
    return char_count(trim_white_space(text)) <= heading_chars;
}

bool at_chapter_head(const App& app, std::size_t paragraph) {
    return head_walk(app, paragraph);
}

std::optional<KindCycle> kind_cycle(const App& app, std::size_t paragraph) {
    switch (piece_kind(app.preset())) {
        case PieceKind::Screenplay:
            return screenplay_cycle(app, paragraph);
        case PieceKind::Article:
            return article_cycle(app, paragraph);
        case PieceKind::Letter:
            return letter_kind_cycle(app, paragraph);
        case PieceKind::Poetry:
            return poetry_kind_cycle(app, paragraph);
        case PieceKind::Plain:
            break;
    }
    return plain_cycle(app, paragraph);
}

// Numbers the parts of a letter from top to bottom so that letter_kind_fits can compare
// neighbours. Every kind that is not a letter kind counts as text: slot 4 before a signature, 7
// after one.
int letter_slot(const App& app, std::size_t paragraph) {
    switch (kind_at(app, paragraph)) {
        case K::SenderAddress:
            return 0;
        case K::LetterDate:
            return 1;
        case K::InsideAddress:
            return 2;
        case K::Salutation:
            return 3;
        case K::Closing:
            return 5;
        case K::Signature:
            return 6;
        default:
            return signature_before(app, paragraph) ? 7 : 4;
    }
}

bool letter_kind_fits(const App& app, std::size_t paragraph, ParagraphKind candidate,
                      int previous_slot, int next_slot) {
    // The present kind passes whatever the neighbours are, so letter_kind_cycle can always find
    // its position in the list.
    if (candidate == kind_at(app, paragraph)) return true;
    const int prev = previous_slot;
    const int next = next_slot;
    switch (candidate) {
        case K::SenderAddress:
            return prev <= 0;
        case K::LetterDate:
            // A second date is refused, and so is one with an address line of the sender (slot 0)
            // or a date (slot 1) below it. With nothing below, `next` is 8 and passes.
            return prev <= 0 && next >= 2 && !kind_elsewhere(app, paragraph, K::LetterDate);
        case K::InsideAddress:
            // Their address needs the date or another of its own lines above and a salutation
            // directly below, apart from empty ordinary paragraphs between them.
            return (prev == 1 || prev == 2) && next == 3;
        case K::Salutation:
            return (prev == 1 || prev == 2) && next >= 4 &&
                   !kind_elsewhere(app, paragraph, K::Salutation);
        case K::Body: {
            if (is_empty(app, paragraph)) return true;
            // Text has to lie between its neighbours in slot order. Below a signature at the end
            // of a letter, d is 7, prev 6 and next 8, so it fits; between the date (1) and a
            // salutation (3), d is 4 and next >= 4 fails.
            const int d = signature_before(app, paragraph) ? 7 : 4;
            return prev <= d && next >= d;
        }
        case K::Closing:
            // Requires text above and, below, a signature, text after a signature or nothing.
            return prev == 4 && next >= 6 && !kind_elsewhere(app, paragraph, K::Closing) &&
                   looks_like_closing(app, paragraph);
        case K::Signature:
            return (prev == 5 || prev == 6) && next >= 6;
        default:
            return false;
    }
}

std::optional<KindCycle> letter_kind_cycle(const App& app, std::size_t paragraph) {
    const K present = kind_at(app, paragraph);
    if (present != K::Body && !is_letter_kind(present)) return std::nullopt;
    const int prev = neighbour_slot(app, paragraph, -1);
    // For a short ordinary line under the letter's text with nothing below, prev is 4 and next 8.
    // If no other paragraph is a closing, the list becomes Body, Closing, and Tab offers the
    // closing.
    const int next = neighbour_slot(app, paragraph, +1);
    std::vector<K> kinds;
    for (const K candidate : {K::SenderAddress, K::LetterDate, K::InsideAddress, K::Salutation,
                              K::Body, K::Closing, K::Signature}) {
        if (letter_kind_fits(app, paragraph, candidate, prev, next)) kinds.push_back(candidate);
    }
    return cycle_at_present(std::move(kinds), present);
}

KindCycle poetry_kind_cycle(const App& app, std::size_t paragraph) {
    const std::size_t i = paragraph;
    const K present = kind_at(app, i);
    // An epigraph is not a stanza kind, so stanza_bounds would report one line for it;
    // same_kind_run gives its real length. The length matters below, where only a single line may
    // become a title.
    const auto [first, end] =
        present == K::Epigraph ? same_kind_run(app, i) : stanza_bounds(app, i);
    const bool after_title = i > 0 && kind_at(app, i - 1) == K::Chapter;
    const bool untouched_date = present == K::LetterDate && app.is_untouched_date_line(i);

    // A date that has been edited can only go back to verse or remain a date. An untouched one is
    // handled as an empty line from here on.
    if (present == K::LetterDate && !is_empty(app, i) && !untouched_date) {
        return KindCycle{{K::Body, K::LetterDate}, 1};
    }

    std::vector<K> kinds;
    bool epigraph_step = true;
    bool short_line_step = true;
    const bool empty = is_empty(app, i) || untouched_date;
    if (!empty) {
        if (after_title) {
            kinds = {K::Body,       K::Dedication,    K::Epigraph, K::VerseCentred,
                     K::VerseRight, K::VerseIndented, K::ProsePoem};
            epigraph_step = false;
        } else {
            kinds = {K::Body, K::VerseCentred, K::VerseRight, K::VerseIndented, K::ProsePoem};
        }
    } else {
        const auto poem_line = [&](std::size_t j) {
            const K kind = kind_at(app, j);
            return !is_empty(app, j) &&
                   (kind == K::Body || kind == K::Epigraph || is_verse_kind(kind));
        };
        const auto next_text = [&]() -> std::optional<K> {
            for (std::size_t j = i + 1; j < app.doc.paragraphs.size(); ++j) {
                if (!is_empty(app, j)) return kind_at(app, j);
            }
            return std::nullopt;
        }();
        // The foot of a poem is an empty line directly under a line of it, with no text further
        // down or a heading as the next text. There the date comes straight after Body, so one Tab
        // offers it.
        const bool at_foot = i > 0 && poem_line(i - 1) &&
                             (!next_text || *next_text == K::Part || *next_text == K::Chapter);
        if (at_foot) {
            kinds = {K::Body, K::LetterDate, K::Chapter, K::Part};
        } else if (after_title) {
            kinds = {K::Body, K::Dedication, K::Epigraph, K::Chapter, K::Part};
            epigraph_step = false;
            short_line_step = false;
        } else {
            kinds = {K::Body, K::Chapter, K::Part};
        }
    }
    if (epigraph_step && (head_walk(app, i) || present == K::Epigraph)) {
        kinds.push_back(K::Epigraph);
    }
    // A heading is offered for a line that stands alone as its stanza and fits the length limit,
    // so a line within a longer stanza does not turn into a title.
    if (short_line_step && !empty && end - first == 1 && fits_heading(app, i)) {
        kinds.insert(kinds.end(), {K::Chapter, K::Part});
    }
    // The lists above can lack the paragraph's own heading or date kind, for instance for a title
    // longer than 60 characters. Adding it keeps the position true to what the paragraph is.
    if (!contains(kinds, present) &&
        (present == K::Part || present == K::Chapter || present == K::LetterDate)) {
        kinds.push_back(present);
    }
    const auto it = std::find(kinds.begin(), kinds.end(), present);
    std::size_t position = 0;
    if (it != kinds.end()) {
        position = static_cast<std::size_t>(it - kinds.begin());
    } else if (present == K::BlockQuote) {
        // Stepping on from a quote lands where it would in the verse kinds.
        position = 3;
    }
    return KindCycle{std::move(kinds), position};
}

std::optional<ParagraphKind> quote_run_step(const App& app, std::size_t paragraph, bool backward) {
    if (piece_kind(app.preset()) != PieceKind::Plain) return std::nullopt;
    // If the last kind change was made on this same paragraph and nothing has been pushed for undo
    // since, the step is left to the ordinary cycle.
    if (app.last_kind_change && app.last_kind_change->paragraph == paragraph &&
        app.last_kind_change->pushes == app.undo_pushes) {
        return std::nullopt;
    }
    const K kind = kind_at(app, paragraph);
    if (kind != K::Epigraph && kind != K::BlockQuote) return std::nullopt;
    const auto [first, end] = same_kind_run(app, paragraph);
    if (end - first < 2) return std::nullopt;
    if (kind == K::Epigraph) return backward ? K::Body : K::BlockQuote;
    if (!backward) return K::Body;
    // The test starts from the run's first paragraph, because head_walk stops at a block quote:
    // asked from the second line of a quotation, it would answer false even right under a chapter
    // heading.
    return at_chapter_head(app, first) ? K::Epigraph : K::Body;
}

std::optional<ParagraphKind> kind_next_in_cycle(const App& app, bool backward) {
    const std::size_t i = app.cursor.paragraph;
    std::optional<KindCycle> cycle;
    if (piece_kind(app.preset()) == PieceKind::Poetry) {
        cycle = poetry_kind_cycle(app, i);
    } else {
        // A run of two or more epigraph or quote paragraphs is answered here first; the
        // single-paragraph cycle is used only when that gives nothing.
        if (auto q = quote_run_step(app, i, backward)) return q;
        cycle = kind_cycle(app, i);
    }
    if (!cycle || cycle->kinds.size() < 2) return std::nullopt;
    const std::size_t n = cycle->kinds.size();
    const std::size_t p = cycle->position;
    // Adding n before subtracting keeps the unsigned value from wrapping below zero: with p = 0
    // and n = 5, a backward step gives 4, the last kind.
    return cycle->kinds[backward ? (p + n - 1) % n : (p + 1) % n];
}

// Returns a half-open range, end excluded. Neighbouring lines of different stanza kinds belong to
// one stanza; a paragraph that is no stanza line gets a range of just itself.
std::pair<std::size_t, std::size_t> stanza_bounds(const App& app, std::size_t paragraph) {
    if (!is_stanza_line(app, paragraph)) return {paragraph, paragraph + 1};
    std::size_t first = paragraph;
    while (first > 0 && is_stanza_line(app, first - 1)) --first;
    std::size_t end = paragraph + 1;
    while (end < app.doc.paragraphs.size() && is_stanza_line(app, end)) ++end;
    return {first, end};
}

// Unlike stanza_bounds, this requires the very same kind throughout and does not stop at empty
// paragraphs. Kinds other than Epigraph and BlockQuote give a range of one.
std::pair<std::size_t, std::size_t> same_kind_run(const App& app, std::size_t paragraph) {
    const K kind = kind_at(app, paragraph);
    if (kind != K::Epigraph && kind != K::BlockQuote) return {paragraph, paragraph + 1};
    std::size_t first = paragraph;
    while (first > 0 && kind_at(app, first - 1) == kind) --first;
    std::size_t end = paragraph + 1;
    while (end < app.doc.paragraphs.size() && kind_at(app, end) == kind) ++end;
    return {first, end};
}

std::optional<std::pair<std::size_t, std::size_t>> selected_stanzas(const App& app) {
    if (app.preset().id != "poetry") return std::nullopt;
    const auto range = app.selection_range();
    if (!range) return std::nullopt;
    const auto [start, end] = *range;
    if (start.offset != 0) return std::nullopt;
    std::size_t last = end.paragraph;
    // A selection that ends at the start of a later paragraph takes in nothing of it, so the
    // paragraph before is the last one selected.
    if (end.offset == 0 && end.paragraph > start.paragraph) {
        last = end.paragraph - 1;
    } else if (end.offset != app.paragraph_len(end.paragraph)) {
        return std::nullopt;
    }
    if (!is_stanza_line(app, start.paragraph) || !is_stanza_line(app, last)) return std::nullopt;
    // The first selected line must open its stanza and the last must close its own. What lies
    // between is not examined, so blank lines between several selected stanzas are accepted.
    if (stanza_bounds(app, start.paragraph).first != start.paragraph) return std::nullopt;
    if (stanza_bounds(app, last).second != last + 1) return std::nullopt;
    return std::pair{start.paragraph, last + 1};
}

}  // namespace qw
