/*
 * Turns a styled paragraph into positioned lines of glyph runs and maps between x positions and
 * text offsets on the finished lines. A page paragraph may first be split or given margin numbers,
 * then goes to a drop cap, a small-capitals lead-in or a plain layout. A plain layout, and each
 * trial of a lead-in, is one step: build break items from the runs, choose the breaks, set the
 * lines. A run's x is relative to its line, and offsets are byte positions in the paragraph's
 * text. Runs whose start equals their end, such as hyphens and scene numbers, are drawn but take
 * no part in offset lookups.
 */
#include "qw/layout.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bidi.hpp"
#include "qw/breaker.hpp"
#include "qw/drop_cap.hpp"
#include "qw/fault.hpp"
#include "qw/font.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type.
__extension__ typedef __int128 Wide;

// Share of a line's adjustment hung into the margin past its last character, in percent of that
// character's advance: light marks hang further so the edge looks straight.
int right_protrusion_percent(char32_t c) {
    switch (c) {
        case U'"':
        case U'\'':
        case U',':
        case U'.':
        case U'\u2019':
        case U'\u201D':
            return 50;
        case U':':
        case U';':
            return 30;
        case U'-':
        case U'\u2013':
            return 70;
        default:
            return 0;
    }
}

// Only the curly opening quotes count; a straight quote hangs at the right edge but not at the
// left. Empty text has no first character to decode, hence the early return.
bool begins_with_opening_quote(std::string_view text) {
    if (text.empty()) return false;
    const char32_t c = decode_utf8_at(text, 0).code_point;
    return c == U'\u2018' || c == U'\u201C';
}

// Half the first glyph's advance, or 0 when the fragment does not open with a quote.
Length left_protrusion(const Fragment& f) {
    if (f.glyphs.empty() || !begins_with_opening_quote(f.text)) return 0;
    return 50 * f.glyphs.front().advance / 100;
}

// Looks at the last character of the text but measures the last glyph: a closing hyphen 4000 wide
// hangs 70 * 4000 / 100 = 2800.
Length right_protrusion(const Fragment& f) {
    if (f.glyphs.empty() || f.text.empty()) return 0;
    const std::size_t last = prev_char_boundary(f.text, f.text.size());
    const int percent = right_protrusion_percent(decode_utf8_at(f.text, last).code_point);
    return percent * f.glyphs.back().advance / 100;
}

// The next line starts at the first box or forced penalty after a break.
std::size_t next_line_start(std::span<const BreakItem> items, std::size_t after) {
    // Callers pass the index after the break. Glue and ordinary penalties there are dropped, so a
    // line does not open with the space it was broken at. With nothing left to set, the result is
    // items.size().
    std::size_t i = after;
    while (i < items.size()) {
        const BreakItem& item = items[i];
        if (item.box()) break;
        if (const auto* p = item.penalty(); p && p->penalty <= forced_break_penalty) break;
        ++i;
    }
    return i;
}

// Copies the fragment's text and glyphs into the shared shapes, or moves them when the list is
// being consumed (each fragment is set once).
template <typename FragmentRef>
GlyphRun make_run(FragmentRef&& f, Length x) {
    GlyphRun run;
    std::vector<std::size_t> offsets = std::forward<FragmentRef>(f).source_offsets;
    // Kept from the run's start, so moving the run leaves its shape alone (wrapping arithmetic
    // gives back every offset exactly).
    for (std::size_t& o : offsets) o -= f.start;
    // Each forward gives up only the member it names, so the plain fields of f read below are
    // still intact when the fragment is being consumed.
    run.set_shape(std::forward<FragmentRef>(f).text, std::forward<FragmentRef>(f).glyphs,
                  std::move(offsets));
    run.x = x;
    run.size = f.size;
    run.width = f.width;
    run.start = f.start;
    run.end = f.end;
    run.bold = f.bold;
    run.italic = f.italic;
    run.family = f.family;
    run.underline = f.underline;
    run.tracked = f.tracked;
    return run;
}

