// The pager: flow lines with their break rules, page filling, and the page loop.
#include "qw/pagination.hpp"

#include <algorithm>

#include "qw/folio.hpp"
#include "qw/ornament.hpp"
#include "qw/unicode.hpp"
#include "white_space_words.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

bool is_verse_paragraph_kind(K kind) {
    switch (kind) {
        case K::Body:
        case K::Epigraph:
        case K::VerseCentred:
        case K::VerseRight:
        case K::VerseIndented:
        case K::ProsePoem:
            return true;
        default:
            return false;
    }
}

// A letter date is shifted along with its poem but is not part of a stanza, so the rule against
// single stanza lines passes it by.
bool takes_verse_mark(K kind) {
    return is_verse_paragraph_kind(kind) || kind == K::LetterDate;
}

bool is_heading(K kind) {
    return kind == K::Part || kind == K::Chapter;
}

Length right_end(const GlyphRun& run) {
    return run.x + run.width;
}

// The mark caches keep every line the pager sets; a writer retyping a cue at a page break would
// otherwise grow them without end.
constexpr std::size_t mark_cache_limit = 4096;

const Line& mark_line(Typesetter& typesetter, char tag, std::string_view text,
                      const ParagraphStyle& style) {
    // The key holds the tag and the text but not the style, so each tag must go with one style for
    // as long as the cache lives. The reference returned lasts only until a later call finds the
    // cache full and clears it.
    std::string key(1, tag);
    key += text;
    auto found = typesetter.mark_cache.find(key);
    if (found != typesetter.mark_cache.end()) return found->second;
    if (typesetter.mark_cache.size() >= mark_cache_limit) typesetter.mark_cache.clear();
    return typesetter.mark_cache
        .emplace(std::move(key), set_single_line(text, style, *typesetter.preset))
        .first->second;
}

struct Ornaments {
    std::string chapter;  // under a chapter heading; empty for none
    std::string entry;    // between journal entries; empty for none
    ParagraphStyle chapter_style;
    ParagraphStyle entry_style;
};

// Both ornaments read the same key, "chapter_ornament", but with different defaults: a two-sided
// book gets none unless asked, a journal gets the fleuron.
Ornaments ornaments_of(const Document& document, const Preset& preset) {
    Ornaments result;
    const ParagraphStyle body = preset.style(K::Body);
    const Length body_leading = line_spacing(body);
    if (preset.two_sided && !preset.letter) {
        result.chapter = std::string(ornament_setting(document, "chapter_ornament", "none").glyphs);
        ParagraphStyle& style = result.chapter_style;
        style = body;
        // The leading is pinned to the body's so that the larger size set next does not make the
        // mark's line taller; a body size of 11000 gives a mark of 14300.
        style.line_spacing = LineSpacing::Exact(body_leading);
        style.size = body.size * 13 / 10;
        style.first_indent = 0;
        style.alignment = Alignment::Centre;
        style.italic = false;
        style.all_small_caps = false;
        style.small_caps_tracking = 0;
    }
    if (preset.id == "journal") {
        result.entry =
            std::string(ornament_setting(document, "chapter_ornament", "fleuron").glyphs);
        ParagraphStyle& style = result.entry_style;
        style = body;
        style.line_spacing = LineSpacing::Exact(body_leading);
        style.first_indent = 0;
        style.alignment = Alignment::Centre;
    }
    return result;
}

// The horizontal shift of every flow line: each poem is centred on the measure by its longest
// line, right-set lines keeping to the block's right edge.
std::vector<Length> poem_shifts(const Document& document, const Preset& preset,
                                std::span<const FlowLine> flow) {
    std::vector<Length> shifts(flow.size(), 0);
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    std::size_t poem_start = 0;
    // Ends the poem running from poem_start up to poem_end, shifts its lines and starts the next
    // one there. Lines without a verse alignment, such as headings and centred verse, neither
    // widen the block nor move.
    auto close_poem = [&](std::size_t poem_end) {
        Length width = 0;
        for (std::size_t j = poem_start; j < poem_end; ++j)
            if (flow[j].verse_align != VerseAlign::None)
                width = std::max(width, flow[j].verse_extent);
        // With a measure of 300000 and a longest line of 200000, left-set lines move right by
        // 50000 and right-set lines move left by 50000, so both meet the edges of one centred
        // block. A poem wider than the measure is not moved.
        Length offset = (measure - width) / 2;
        if (offset < 1) offset = 0;
        for (std::size_t j = poem_start; j < poem_end; ++j) {
            if (flow[j].verse_align == VerseAlign::Left) shifts[j] = offset;
            if (flow[j].verse_align == VerseAlign::Right) shifts[j] = -offset;
        }
        poem_start = poem_end;
    };
    // A poem ends at the first line of a part or chapter heading; the later lines of a wrapped
    // heading must not close it again. The last poem has no heading after it and is closed below.
    for (std::size_t j = 0; j < flow.size(); ++j)
        if (j > 0 && flow[j].line == 0 && is_heading(document.paragraphs[flow[j].paragraph].kind))
            close_poem(j);
    close_poem(flow.size());
    return shifts;
}

// Only the text is folded to capitals, so the prefix must already be in capitals.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

