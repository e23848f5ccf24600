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
        case K::Body: case K::Epigraph: case K::VerseCentred: case K::VerseRight:
        case K::VerseIndented: case K::ProsePoem:
            return true;
        default:
            return false;
    }
}

bool takes_verse_mark(K kind) { return is_verse_paragraph_kind(kind) || kind == K::LetterDate; }

bool is_heading(K kind) { return kind == K::Part || kind == K::Chapter; }

Length right_end(const GlyphRun& run) { return run.x + run.width; }

// The mark caches keep every line the pager sets; a writer retyping a cue at a page break would
// otherwise grow them without end.
constexpr std::size_t mark_cache_limit = 4096;

const Line& mark_line(Typesetter& typesetter, char tag, std::string_view text,
                      const ParagraphStyle& style) {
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

Ornaments ornaments_of(const Document& document, const Preset& preset) {
    Ornaments result;
    const ParagraphStyle body = preset.style(K::Body);
    const Length body_leading = line_spacing(body);
    if (preset.two_sided && !preset.letter) {
        result.chapter = std::string(ornament_setting(document, "chapter_ornament", "none").glyphs);
        ParagraphStyle& style = result.chapter_style;
        style = body;
        style.line_spacing = LineSpacing::Exact(body_leading);
        style.size = body.size * 13 / 10;
        style.first_indent = 0;
        style.alignment = Alignment::Centre;
        style.italic = false;
        style.all_small_caps = false;
        style.small_caps_tracking = 0;
    }
    if (preset.id == "journal") {
        result.entry = std::string(ornament_setting(document, "chapter_ornament", "fleuron").glyphs);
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
    auto close_poem = [&](std::size_t poem_end) {
        Length width = 0;
        for (std::size_t j = poem_start; j < poem_end; ++j)
            if (flow[j].verse_align != VerseAlign::None) width = std::max(width, flow[j].verse_extent);
        Length offset = (measure - width) / 2;
        if (offset < 1) offset = 0;
        for (std::size_t j = poem_start; j < poem_end; ++j) {
            if (flow[j].verse_align == VerseAlign::Left) shifts[j] = offset;
            if (flow[j].verse_align == VerseAlign::Right) shifts[j] = -offset;
        }
        poem_start = poem_end;
    };
    for (std::size_t j = 0; j < flow.size(); ++j)
        if (j > 0 && flow[j].line == 0 && is_heading(document.paragraphs[flow[j].paragraph].kind))
            close_poem(j);
    close_poem(flow.size());
    return shifts;
}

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

std::vector<FlowLine> build_flow_lines(const Document& document, const Preset& preset,
                                       std::span<const SharedParagraph> paragraphs) {
    const std::vector<Paragraph>& source = document.paragraphs;
    const std::size_t count = std::min(source.size(), paragraphs.size());
    const bool poetry = preset.id == "poetry";

    // Poetry: whether the next paragraph with runs is a heading (or there is none), one backward
    // pass instead of a walk forward from every blank line.
    std::vector<std::uint8_t> heading_follows;
    if (poetry) {
        heading_follows.assign(count, 0);
        bool next_is_heading_or_end = true;
        for (std::size_t p = count; p-- > 0;) {
            heading_follows[p] = next_is_heading_or_end;
            if (!source[p].runs.empty()) next_is_heading_or_end = is_heading(source[p].kind);
        }
    }

    std::vector<FlowLine> flow;
    std::size_t total_lines = 0;
    for (std::size_t p = 0; p < count; ++p) total_lines += paragraphs[p]->lines.size();
    flow.reserve(total_lines);

    std::optional<std::size_t> cue_state;
    for (std::size_t p = 0; p < count; ++p) {
        const K kind = source[p].kind;
        if (kind == K::Character)
            cue_state = p;
        else if (kind != K::Parenthetical && kind != K::Dialogue)
            cue_state.reset();

        const LaidParagraph& laid = *paragraphs[p];
        const ParagraphStyle& style = laid.style;
        const ParagraphStyle* previous = p > 0 ? &paragraphs[p - 1]->style : nullptr;
        const std::size_t n = laid.lines.size();
        const bool blank = poetry && is_verse_paragraph_kind(kind) && source[p].runs.empty();
        const bool no_room = blank && heading_follows[p];
        const bool marks = poetry && takes_verse_mark(kind);

        for (std::size_t i = 0; i < n; ++i) {
            const Line& line = laid.lines[i];
            FlowLine f;
            if (preset.screenplay && kind == K::Dialogue) f.cue = cue_state;
            if (marks) {
                switch (style.alignment) {
                    case Alignment::Left:
                    case Alignment::Justify:
                        f.verse_align = VerseAlign::Left;
                        f.verse_extent = line.runs.empty() ? 0 : line.x + right_end(line.runs.back());
                        break;
                    case Alignment::Right:
                        f.verse_align = VerseAlign::Right;
                        f.verse_extent =
                            line.runs.empty() ? 0 : right_end(line.runs.back()) - line.runs.front().x;
                        break;
                    case Alignment::Centre:
                        break;
                }
            }
            f.paragraph = p;
            f.line = i;
            f.leading = no_room ? 0 : line.leading;
            f.ascent = no_room ? 0 : line.ascent;
            f.blank_verse = blank;
            if (i == 0) {
                f.break_allowed = !(previous && previous->keep_with_next) &&
                                  !(poetry && kind == K::LetterDate) &&
                                  !(preset.screenplay && kind == K::Transition);
                f.forced_break = style.page_break_before && !flow.empty();
                f.chapter_start = kind == K::Chapter;
                f.gap_before = (previous ? previous->space_after : 0) + style.space_before;
                f.sink = style.sink;
            } else {
                f.break_allowed = !style.keep_with_next && i >= preset.orphans &&
                                  n - i >= preset.widows;
            }
            flow.push_back(f);
        }
    }

    // A block quotation that fits on a page is never split.
    const Length text_height = preset.height - preset.margin_top - preset.margin_bottom;
    for (std::size_t j = 0; j < flow.size();) {
        if (source[flow[j].paragraph].kind != K::BlockQuote) {
            ++j;
            continue;
        }
        std::size_t run_end = j + 1;
        Length total = flow[j].leading;
        while (run_end < flow.size() && source[flow[run_end].paragraph].kind == K::BlockQuote) {
            total += flow[run_end].gap_before + flow[run_end].leading;
            ++run_end;
        }
        if (total <= text_height)
            for (std::size_t k = j + 1; k < run_end; ++k) flow[k].break_allowed = false;
        j = run_end;
    }

    // No stanza leaves a single line at the foot or the head of a page.
    if (poetry) {
        for (std::size_t j = 0; j < flow.size();) {
            auto in_stanza = [&](std::size_t k) {
                return !flow[k].blank_verse && is_verse_paragraph_kind(source[flow[k].paragraph].kind);
            };
            if (!in_stanza(j)) {
                ++j;
                continue;
            }
            std::size_t stanza_end = j + 1;
            while (stanza_end < flow.size() && in_stanza(stanza_end)) ++stanza_end;
            if (stanza_end - j >= 2) {
                flow[j + 1].break_allowed = false;
                flow[stanza_end - 1].break_allowed = false;
            }
            j = stanza_end;
        }
    }
    return flow;
}

std::size_t fill_page(std::span<const FlowLine> flow, std::size_t start, Length available,
                      std::optional<std::span<const std::uint8_t>> chapter_starts) {
    const std::size_t count = flow.size();
    // Space above the first line of a page is dropped.
    Length used = flow[start].sink + (flow[start].blank_verse ? 0 : flow[start].leading);
    std::optional<std::size_t> last_allowed;
    std::optional<std::size_t> stanza_break;
    Length height_before_stanza_break = 0;
    for (std::size_t j = start + 1; j < count; ++j) {
        const FlowLine& line = flow[j];
        if (line.forced_break) return j;
        if (chapter_starts && (*chapter_starts)[j]) {
            Length block = 0;
            for (std::size_t k = j; k < count && (k == j || !(*chapter_starts)[k]); ++k)
                block += flow[k].gap_before + flow[k].leading;
            if (used + block > available) return j;
        }
        if (line.break_allowed) {
            last_allowed = j;
            if (line.blank_verse) {
                stanza_break = j;
                height_before_stanza_break = used;
            }
        }
        used += line.gap_before + line.leading;
        if (used <= available) continue;
        if (stanza_break && 2 * height_before_stanza_break >= available) return *stanza_break;
        return last_allowed ? *last_allowed : j;
    }
    return count;
}

bool line_ends_sentence(std::span<const FlowLine> flow, std::span<const SharedParagraph> paragraphs,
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

std::string continued_cue_text(std::string_view cue) {
    std::string kept;
    kept.reserve(cue.size());
    for (std::size_t at = 0; at < cue.size();) {
        if (cue[at] != '(') {
            kept += cue[at++];
            continue;
        }
        const std::size_t close = cue.find(')', at);
        const std::size_t stop = close == std::string_view::npos ? cue.size() : close + 1;
        const std::string_view aside = cue.substr(at, stop - at);
        // The cue is set in capitals, so a mark typed in lower case is the same mark.
        if (!starts_with_ascii_ci(aside, "(CONT")) kept += aside;
        at = stop;
    }
    std::string result;
    for (std::string_view word : white_space_words(kept)) {
        if (!result.empty()) result += ' ';
        result += word;
    }
    result += " (CONT\u2019D)";
    return result;
}

std::vector<Page> paginate_flow(Typesetter& typesetter, const Document& document,
                                std::span<const SharedParagraph> paragraphs,
                                std::span<const FlowLine> flow) {
    const Preset& preset = *typesetter.preset;
    const std::size_t count = flow.size();
    std::vector<Page> pages;
    if (count == 0) return pages;

    const bool poetry = preset.id == "poetry";
    const bool journal = preset.id == "journal";
    const Length text_height = preset.height - preset.margin_top - preset.margin_bottom;

    std::vector<std::uint8_t> chapter_flags;
    std::optional<std::span<const std::uint8_t>> chapter_starts;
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

    auto inside_speech = [&](std::size_t start, std::size_t end) {
        return start < end && end < count && flow[end].cue &&
               flow[end - 1].paragraph == flow[end].paragraph;
    };

    bool continues = false;
    std::optional<std::size_t> continued_cue;
    for (std::size_t start = 0; start < count;) {
        const Length available = text_height - (continues ? cue_height : 0);
        std::size_t end = fill_page(flow, start, available, chapter_starts);
        bool more = false;
        if (preset.screenplay && inside_speech(start, end)) {
            end = fill_page(flow, start, available - cue_height, std::nullopt);
            if (inside_speech(start, end)) {
                // Prefer ending the page after a whole sentence, keeping two lines on it.
                for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
                    const std::size_t k = end - back;
                    if (k < start + 2) break;
                    if (flow[k].paragraph == flow[end].paragraph && flow[k].break_allowed &&
                        line_ends_sentence(flow, paragraphs, k - 1)) {
                        if (!line_ends_sentence(flow, paragraphs, end - 1)) end = k;
                        break;
                    }
                }
            }
            more = inside_speech(start, end);
        }

        Page page;
        page.number = pages.size() + 1;
        const Length left =
            preset.two_sided && page.number % 2 == 0 ? preset.margin_outer : preset.margin_inner;
        Length y = preset.margin_top;
        if (continues && continued_cue) {
            const Line& cue = mark_line(
                typesetter, 'm',
                continued_cue_text(document.paragraphs[*continued_cue].text()), character_style);
            page.marks.push_back(MarkLine{cue, 0, left, preset.margin_top + cue.ascent, 0});
            y += cue_height;
        }

        page.lines.reserve(end - start);
        for (std::size_t j = start; j < end; ++j) {
            const FlowLine& f = flow[j];
            Length advance = f.leading;
            if (j == start) {
                y += f.sink;
                if (f.blank_verse) advance = 0;
            } else {
                if (!ornaments.entry.empty() && f.chapter_start) {
                    const Line& mark = mark_line(typesetter, 'e', ornaments.entry, ornaments.entry_style);
                    page.marks.push_back(MarkLine{mark, page.lines.size(), left,
                                                  y + mark.ascent + (f.gap_before - mark.leading) / 2,
                                                  1});
                }
                y += f.gap_before;
            }
            Length x = left;
            if (poetry) x += shifts[j];
            page.lines.push_back(PlacedLine{x, y + std::min(f.ascent, advance), f.paragraph, f.line});
            y += advance;

            const LaidParagraph& laid = *paragraphs[f.paragraph];
            if (!ornaments.chapter.empty() && document.paragraphs[f.paragraph].kind == K::Chapter &&
                f.line + 1 == laid.lines.size()) {
                const Line& mark =
                    mark_line(typesetter, 'c', ornaments.chapter, ornaments.chapter_style);
                const Length room = std::max(laid.style.space_after, body_leading);
                page.marks.push_back(MarkLine{mark, page.lines.size(), left,
                                              y + mark.ascent + (room - mark.leading) / 2, 1});
            }
        }
        if (more) {
            const Line& mark = mark_line(typesetter, 'm', "(MORE)", character_style);
            page.marks.push_back(MarkLine{mark, page.lines.size(), left, y + mark.ascent, 0});
        }

        page.extras = page_extras(typesetter, document.metadata, pages.size(), flow[start], left);
        pages.push_back(std::move(page));
        continues = more;
        continued_cue = more ? flow[end].cue : std::nullopt;
        start = end;
    }

    // A short letter sits a third of the way down its free space, never more than 25 mm lower.
    if (preset.letter && pages.size() == 1 && !pages[0].lines.empty() &&
        !document.metadata.contains("at-top")) {
        const PlacedLine& last = pages[0].lines.back();
        const Line& line = paragraphs[last.paragraph]->lines[last.line];
        Length shift =
            (preset.height - preset.margin_bottom - (last.y - line.ascent + line.leading)) / 3;
        shift = std::clamp<Length>(shift, 0, 70866);
        for (PlacedLine& placed : pages[0].lines) placed.y += shift;
    }
    return pages;
}

}  // namespace qw