// Each line takes three passes over its items: add up the natural width, work out the adjustment,
// then place the runs. Needs at least one width, a style, and breaks that are indexes into the
// items. With Consume the fragments are emptied as they are placed, so whatever needs a fragment's
// text must read it before make_run.
template <bool Consume, typename List>
std::vector<Line> set_lines_impl(List&& list, std::span<const std::size_t> breaks,
                                 std::span<const Length> widths) {
    if (widths.empty() || list.style == nullptr)
        internal_fault("set_lines needs widths and a style");
    const std::span<const BreakItem> items = list.items;
    const ParagraphStyle& style = *list.style;
    const bool justify = style.alignment == Alignment::Justify;
    const Length leading = line_spacing(style);
    const Length ascent = ascender(FontKey{style.family, style.bold, style.italic}, style.size);
    // decltype(auto) hands back a reference; plain auto would copy the whole fragment on each
    // call.
    auto fragment = [&](std::size_t index) -> decltype(auto) {
        if constexpr (Consume) {
            return std::move(list.fragments[index]);
        } else {
            return static_cast<const Fragment&>(list.fragments[index]);
        }
    };

    // Right-to-left words are put in reading order line by line; other paragraphs never look.
    std::optional<std::uint8_t> bidi_level;
    // One right-to-left fragment is enough to work out a level for the whole paragraph. An empty
    // bidi_level means no line is reordered.
    if (std::any_of(list.fragments.begin(), list.fragments.end(),
                    [](const Fragment& f) { return has_right_to_left(f.text); })) {
        std::vector<std::string_view> texts;
        texts.reserve(list.fragments.size());
        for (const Fragment& f : list.fragments) texts.emplace_back(f.text);
        bidi_level = paragraph_level(texts);
    }
    std::vector<std::size_t> run_text_starts;  // filled only for those

    std::vector<Line> lines;
    lines.reserve(breaks.size());
    std::size_t s = 0;
    for (std::size_t k = 0; k < breaks.size(); ++k) {
        const std::size_t b = breaks[k];
        if (b >= items.size()) internal_fault("break position past the items");
        // The line that ends at the final item may be shrunk but is not stretched.
        const bool last = b + 1 == items.size();
        // Lines beyond the list of widths reuse its last entry, so {w, w - indent} describes a
        // first line and all its turnovers.
        Length target = widths[std::min(k, widths.size() - 1)];
        const BreakItem::Penalty* at = items[b].penalty();
        // The fragment holding the hyphen, present only when the line breaks at a penalty that
        // carries one.
        const std::optional<std::size_t> hyphen = at ? at->hyphen : std::nullopt;

        Length natural = 0;
        std::optional<std::size_t> first_box_fragment;
        bool seen_box = false;
        std::optional<std::size_t> last_fragment;
        for (std::size_t i = s; i < b; ++i) {
            if (const auto* box = items[i].box()) {
                natural += box->width;
                // Taken from the very first box even if that has no fragment: a line opening with
                // blank space then hangs nothing into the left margin.
                if (!seen_box) first_box_fragment = box->fragment;
                seen_box = true;
                if (box->fragment) last_fragment = box->fragment;
            } else if (const auto* glue = items[i].glue()) {
                natural += glue->width;
            }
        }
        if (hyphen) {
            // The hyphen belongs to no box in the range, so its width is added here, and it
            // becomes the character that hangs at the right edge.
            natural += list.fragments[*hyphen].width;
            last_fragment = hyphen;
        }

        Length left = 0;
        Length right = 0;
        if (justify) {
            if (first_box_fragment) left = left_protrusion(list.fragments[*first_box_fragment]);
            if (!last && last_fragment) right = right_protrusion(list.fragments[*last_fragment]);
            // The line is set wider by what hangs out on both sides. With a width of 300000, left
            // 2000 and right 1400, the target is 303400; line.x moves back by 2000, so the line
            // ends at 301400.
            target += left + right;
        }

        Length adjust = 0;
        // Only justified text is adjusted; otherwise glue keeps its natural width. Positive means
        // stretch and negative means shrink.
        if (justify) adjust = last ? std::min<Length>(0, target - natural) : target - natural;
        Length flex_sum = 0;
        for (std::size_t i = s; i < b; ++i) {
            if (const auto* glue = items[i].glue()) {
                flex_sum += adjust >= 0 ? (last ? 0 : glue->stretch) : glue->shrink;
            }
        }
        // Without flexible glue there is nothing to share the adjustment, and the division by
        // flex_sum below would be by zero.
        if (flex_sum == 0) adjust = 0;
        if (adjust < 0 && -adjust > flex_sum) adjust = -flex_sum;

        // Centred and right-aligned lines move as a whole; the offset goes negative when the line
        // is wider than its target.
        Length offset = 0;
        if (style.alignment == Alignment::Centre) offset = (target - (natural + adjust)) / 2;
        if (style.alignment == Alignment::Right) offset = target - (natural + adjust);

        Line line;
        std::size_t run_count = hyphen ? 1 : 0;
        for (std::size_t i = s; i < b; ++i)
            if (const auto* box = items[i].box(); box && box->fragment) ++run_count;
        line.runs.reserve(run_count);
        line.leading = leading;
        line.ascent = ascent;
        Length x = 0;
        Length flex_so_far = 0;
        Length given = 0;
        for (std::size_t i = s; i < b; ++i) {
            const BreakItem& item = items[i];
            if (const auto* box = item.box()) {
                if (box->fragment) {
                    // Records where each run's text begins in line.text, one entry per run and in
                    // the same order, so it must come before the text is appended.
                    if (bidi_level) run_text_starts.push_back(line.text.size());
                    // Must stay ahead of make_run, which may move the text out of the fragment.
                    line.text += list.fragments[*box->fragment].text;
                    line.runs.push_back(make_run(fragment(*box->fragment), x));
                }
                x += box->width;
            } else if (const auto* glue = item.glue()) {
                Length share = 0;
                if (adjust != 0) {
                    // Shares are differences of a running total, so rounding never piles up: 100
                    // over three equal glues gives totals of 33, 66 and 100, hence shares of 33,
                    // 33 and 34.
                    flex_so_far += adjust >= 0 ? (last ? 0 : glue->stretch) : glue->shrink;
                    // 128-bit products so the shares add up exactly to the adjustment.
                    const Wide due = static_cast<Wide>(flex_so_far) * adjust / flex_sum;
                    share = static_cast<Length>(due) - given;
                    given += share;
                }
                x += glue->width + share;
                // Glue of unlimited stretch takes up width but leaves no space in the line's text.
                if (glue->stretch != unlimited_stretch) line.text += ' ';
            }
        }
        if (hyphen) {
            if (bidi_level) run_text_starts.push_back(line.text.size());
            line.text += '-';
            line.runs.push_back(make_run(fragment(*hyphen), x));
            line.hyphenated = true;
        }
        // Starts from the left indent, moved out by the hanging part so that the opening quote
        // stands in the margin.
        line.x = style.left_indent - left + offset;
        if (!line.runs.empty()) {
            // A hyphen's offsets are those of the break, the end of the fragment before it.
            line.start = line.runs.front().start;
            line.end = line.runs.back().end;
        }
        // Reordering comes after start and end are taken, because front and back are the first and
        // last runs of the text only until then.
        if (bidi_level) {
            // Level 1 is a right-to-left paragraph, where even a line of purely left-to-right
            // words needs ordering; otherwise only lines with right-to-left text do.
            if (*bidi_level == 1 || has_right_to_left(line.text))
                order_runs_for_reading(line, run_text_starts, *bidi_level);
            run_text_starts.clear();
        }
        lines.push_back(std::move(line));
        s = next_line_start(items, b + 1);
    }
    return lines;
}