namespace {

bool speech_kind(K kind) {
    return kind == K::Dialogue || kind == K::Parenthetical || kind == K::Character;
}

// Appends the flow lines of paragraph `p`; `cue` is the speech it belongs to, `lines_before`
// whether any line comes before it.
void append_paragraph_flow(std::vector<FlowLine>& flow, std::vector<std::uint8_t>& own_breaks,
                           const Document& document, const Preset& preset,
                           const ParagraphList& paragraphs, std::size_t p,
                           std::optional<std::uint32_t> cue, bool heading_follows,
                           bool lines_before) {
    const bool poetry = preset.id == "poetry";
    const K kind = document.paragraphs[p].kind;
    const LaidParagraph& laid = *paragraphs[p];
    const ParagraphStyle& style = laid.style;
    const ParagraphStyle* before = p > 0 ? &paragraphs[p - 1]->style : nullptr;
    const std::size_t n = laid.lines.size();
    const bool blank =
        poetry && is_verse_paragraph_kind(kind) && document.paragraphs[p].runs.empty();
    // Blank lines just before a heading, or at the end of the piece, keep their flow lines but
    // take no height, so they cannot push a page over.
    const bool no_room = blank && heading_follows;
    const bool marks = poetry && takes_verse_mark(kind);

    for (std::size_t i = 0; i < n; ++i) {
        const Line& line = laid.lines[i];
        FlowLine f;
        // Only dialogue carries its cue: this is what later tells the pager that a page break
        // splits a speech.
        if (preset.screenplay && kind == K::Dialogue) f.cue = cue;
        if (marks) {
            switch (style.alignment) {
                case Alignment::Left:
                case Alignment::Justify:
                    f.verse_align = VerseAlign::Left;
                    f.verse_extent = line.runs.empty() ? 0 : line.x + right_end(line.runs.back());
                    break;
                case Alignment::Right:
                    f.verse_align = VerseAlign::Right;
                    // The extent of a right-set line is its own set width, from its first run to
                    // its last; a left-set line above is measured from the margin, so an indent
                    // counts.
                    f.verse_extent =
                        line.runs.empty() ? 0 : right_end(line.runs.back()) - line.runs.front().x;
                    break;
                case Alignment::Centre:
                    break;
            }
        }
        f.paragraph = static_cast<std::uint32_t>(p);
        f.line = static_cast<std::uint32_t>(i);
        f.leading = no_room ? 0 : line.leading;
        f.ascent = no_room ? 0 : line.ascent;
        f.blank_verse = blank;
        if (i == 0) {
            // A break before a paragraph is refused when the one above must stay with it. A letter
            // date in poetry and a transition in a screenplay also hold on to what comes before
            // them.
            f.break_allowed = !(before && before->keep_with_next) &&
                              !(poetry && kind == K::LetterDate) &&
                              !(preset.screenplay && kind == K::Transition);
            // The first line of the piece gets no forced break, which would otherwise leave an
            // empty page before it. When only a patch is being built, flow starts empty and
            // lines_before has to tell.
            f.forced_break = style.page_break_before && (lines_before || !flow.empty());
            f.chapter_start = kind == K::Chapter;
            // The space after one paragraph and the space before the next are added together, not
            // merged into the larger.
            f.gap_before = (before ? before->space_after : 0) + style.space_before;
            f.sink = style.sink;
        } else {
            f.break_allowed =
                !style.keep_with_next && i >= preset.orphans && n - i >= preset.widows;
        }
        flow.push_back(f);
        // Keeps the flag as the paragraph alone gives it. The block quotation and stanza passes
        // overwrite break_allowed, and a later rebuild needs the plain value to start from.
        own_breaks.push_back(f.break_allowed);
    }
}

Length text_height_of(const Preset& preset) {
    return preset.height - preset.margin_top - preset.margin_bottom;
}

// A block quotation that fits on a page is never split: the runs that start among paragraphs
// [from, to). Runs are found paragraph by paragraph; one without lines does not end a run.
void keep_block_quotes_together(FlowList& out, const Document& document, const Preset& preset,
                                std::size_t from, std::size_t to) {
    const std::vector<Paragraph>& source = document.paragraphs;
    const std::vector<std::uint32_t>& first = out.first;
    const std::size_t count = first.size() - 1;
    std::vector<FlowLine>& flow = out.lines;
    const Length text_height = text_height_of(preset);
    for (std::size_t p = from; p < to;) {
        if (source[p].kind != K::BlockQuote || first[p] == first[p + 1]) {
            ++p;
            continue;
        }
        // The run may go on past `to`, up to the last paragraph, so its whole height is weighed
        // even when only its start lies in the range.
        std::size_t q = p + 1;
        while (q < count && (first[q] == first[q + 1] || source[q].kind == K::BlockQuote)) ++q;
        const std::size_t run_begin = first[p];
        const std::size_t run_end = first[q];
        // The gap above the first line is left out, because a page drops it when the run starts
        // there.
        Length total = flow[run_begin].leading;
        for (std::size_t k = run_begin + 1; k < run_end; ++k)
            total += flow[k].gap_before + flow[k].leading;
        // The break before the run's first line is left as it was, so the whole quotation can move
        // to the next page. One taller than a page keeps its own breaks.
        if (total <= text_height)
            for (std::size_t k = run_begin + 1; k < run_end; ++k) flow[k].break_allowed = false;
        p = q;
    }
}

// Puts `with` in place of the `length` entries of `list` from `at`, moving the rest only when
// the lengths differ.
template <class List>
void replace_segment(List& list, std::size_t at, std::size_t length, const List& with) {
    const auto from = list.begin() + static_cast<std::ptrdiff_t>(at);
    // The shared length is overwritten in place and only the difference moves the tail: putting
    // five entries for three overwrites three and inserts two.
    const std::size_t common = std::min(with.size(), length);
    std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), from);
    if (with.size() > common)
        list.insert(from + static_cast<std::ptrdiff_t>(common),
                    with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
    else
        list.erase(from + static_cast<std::ptrdiff_t>(common),
                   from + static_cast<std::ptrdiff_t>(length));
}