// In bytes; 0 when the text opens with white space, and the whole length when it has none.
std::size_t first_word_length(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (is_white_space(c.code_point)) return i;
        i += c.bytes;
    }
    return text.size();
}

// Counts each step from white space into a word, so leading, trailing and repeated spaces add
// nothing.
std::size_t words_in(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        const bool space = is_white_space(c.code_point);
        if (!space && !in_word) ++words;
        in_word = !space;
        i += c.bytes;
    }
    return words;
}

// Lines other than the last holding fewer than two words.
std::size_t short_lines(const std::vector<Line>& lines) {
    std::size_t n = 0;
    // Written as k + 1 < size so that an empty list does not wrap round below zero.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (words_in(lines[k].text) < 2) ++n;
    }
    return n;
}

// Steps back by whole characters, since white space may be longer than one byte in UTF-8.
std::size_t trim_end(std::string_view text, std::size_t end) {
    while (end > 0) {
        const std::size_t before = prev_char_boundary(text, end);
        if (!is_white_space(decode_utf8_at(text, before).code_point)) break;
        end = before;
    }
    return end;
}

// The end of the word before the last word of text[0, end), trailing white space dropped.
std::size_t drop_last_word(std::string_view text, std::size_t end) {
    // For "The old man " with end 12, trimming gives 11, the scan stops at 8 after the space, and
    // the last trim gives 7, "The old". A single word gives 0.
    end = trim_end(text, std::min(end, text.size()));
    while (end > 0) {
        const std::size_t before = prev_char_boundary(text, end);
        if (is_white_space(decode_utf8_at(text, before).code_point)) break;
        end = before;
    }
    return trim_end(text, end);
}

}  // namespace

// The glyph clusters need no change, as they are counted from the run's start.
void GlyphRun::shift_offsets(std::size_t delta) {
    start += delta;
    end += delta;
}

// Moves the line and its runs together; changing one without the other would make the offset
// lookups disagree with the line's bounds.
void Line::shift_offsets(std::size_t delta) {
    start += delta;
    end += delta;
    for (GlyphRun& run : runs) run.shift_offsets(delta);
}

// Finds the offset whose edge lies nearest to pos, given in the coordinates of the line's own x.
// The candidates are the left edge of each cluster and the right end of each run; on a tie the one
// met first wins. With no run to measure, the line's start is returned.
std::size_t Line::offset_at_x(Length pos) const {
    const Length d = pos - x;
    std::optional<std::size_t> best;
    Length best_distance = 0;
    auto consider = [&](Length at, std::size_t offset) {
        const Length distance = d > at ? d - at : at - d;
        if (!best || distance < best_distance) {
            best = offset;
            best_distance = distance;
        }
    };
    for (const GlyphRun& run : runs) {
        if (run.start >= run.end) continue;
        Length at = run.x;
        const std::span<const Glyph> glyphs = run.glyphs();
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
            const Glyph& glyph = glyphs[g];
            // Several glyphs may share a cluster; only the first of them marks a place between
            // characters.
            if (g == 0 || glyph.cluster != glyphs[g - 1].cluster) {
                consider(at, run.paragraph_offset(glyph.cluster));
            }
            at += glyph.advance;
        }
        consider(run.x + run.width, run.end);
    }
    return best.value_or(start);
}

// Has three cases: an offset within a run is measured by its glyphs, one between runs is
// interpolated across the gap, and one past the last run is estimated.
Length Line::x_at_offset(std::size_t offset) const {
    // Runs stand in reading order, which differs from the text's where right-to-left words
    // were turned round: neighbours in the text are looked for by offset.
    const GlyphRun* previous = nullptr;  // the run ending last at or before the offset
    const GlyphRun* next = nullptr;      // the run starting first after it
    const GlyphRun* last = nullptr;      // the run ending last
    for (const GlyphRun& run : runs) {
        if (run.start >= run.end) continue;
        if (offset >= run.start && offset < run.end) {
            Length at = 0;
            for (const Glyph& glyph : run.glyphs()) {
                // Selecting glyphs by offset rather than position works whatever order they stand
                // in. An offset in the middle of a cluster counts the whole cluster.
                if (run.paragraph_offset(glyph.cluster) < offset) at += glyph.advance;
            }
            return x + run.x + at;
        }
        if (offset < run.start) {
            if (next == nullptr || run.start < next->start) next = &run;
        } else if (previous == nullptr || run.end > previous->end) {
            previous = &run;
        }
        if (last == nullptr || run.end > last->end) last = &run;
    }
    if (next != nullptr) {
        // The offset lies before all the text on the line, so the next run's left edge is used.
        if (previous == nullptr) return x + next->x;
        // Across the space between them, from the edge of one to the facing edge of the other.
        const bool leftwards = next->x < previous->x;
        const Length edge = leftwards ? previous->x : previous->x + previous->width;
        const Length to = leftwards ? next->x + next->width : next->x;
        const Length gap = static_cast<Length>(next->start) - static_cast<Length>(previous->end);
        const Length into = static_cast<Length>(offset) - static_cast<Length>(previous->end);
        // Interpolates by bytes: with the previous run ending at offset 10 and x 50000, and the
        // next starting at 12 and 56000, offset 11 gives 53000.
        return x + edge + (to - edge) * into / (gap == 0 ? 1 : gap);
    }
    if (last == nullptr) return x;
    // Past the last run there are no glyphs to measure, so each byte counts as a quarter of the
    // type size: two bytes at size 10000 add 5000.
    const Length past = static_cast<Length>(offset) - static_cast<Length>(last->end);
    return x + last->x + last->width + past * last->size / 4;
}