// The speech paragraph `p` continues: the cue before it with only speech between.
std::optional<std::uint32_t> cue_before(const Document& document, std::size_t p) {
    // Looks at paragraphs strictly before p. A scene heading, action or other kind in between
    // means no speech is running.
    while (p-- > 0) {
        const K kind = document.paragraphs[p].kind;
        if (kind == K::Character) return static_cast<std::uint32_t>(p);
        if (kind != K::Parenthetical && kind != K::Dialogue) break;
    }
    return std::nullopt;
}

// The first paragraph from `p` on whose first line's break flag no block quotation before it
// can reach.
std::size_t past_block_quotes(const Document& document, const std::vector<std::uint32_t>& first,
                              std::size_t p, std::size_t count, std::ptrdiff_t shift) {
    const auto no_lines = [&](std::size_t q) {
        // `first` still has the old numbering, while q is a new index: with one paragraph added,
        // new paragraph 7 is old paragraph 6. This holds only for paragraphs in the unchanged
        // tail.
        const auto old = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(q) - shift);
        return first[old] == first[old + 1];
    };
    while (p < count && (document.paragraphs[p].kind == K::BlockQuote || no_lines(p))) ++p;
    return p;
}

}  // namespace

std::vector<FlowLine> build_flow_lines(const Document& document, const Preset& preset,
                                       const ParagraphList& paragraphs) {
    FlowList flow;
    build_flow_list(flow, document, preset, paragraphs, FlowReuse{});
    return std::move(flow.lines);
}

// Fills `out` with the flow lines, their own break flags, and `first`, where paragraph p owns
// lines first[p] up to first[p + 1] and one extra entry holds the total. `out` is cleared before
// the previous list is read, so reuse.previous must be a different list.
void build_flow_list(FlowList& out, const Document& document, const Preset& preset,
                     const ParagraphList& paragraphs, const FlowReuse& reuse) {
    const std::vector<Paragraph>& source = document.paragraphs;
    const std::size_t count = std::min(source.size(), paragraphs.size());
    const bool poetry = preset.id == "poetry";
    std::vector<FlowLine>& flow = out.lines;
    std::vector<std::uint8_t>& own_breaks = out.own_breaks;

    // Poetry: whether the next paragraph with runs is a heading (or there is none), one backward
    // pass instead of a walk forward from every blank line.
    std::vector<std::uint8_t> heading_follows;
    if (poetry) {
        heading_follows.assign(count, 0);
        bool next_is_heading_or_end = true;
        for (std::size_t p = count; p-- > 0;) {
            // Stored before the paragraph itself is looked at, since the question is what comes
            // after it. Starting from true makes blank lines at the very end count as well.
            heading_follows[p] = next_is_heading_or_end;
            if (!source[p].runs.empty()) next_is_heading_or_end = is_heading(source[p].kind);
        }
    }

    // What may be copied: the unchanged prefix as it stands, and the unchanged suffix from the
    // second paragraph on (the first has a new neighbour before it), once no speech runs into it
    // from the changed middle. Poetry looks ahead from blank lines, so it is built whole.
    const FlowList* previous = reuse.previous;
    const bool reusable = previous != nullptr && !poetry && !previous->first.empty();
    const std::size_t old_count = reusable ? previous->first.size() - 1 : 0;
    const std::size_t prefix = reusable ? std::min({reuse.prefix, count, old_count}) : 0;
    std::size_t copy_from = count;  // first new paragraph copied from the old suffix
    // The prefix and suffix must not overlap in either list, or a paragraph would be taken twice.
    if (reusable && reuse.suffix > 0 && reuse.suffix <= count - prefix &&
        reuse.suffix <= old_count - prefix) {
        // With ten paragraphs and an unchanged suffix of four, paragraphs 6 to 9 are unchanged; 6
        // is set again for its new neighbour, and copying can start at 7.
        copy_from = count - reuse.suffix + 1;
        // Dialogue lines store the index of their cue, which may lie in the changed part. Moving
        // on until the paragraph before is not speech ensures that copied lines refer only to cues
        // copied with them.
        if (preset.screenplay)
            while (copy_from < count && speech_kind(source[copy_from - 1].kind)) ++copy_from;
    }

    flow.clear();
    own_breaks.clear();
    out.first.assign(count + 1, 0);
    // The list is rebuilt after every keystroke: growing it to the exact new size each time a
    // line is added would move (and fault in) the whole list again and again.
    if (previous != nullptr) {
        std::size_t expected = previous->lines.size() + 64;
        // The first list of a piece has nothing to go by but the lines themselves; counting them
        // spares a piece of millions of lines its doublings.
        if (previous->lines.empty())
            for (std::size_t p = 0; p < count; ++p) expected += paragraphs[p]->lines.size();
        if (flow.capacity() < expected) flow.reserve(expected + expected / 8);
        if (own_breaks.capacity() < expected) own_breaks.reserve(expected + expected / 8);
    }
    // first[prefix] is where the line after the prefix starts. Its own entry in the new table is
    // not copied here but written by the loop when it reaches that paragraph.
    if (prefix > 0) {
        const std::uint32_t end = previous->first[prefix];
        flow.insert(flow.end(), previous->lines.begin(), previous->lines.begin() + end);
        own_breaks.insert(own_breaks.end(), previous->own_breaks.begin(),
                          previous->own_breaks.begin() + end);
        std::copy(previous->first.begin(), previous->first.begin() + prefix, out.first.begin());
    }

    std::optional<std::uint32_t> cue_state;
    // Runs over the copied prefix too, without setting it, so that the current cue is known when
    // the first changed paragraph is dialogue.
    for (std::size_t p = 0; p < count; ++p) {
        const K kind = source[p].kind;
        if (kind == K::Character)
            cue_state = static_cast<std::uint32_t>(p);
        else if (kind != K::Parenthetical && kind != K::Dialogue)
            cue_state.reset();
        if (p < prefix) continue;
        out.first[p] = static_cast<std::uint32_t>(flow.size());

        if (p >= copy_from) {
            // The first line's forced break depends on whether any line came before it.
            const std::size_t old_p = p - count + old_count;
            const bool had_lines_before = previous->first[old_p] > 0;
            // If the two sides disagree, this paragraph is set afresh and the next one tries the
            // copy again.
            if (had_lines_before == !flow.empty()) {
                // When paragraphs were removed the difference wraps, and adding it wraps back:
                // moving 7 to 5 adds 2^32 - 2, which gives 5 in 32 bits.
                const std::uint32_t delta = static_cast<std::uint32_t>(p - old_p);
                const std::uint32_t begin = previous->first[old_p];
                const std::uint32_t end = previous->first[old_count];
                const std::size_t copied = flow.size();
                flow.insert(flow.end(), previous->lines.begin() + begin,
                            previous->lines.begin() + end);
                if (delta != 0)
                    for (std::size_t j = copied; j < flow.size(); ++j) {
                        flow[j].paragraph += delta;
                        if (flow[j].cue) *flow[j].cue += delta;
                    }
                own_breaks.insert(own_breaks.end(), previous->own_breaks.begin() + begin,
                                  previous->own_breaks.begin() + end);
                for (std::size_t q = p + 1; q <= count; ++q)
                    out.first[q] = previous->first[q - count + old_count] - begin + out.first[p];
                break;
            }
        }

        append_paragraph_flow(flow, own_breaks, document, preset, paragraphs, p, cue_state,
                              poetry && heading_follows[p], false);
        out.first[p + 1] = static_cast<std::uint32_t>(flow.size());
    }
    out.first[count] = static_cast<std::uint32_t>(flow.size());
    // Copied lines still carry flags cleared for block quotations in the old list. Going back to
    // the plain flags lets the passes below decide anew for the quotations as they now stand.
    for (std::size_t j = 0; j < flow.size(); ++j) flow[j].break_allowed = own_breaks[j];

    keep_block_quotes_together(out, document, preset, 0, count);

    // No stanza leaves a single line at the foot or the head of a page.
    if (poetry) {
        for (std::size_t j = 0; j < flow.size();) {
            auto in_stanza = [&](std::size_t k) {
                return !flow[k].blank_verse &&
                       is_verse_paragraph_kind(source[flow[k].paragraph].kind);
            };
            if (!in_stanza(j)) {
                ++j;
                continue;
            }
            std::size_t stanza_end = j + 1;
            while (stanza_end < flow.size() && in_stanza(stanza_end)) ++stanza_end;
            // Forbids the break after the first line and the one before the last. A stanza of
            // three lines thus stays whole, and one of four can break only in the middle.
            if (stanza_end - j >= 2) {
                flow[j + 1].break_allowed = false;
                flow[stanza_end - 1].break_allowed = false;
            }
            j = stanza_end;
        }
    }
}