// Copies from the list, which stays usable for setting other breaks or widths.
std::vector<Line> set_lines(const BreakList& list, std::span<const std::size_t> breaks,
                            std::span<const Length> widths) {
    return set_lines_impl<false>(list, breaks, widths);
}

// Later lines are narrower by the turnover indent and are shifted right by the same amount, so
// both kinds share a right edge. The step keeps a pointer to the style, which must outlive it.
LayoutStep turnover_step(std::span<const Run> runs, const ParagraphStyle& style,
                         FontFeatures features, Length w) {
    return LayoutStep{
        runs, &style, features, {w, w - style.turnover_indent}, style.turnover_indent};
}

// For lines with individual widths; the last one serves the lines that follow, and none is
// shifted.
LayoutStep widths_step(std::span<const Run> runs, const ParagraphStyle& style,
                       FontFeatures features, std::vector<Length> widths) {
    return LayoutStep{runs, &style, features, std::move(widths), 0};
}

// The list is built afresh and used once, so its fragments can be moved into the lines. lead_in is
// a byte count from the start of the text, with 0 for no lead-in.
std::vector<Line> run_layout_step(const LayoutStep& step, std::size_t lead_in, bool force_break) {
    BreakList list = build_break_items(step.runs, *step.style, step.features, lead_in, force_break);
    const std::vector<std::size_t> breaks = break_lines(list.items, *step.style, step.widths);
    std::vector<Line> lines = set_lines_impl<true>(list, breaks, step.widths);
    for (std::size_t k = 1; k < lines.size(); ++k) lines[k].x += step.turnover_shift;
    return lines;
}

// Ends the lead-in after four words, or earlier at a punctuation mark once one word is finished;
// the mark is left out. "It was a dark night" gives 13, "It was a dark", and "Well, yes, he" gives
// 9, "Well, yes". Shorter text is taken whole.
std::size_t lead_in_length(std::string_view text) {
    std::size_t finished = 0;
    bool after_word = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        switch (c.code_point) {
            case U'!':
            case U',':
            case U'.':
            case U':':
            case U';':
            case U'?':
            case U'\u2014':
                // A mark directly after the first word is passed over, because a word is finished
                // only at the white space behind it.
                if (finished >= 1) return i;
                break;
            default:
                break;
        }
        if (is_white_space(c.code_point)) {
            // Only white space that follows a word counts, so a run of spaces does not use up
            // words.
            if (after_word) {
                if (finished == 3) return i;
                ++finished;
            }
            after_word = false;
        } else {
            after_word = true;
        }
        i += c.bytes;
    }
    return text.size();
}

std::vector<Line> layout_lead_in(const LayoutStep& step, std::string_view text, bool words) {
    if (words) return run_layout_step(step, lead_in_length(text), false);

    // The first line in small capitals: small capitals are wider, so the line that holds them
    // is found by laying out again until it settles.
    constexpr int max_settling_layouts = 5;
    // At least 1, because 0 would ask for no lead-in when the text opens with white space.
    std::size_t lead = std::max<std::size_t>(first_word_length(text), 1);
    std::vector<Line> lines = run_layout_step(step, lead, false);
    // Settled means the first line ends exactly where the small capitals do. Counting the layout
    // above, at most five are made.
    for (int layouts = 1; layouts < max_settling_layouts && !lines.empty() && lines[0].end != lead;
         ++layouts) {
        lead = lines[0].end;
        lines = run_layout_step(step, lead, false);
    }
    // The two lengths can keep swapping, so the shorter is kept and the step is asked to force the
    // break there.
    if (!lines.empty() && lines[0].end != lead) {
        lead = std::min(lead, lines[0].end);
        lines = run_layout_step(step, lead, true);
    }

    // A line of one word under the opening looks like a stray: give the opening a word less.
    constexpr int max_shortenings = 2;
    // Short lines are counted without the last, which may properly hold one word.
    for (int round = 0; round < max_shortenings && short_lines(lines) > 0; ++round) {
        const std::size_t shorter = drop_last_word(text, lead);
        if (shorter == 0) break;
        lead = shorter;
        std::vector<Line> candidate = run_layout_step(step, lead, true);
        // A tie takes the newer layout. Even when the candidate is turned down, lead stays
        // shortened, so the next round tries one word less again.
        if (short_lines(candidate) <= short_lines(lines)) lines = std::move(candidate);
    }
    return lines;
}