// Updates `out` in place after an edit, with prefix and suffix the counts of unchanged paragraphs
// at each end, and returns what was replaced by what. Each way of giving up comes before the first
// write, so on no value `out` still holds the old list and has to be built whole instead. Here
// `first` keeps its old numbering until it is replaced near the end; steps that need old positions
// must come before that.
std::optional<FlowPatch> patch_flow_list(FlowList& out, const Document& document,
                                         const Preset& preset, const ParagraphList& paragraphs,
                                         std::size_t prefix, std::size_t suffix) {
    const std::vector<Paragraph>& source = document.paragraphs;
    const std::size_t count = std::min(source.size(), paragraphs.size());
    // Poetry looks ahead from blank lines and across whole stanzas: it is built whole.
    if (preset.id == "poetry" || out.first.empty()) return std::nullopt;
    const std::size_t old_count = out.first.size() - 1;
    if (prefix + suffix > std::min(count, old_count)) return std::nullopt;
    const auto shift = static_cast<std::ptrdiff_t>(count) - static_cast<std::ptrdiff_t>(old_count);
    // Valid for paragraphs in the unchanged tail and for count itself, which maps to the old end;
    // a changed paragraph has no old counterpart.
    const auto old_of = [&](std::size_t p) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) - shift);
    };

    // The paragraphs set again: the changed ones, the first unchanged one after them (it has a
    // new neighbour before it), and any speech running on from them.
    std::size_t copy_from = suffix > 0 ? count - suffix + 1 : count;
    if (preset.screenplay)
        while (copy_from < count && speech_kind(source[copy_from - 1].kind)) ++copy_from;

    std::vector<std::uint32_t>& first = out.first;
    const std::uint32_t begin = first[prefix];
    const std::uint32_t old_end = first[old_of(copy_from)];
    FlowPatch patch;
    std::vector<std::uint8_t> breaks;
    std::vector<std::uint32_t> firsts;
    firsts.reserve(copy_from - prefix);
    // The speech may have begun in the unchanged prefix, so the cue is looked up backwards before
    // the first paragraph is set.
    std::optional<std::uint32_t> cue = cue_before(document, prefix);
    for (std::size_t p = prefix; p < copy_from; ++p) {
        const K kind = source[p].kind;
        if (kind == K::Character)
            cue = static_cast<std::uint32_t>(p);
        else if (kind != K::Parenthetical && kind != K::Dialogue)
            cue.reset();
        firsts.push_back(static_cast<std::uint32_t>(begin + patch.lines.size()));
        // The patch's own list starts empty, so whether lines come before it is told by where it
        // begins in the full list.
        append_paragraph_flow(patch.lines, breaks, document, preset, paragraphs, p, cue, false,
                              begin > 0);
    }
    // The copied paragraphs' first forced break depends on whether any line comes before it.
    const std::size_t new_end = begin + patch.lines.size();
    if (copy_from < count && (first[old_of(copy_from)] > 0) != (new_end > 0)) return std::nullopt;

    // The block quotations around the change are weighed again, whole.
    std::size_t quotes_from = prefix;
    // Paragraphs without lines do not end a quotation, so they are stepped over too. Otherwise a
    // run could be weighed from its middle and seem to fit on a page when it does not.
    while (quotes_from > 0 && (source[quotes_from - 1].kind == K::BlockQuote ||
                               first[quotes_from - 1] == first[quotes_from]))
        --quotes_from;
    // Reads the old line table, so it has to run before that table is replaced.
    const std::size_t quotes_to = past_block_quotes(document, first, copy_from, count, shift);
    patch.begin = first[quotes_from];
    patch.old_end = first[old_of(quotes_to)];
    patch.old_size = out.lines.size();
    patch.old_suffix_begin = first[old_count - suffix];
    // The old lines are saved before they are overwritten. The range reaches out to the whole
    // quotations on both sides, whose break flags may change although their text did not.
    patch.old_lines.assign(out.lines.begin() + patch.begin, out.lines.begin() + patch.old_end);

    // If the old lines ended at 25 and the new ones end at 27, the tail moves by 2 and an old
    // start of 40 becomes 42.
    const auto line_shift = static_cast<std::ptrdiff_t>(new_end) - old_end;
    replace_segment(out.lines, begin, old_end - begin, patch.lines);
    replace_segment(out.own_breaks, begin, old_end - begin, breaks);
    if (shift != 0) {
        const auto delta = static_cast<std::uint32_t>(shift);
        // From new_end on stand the tail lines, which kept their old paragraph and cue numbers. A
        // negative shift wraps in delta and comes right again when added.
        for (std::size_t j = new_end; j < out.lines.size(); ++j) {
            out.lines[j].paragraph += delta;
            if (out.lines[j].cue) *out.lines[j].cue += delta;
        }
    }
    // Swaps in the starts of the paragraphs set again, which brings the table to count + 1
    // entries. The tail's entries still hold old line numbers, corrected next.
    replace_segment(first, prefix, old_of(copy_from) - prefix, firsts);
    if (line_shift != 0)
        for (std::size_t q = copy_from; q <= count; ++q)
            first[q] = static_cast<std::uint32_t>(first[q] + line_shift);

    const std::size_t end = first[quotes_to];
    // Back to the plain flags first: an edit can make a quotation too tall for a page, and its
    // breaks must then open again.
    for (std::size_t j = patch.begin; j < end; ++j) out.lines[j].break_allowed = out.own_breaks[j];
    keep_block_quotes_together(out, document, preset, quotes_from, quotes_to);
    // Taken once more, now over the whole range weighed and with the final break flags, to match
    // old_lines.
    patch.lines.assign(out.lines.begin() + patch.begin, out.lines.begin() + end);
    return patch;
}

namespace {

// fill_page, also telling the last flow line it looked at (the count when it ran to the end),
// which bounds what an edit must reach to change the page.
std::size_t fill_page_reading(std::span<const FlowLine> flow, std::size_t start, Length available,
                              std::optional<std::span<const std::uint8_t>> chapter_starts,
                              std::size_t& reach) {
    // Returns the index of the first line of the next page. With start below the count the result
    // always lies beyond start, so the page loop moves on even when a single line is taller than
    // the page.
    const std::size_t count = flow.size();
    // Space above the first line of a page is dropped.
    Length used = flow[start].sink + (flow[start].blank_verse ? 0 : flow[start].leading);
    std::optional<std::size_t> last_allowed;
    std::optional<std::size_t> stanza_break;
    Length height_before_stanza_break = 0;
    for (std::size_t j = start + 1; j < count; ++j) {
        // Only ever raised: the look ahead below may have gone further already, and a second fill
        // of the same page shares the value.
        reach = std::max(reach, j);
        const FlowLine& line = flow[j];
        if (line.forced_break) return j;
        // A chapter or entry that does not fit whole in what is left of the page starts a new one,
        // even if it is too long for that page as well.
        if (chapter_starts && (*chapter_starts)[j]) {
            Length block = 0;
            std::size_t k = j;
            for (; k < count && (k == j || !(*chapter_starts)[k]); ++k)
                block += flow[k].gap_before + flow[k].leading;
            // Every line up to k was weighed to decide this, so an edit to any of them can change
            // the page although they may not be on it.
            reach = std::max(reach, k);
            if (used + block > available) return j;
        }
        if (line.break_allowed) {
            last_allowed = j;
            // The height is taken without the blank line, since the page would end just above it.
            if (line.blank_verse) {
                stanza_break = j;
                height_before_stanza_break = used;
            }
        }
        used += line.gap_before + line.leading;
        if (used <= available) continue;
        // A break between stanzas wins if it leaves the page at least half full: with 600
        // available, one at 320 is taken, but one at 280 gives way to the last allowed break.
        if (stanza_break && 2 * height_before_stanza_break >= available) return *stanza_break;
        // With no allowed break on the page, it ends at the line that overflowed, whatever the
        // break rules say.
        return last_allowed ? *last_allowed : j;
    }
    reach = count;
    return count;
}

}  // namespace

std::size_t fill_page(std::span<const FlowLine> flow, std::size_t start, Length available,
                      std::optional<std::span<const std::uint8_t>> chapter_starts) {
    std::size_t reach = start;
    return fill_page_reading(flow, start, available, chapter_starts, reach);
}

// Reads the line backwards: trailing white space first, then closing quotes and brackets, then the
// mark that decides. White space inside the closing marks stops the search, so a line ending in a
// full stop, a space and a quote does not count. An empty line gives false.
bool line_ends_sentence(std::span<const FlowLine> flow, const ParagraphList& paragraphs,
                        std::size_t n) {
    const FlowLine& f = flow[n];
    std::string_view text = paragraphs[f.paragraph]->lines[f.line].text;
    std::size_t at = text.size();
    bool trailing = true;
    while (at > 0) {
        const std::size_t before = prev_char_boundary(text, at);
        const char32_t c = decode_utf8_at(text, before).code_point;
        at = before;
        if (trailing && is_white_space(c)) continue;
        trailing = false;
        if (c == U'\u2019' || c == U'\u201D' || c == U'"' || c == U'\'' || c == U')') continue;
        return c == U'.' || c == U'?' || c == U'!' || c == U'\u2026';
    }
    return false;
}

// Builds the cue for the top of the next page: "ANNA (V.O.) (cont'd)" keeps "(V.O.)", loses its
// typed mark and gets exactly one new one at the end.
std::string continued_cue_text(std::string_view cue) {
    std::string kept;
    kept.reserve(cue.size());
    for (std::size_t at = 0; at < cue.size();) {
        if (cue[at] != '(') {
            kept += cue[at++];
            continue;
        }
        // An aside that is never closed runs to the end of the cue.
        const std::size_t close = cue.find(')', at);
        const std::size_t stop = close == std::string_view::npos ? cue.size() : close + 1;
        const std::string_view aside = cue.substr(at, stop - at);
        // The cue is set in capitals, so a mark typed in lower case is the same mark.
        if (!starts_with_ascii_ci(aside, "(CONT")) kept += aside;
        at = stop;
    }
    std::string result;
    // Joining the words with single spaces also closes the hole a dropped aside leaves behind.
    for (std::string_view word : white_space_words(kept)) {
        if (!result.empty()) result += ' ';
        result += word;
    }
    result += " (CONT\u2019D)";
    return result;
}

PageList::PageList(std::vector<Page> pages) {
    pages_.reserve(pages.size());
    for (Page& page : pages) pages_.push_back(std::make_shared<const Page>(std::move(page)));
}

// The pointers are compared first, so pages shared between two lists cost no comparison of their
// contents.
bool PageList::operator==(const PageList& other) const {
    return std::equal(pages_.begin(), pages_.end(), other.pages_.begin(), other.pages_.end(),
                      [](const SharedPage& a, const SharedPage& b) { return a == b || *a == *b; });
}

PageList paginate_flow(Typesetter& typesetter, const Document& document,
                       const ParagraphList& paragraphs, std::span<const FlowLine> flow) {
    std::vector<PageStart> starts;
    return paginate_flow(typesetter, document, paragraphs, flow, PageReuse{}, starts);
}