std::vector<Line> layout_paragraph(const Paragraph& paragraph, const ParagraphStyle& style,
                                   FontFeatures features, Length measure) {
    // The indents come off here for ordinary lines, while the drop cap layout is given the full
    // measure.
    const Length w = measure - style.left_indent - style.right_indent;
    if (style.drop_cap_lines > 0 && !style.replacement) {
        // An empty result means no drop cap was set, and the paragraph falls through to ordinary
        // layout.
        if (auto lines = layout_drop_cap(paragraph, style, features, measure)) {
            return std::move(*lines);
        }
    }
    const LayoutStep step = turnover_step(paragraph.runs, style, features, w);
    if (!style.small_caps_lead_in) return run_layout_step(step, 0, false);
    return layout_lead_in(step, paragraph.text(), style.lead_in_words);
}

// A chapter heading in all small capitals is split at its first ": " into a number and an italic
// title, each laid out as its own paragraph. Other paragraphs are laid out whole and may gain
// scene numbers in the margins.
std::vector<Line> layout_page_paragraph(const Paragraph& paragraph, const ParagraphStyle& style,
                                        FontFeatures features, Length measure) {
    if (paragraph.kind == ParagraphKind::Chapter && style.all_small_caps) {
        const std::string text = paragraph.text();
        const std::size_t p = text.find(": ");
        // A heading that starts with ": " has no number to set apart and is laid out whole.
        if (p != std::string::npos && p > 0) {
            const Paragraph number = Paragraph::make(ParagraphKind::Chapter, text.substr(0, p));
            const Paragraph title = Paragraph::make(ParagraphKind::Chapter, text.substr(p + 2));
            ParagraphStyle title_style = style;
            title_style.bold = false;
            title_style.italic = true;
            title_style.all_small_caps = false;
            title_style.small_caps_tracking = 0;
            std::vector<Line> lines = layout_paragraph(number, style, features, measure);
            std::vector<Line> rest = layout_paragraph(title, title_style, features, measure);
            for (Line& line : rest) {
                // The title was laid out from offset 0, so its lines are moved to their place in
                // the full heading: in "ONE: The Road" p is 3 and the title's offsets grow by 5.
                line.shift_offsets(p + 2);
                lines.push_back(std::move(line));
            }
            return lines;
        }
    }

    std::vector<Line> lines = layout_paragraph(paragraph, style, features, measure);
    if (style.scene_number != 0 && !lines.empty()) {
        // The number stands in both margins, 18 pt clear of the measure.
        constexpr Length margin_gap = 18000;
        Line& first = lines.front();
        GlyphRun number;
        const std::string digits = std::to_string(style.scene_number);
        // The digits are shaped upright even when the style is italic.
        number.set_shape(digits, shape_cached(digits, FontKey{style.family, style.bold, false},
                                              style.size, features));
        for (const Glyph& g : number.glyphs()) number.width += g.advance;
        number.size = style.size;
        // Equal start and end make the number invisible to offset_at_x and x_at_offset, as it is
        // not part of the paragraph's text.
        number.start = number.end = first.start;
        number.bold = style.bold;
        number.family = style.family;
        // Copied once shape and width are complete, so only x differs between the two numbers.
        GlyphRun after = number;
        // Taking off first.x cancels the line's own position: with first.x 12000 and width 5000, x
        // is -35000, and the number runs from -23000 to -18000 whatever the indent.
        number.x = -margin_gap - (first.x + number.width);
        // With a measure of 300000 and first.x 12000 this gives 306000, which is 318000 on the
        // page, 18000 past the measure.
        after.x = measure - first.x + margin_gap;
        first.runs.insert(first.runs.begin(), std::move(number));
        first.runs.push_back(std::move(after));
    }
    return lines;
}

}  // namespace qw