// Sets the pages one by one, copying an old page where nothing it depended on has changed.
// `starts` gets one record per page, in step with the pages: where it begins, how far it read and
// which speech it continues. These records are what a later call takes as reuse.starts. `starts`
// is cleared first, so it must not be the storage reuse.starts refers to.
PageList paginate_flow(Typesetter& typesetter, const Document& document,
                       const ParagraphList& paragraphs, std::span<const FlowLine> flow,
                       const PageReuse& reuse, std::vector<PageStart>& starts) {
    const Preset& preset = *typesetter.preset;
    const std::size_t count = flow.size();
    std::vector<SharedPage> pages;
    starts.clear();
    if (count == 0) return PageList(std::move(pages));

    const bool poetry = preset.id == "poetry";
    const bool journal = preset.id == "journal";
    const Length text_height = text_height_of(preset);

    std::vector<std::uint8_t> chapter_flags;
    std::optional<std::span<const std::uint8_t>> chapter_starts;
    // Only these presets keep whole chapters or entries together; for others fill_page gets no
    // flags and skips the look ahead.
    if (poetry || journal) {
        chapter_flags.reserve(count);
        for (const FlowLine& f : flow) chapter_flags.push_back(f.chapter_start);
        chapter_starts = std::span<const std::uint8_t>(chapter_flags);
    }

    const ParagraphStyle character_style = preset.style(K::Character);
    const Length cue_height = preset.screenplay ? line_spacing(character_style) : 0;
    const Length body_leading = line_spacing(preset.style(K::Body));
    const Ornaments ornaments = ornaments_of(document, preset);
    const std::vector<Length> shifts =
        poetry ? poem_shifts(document, preset, flow) : std::vector<Length>{};

    // True only when the break falls within a single paragraph of dialogue. Between two paragraphs
    // of the same speech nothing is marked.
    auto inside_speech = [&](std::size_t start, std::size_t end) {
        return start < end && end < count && flow[end].cue &&
               flow[end - 1].paragraph == flow[end].paragraph;
    };

    // A poem is centred by its longest line wherever it falls, and a one-page letter was moved
    // down: their old pages cannot be copied.
    const bool reusing = reuse.pages != nullptr && !poetry &&
                         !(preset.letter && reuse.pages->size() <= 1) &&
                         reuse.starts.size() == reuse.pages->size();
    if (reusing) {
        pages.reserve(reuse.pages->size() + 1);
        starts.reserve(reuse.pages->size() + 1);
    }
    // An old cue paragraph's new index, when the paragraph is unchanged.
    auto unchanged_cue = [&](std::uint32_t old_cue) -> std::optional<std::uint32_t> {
        // Paragraphs before the edit keep their number and those after it move by the shift; a cue
        // in the edited middle has no sure counterpart, so the page is set again.
        if (old_cue < reuse.prefix) return old_cue;
        if (old_cue >= reuse.old_suffix)
            return static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(old_cue) +
                                              reuse.paragraph_shift);
        return std::nullopt;
    };
    // Whether the old page of this number, starting where this one starts and continuing the
    // same speech, read nothing the edit changed: in the unchanged head, or in the unchanged tail
    // (its lines then `line_shift` later).
    enum class Copy { None, Head, Tail };
    auto copyable = [&](std::size_t index, std::size_t start,
                        const std::optional<std::uint32_t>& cue) {
        if (!reusing || index >= reuse.starts.size()) return Copy::None;
        // Only the old page with the same number will do, because margins and page extras depend
        // on the number.
        const PageStart& old = reuse.starts[index];
        if (old.start == start && old.continued_cue == cue && old.reach < reuse.same_before)
            return Copy::Head;
        // A page starting in the unchanged tail can be taken if it starts at the same line,
        // allowing for the shift. How far it read does not matter, since everything after it is
        // unchanged too.
        if (old.start < reuse.old_tail ||
            static_cast<std::ptrdiff_t>(old.start) + reuse.line_shift !=
                static_cast<std::ptrdiff_t>(start) ||
            old.continued_cue.has_value() != cue.has_value())
            return Copy::None;
        if (cue && unchanged_cue(*old.continued_cue) != cue) return Copy::None;
        return Copy::Tail;
    };

    std::optional<std::uint32_t> continued_cue;  // the speech the next page continues
    for (std::size_t start = 0; start < count;) {
        const bool continues = continued_cue.has_value();
        if (const Copy copy = copyable(pages.size(), start, continued_cue); copy != Copy::None) {
            const std::size_t index = pages.size();
            const PageStart& old = reuse.starts[index];
            const bool last = index + 1 == reuse.starts.size();
            const std::ptrdiff_t lines = copy == Copy::Tail ? reuse.line_shift : 0;
            // The last page ran to the end, which its reach records.
            const std::size_t old_end = last ? old.reach : reuse.starts[index + 1].start;
            const auto end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_end) + lines);
            const auto moved = [&](std::uint32_t at) {
                return static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(at) + lines);
            };
            // The record is moved along with the page so that the next edit can reuse it.
            // text_read needs no change because its bits count back from text_end.
            starts.push_back(PageStart{static_cast<std::uint32_t>(start), moved(old.reach),
                                       continued_cue, moved(old.text_end), old.text_read});
            // A page the edit did not reach is shared, unless its paragraphs moved.
            const SharedPage& old_page = reuse.pages->shared(index);
            // Pages before the edit have the same paragraph numbers as before. A shared page is
            // constant and may belong to the old list, so new numbers go into a copy.
            if (copy == Copy::Tail && reuse.paragraph_shift != 0) {
                auto page = std::make_shared<Page>(*old_page);
                for (PlacedLine& placed : page->lines)
                    placed.paragraph = static_cast<std::size_t>(
                        static_cast<std::ptrdiff_t>(placed.paragraph) + reuse.paragraph_shift);
                pages.push_back(std::move(page));
            } else {
                pages.push_back(old_page);
            }
            // The old record tells only whether a speech went on. The cue itself comes from the
            // new flow, where its paragraph number is up to date.
            const bool more = !last && reuse.starts[index + 1].continued_cue.has_value();
            continued_cue = more ? flow[end].cue : std::nullopt;
            start = end;
            continue;
        }

        std::size_t reach = start;
        // A page that continues a speech opens with the repeated cue, whose line is taken off the
        // room for text.
        const Length available = text_height - (continues ? cue_height : 0);
        std::size_t end = fill_page_reading(flow, start, available, chapter_starts, reach);
        bool more = false;
        std::size_t text_end = 0;
        std::uint8_t text_read = 0;
        const auto ends_sentence = [&](std::size_t n) {
            text_read = static_cast<std::uint8_t>(text_read | 1u << (text_end - 1 - n));
            return line_ends_sentence(flow, paragraphs, n);
        };
        // A split speech needs a line for "(MORE)", so the page is filled again with less room.
        // That may move the break out of the speech, and then no mark is set.
        if (preset.screenplay && inside_speech(start, end)) {
            end = fill_page_reading(flow, start, available - cue_height, std::nullopt, reach);
            if (inside_speech(start, end)) {
                text_end = end;
                // Prefer ending the page after a whole sentence, keeping two lines on it.
                for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
                    const std::size_t k = end - back;
                    if (k < start + 2) break;
                    if (flow[k].paragraph == flow[end].paragraph && flow[k].break_allowed &&
                        ends_sentence(k - 1)) {
                        if (!ends_sentence(end - 1)) end = k;
                        break;
                    }
                }
            }
            more = inside_speech(start, end);
        }
        // continued_cue still names the speech this page opens with; it is changed for the next
        // page only at the end of the loop.
        starts.push_back(PageStart{static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(reach), continued_cue,
                                   static_cast<std::uint32_t>(text_end), text_read});

        Page page;
        page.number = pages.size() + 1;
        // Even pages of a two-sided preset swap the margins, so the inner one stays at the
        // binding.
        const Length left =
            preset.two_sided && page.number % 2 == 0 ? preset.margin_outer : preset.margin_inner;
        Length y = preset.margin_top;
        if (continues) {
            const Line& cue = mark_line(
                typesetter, 'm', continued_cue_text(document.paragraphs[*continued_cue].text()),
                character_style);
            // Marks and lines are placed by their baseline, hence the ascent added to the top
            // edge.
            page.marks.push_back(MarkLine{cue, 0, left, preset.margin_top + cue.ascent, 0});
            y += cue_height;
        }
        page.lines.reserve(end - start);
        for (std::size_t j = start; j < end; ++j) {
            const FlowLine& f = flow[j];
            // The heights added here must match those fill_page counted: on the first line the
            // sink counts, the gap is dropped and a blank verse line takes nothing. Otherwise
            // lines would run past the bottom margin.
            Length advance = f.leading;
            if (j == start) {
                y += f.sink;
                if (f.blank_verse) advance = 0;
            } else {
                // Centred in the gap between two entries: with a gap of 30000 and a mark 14000
                // high, 8000 is left above and below. An entry at the top of a page gets no mark.
                if (!ornaments.entry.empty() && f.chapter_start) {
                    const Line& mark =
                        mark_line(typesetter, 'e', ornaments.entry, ornaments.entry_style);
                    page.marks.push_back(
                        MarkLine{mark, page.lines.size(), left,
                                 y + mark.ascent + (f.gap_before - mark.leading) / 2, 1});
                }
                y += f.gap_before;
            }
            Length x = left;
            if (poetry) x += shifts[j];
            // A line given no height sits at y itself instead of an ascent below it.
            page.lines.push_back(
                PlacedLine{x, y + std::min(f.ascent, advance), f.paragraph, f.line});
            y += advance;

            const LaidParagraph& laid = *paragraphs[f.paragraph];
            // Set under the last line of the heading, so a wrapped title gets one ornament and not
            // one per line.
            if (!ornaments.chapter.empty() && document.paragraphs[f.paragraph].kind == K::Chapter &&
                f.line + 1 == laid.lines.size()) {
                const Line& mark =
                    mark_line(typesetter, 'c', ornaments.chapter, ornaments.chapter_style);
                // y is not moved for the ornament: it stands in the space the next paragraph
                // brings. At least one body line is assumed when the heading has less space after
                // it.
                const Length room = std::max(laid.style.space_after, body_leading);
                page.marks.push_back(MarkLine{mark, page.lines.size(), left,
                                              y + mark.ascent + (room - mark.leading) / 2, 1});
            }
        }
        // The second fill left a line free for this below the last line of text.
        if (more) {
            const Line& mark = mark_line(typesetter, 'm', "(MORE)", character_style);
            page.marks.push_back(MarkLine{mark, page.lines.size(), left, y + mark.ascent, 0});
        }

        page.extras = page_extras(typesetter, document.metadata, pages.size(), flow[start], left);
        pages.push_back(std::make_shared<const Page>(std::move(page)));
        continued_cue = more ? flow[end].cue : std::nullopt;
        start = end;
    }

    // A short letter sits a third of the way down its free space, never more than 25 mm lower.
    if (preset.letter && pages.size() == 1 && !pages[0]->lines.empty() &&
        !document.metadata.contains("at-top")) {
        // Moved on a copy: the page may be the last list's, shared.
        auto moved = std::make_shared<Page>(*pages[0]);
        const PlacedLine& last = moved->lines.back();
        const Line& line = paragraphs[last.paragraph]->lines[last.line];
        // A third of what is left between the bottom of the last line and the bottom margin:
        // 150000 free moves the text by 50000, while 300000 would give 100000 and is held to the
        // limit. A full page gives zero.
        Length shift =
            (preset.height - preset.margin_bottom - (last.y - line.ascent + line.leading)) / 3;
        shift = std::clamp<Length>(shift, 0, 70866);
        // Only the text lines move; the page's marks and extras stay where they are.
        for (PlacedLine& placed : moved->lines) placed.y += shift;
        pages[0] = std::move(moved);
    }
    return PageList(std::move(pages));
}

}  // namespace qw
