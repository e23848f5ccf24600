// One typeset line as a row of character cells, and the way back from a cell to the text.
#include <fmt/format.h>

#include <algorithm>

#include "qw/analytics/flags.hpp"
#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/screens.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

namespace {

using K = ParagraphKind;

// The article's end mark, set after the last word.
constexpr std::string_view kEndMark = "\u2002\u25A0";
// What a scene break with an ornament outside ASCII shows as.
constexpr std::string_view kSceneBreakCells = "*   *   *";
// A poem's widest row, kept in the layout cache under this tag.
constexpr std::uint64_t kPoemWidthTag = 0x50'4F'45'4DULL << 32;  // "POEM"
// At most this many following lines set the width a line beside a drop capital spreads to.
constexpr std::size_t kSpreadLookahead = 12;

// A layout must exist before this is called, and a paragraph past its end throws. The reference is
// into the layout, so it mustn't be kept once the layout is replaced.
const LaidParagraph& laid_of(const App& app, std::size_t p) {
    return *app.layout->paragraphs.at(p);
}

SpanStyle style_of(const GlyphRun& run) {
    return {static_cast<std::uint8_t>(run.bold), static_cast<std::uint8_t>(run.italic),
            static_cast<std::uint8_t>(run.underline)};
}

// These cells carry no offset, since their characters aren't bytes of the paragraph. A click on
// one is settled by its neighbours in paragraph_offset_at.
void push_chars(std::vector<RowCell>& cells, std::string_view text, SpanStyle style) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        cells.push_back({std::nullopt, c.code_point, style});
        i += c.bytes;
    }
}

// In UTF-8 every byte of a character outside ASCII is 0x80 or more. The cast matters where char is
// signed, as such bytes would be negative there.
bool has_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Keeps a character to one cell: if its capital form is several characters, only the first is
// used.
char32_t upper_first(char32_t c) {
    std::string one;
    append_utf8(one, c);
    const std::string upper = to_upper(one);
    if (upper.empty()) return c;
    return decode_utf8_at(upper, 0).code_point;
}

bool is_heading_kind(ParagraphKind kind) {
    return kind == K::Part || kind == K::Chapter || kind == K::Byline;
}

// Paragraphs that are set as part of the poem's block. Centred ones are left out because
// row_layout centres them on the full width.
bool in_poem_block(const App& app, std::size_t p) {
    const K kind = app.doc.paragraphs[p].kind;
    const bool verse = kind == K::Body || kind == K::Epigraph || kind == K::LetterDate ||
                       kind == K::VerseCentred || kind == K::VerseRight ||
                       kind == K::VerseIndented || kind == K::ProsePoem;
    return verse && laid_of(app, p).style.alignment != Alignment::Centre;
}

bool is_division(const App& app, std::size_t p) {
    const K kind = app.doc.paragraphs[p].kind;
    return kind == K::Part || kind == K::Chapter;
}

// Finds the block's widest row once for each start and width, since poem_block_width builds the
// cells of every line in the block and row_layout asks again for each row.
std::size_t cached_poem_width(const App& app, std::size_t first, std::size_t end) {
    const std::uint64_t key = kPoemWidthTag ^ (static_cast<std::uint64_t>(first) << 12) ^
                              (static_cast<std::uint64_t>(app.chars_per_line) & 0xFFF);
    struct PoemWidth {
        std::size_t first, width, widest;
    };
    if (const auto it = app.layout_cache.find(key); it != app.layout_cache.end()) {
        const auto* kept = static_cast<const PoemWidth*>(it->second.get());
        // The key holds only the low 12 bits of the width, so 80 and 4176 columns give the same
        // key. The start and width kept in the entry tell them apart.
        if (kept->first == first && kept->width == app.chars_per_line) return kept->widest;
    }
    const std::size_t widest = poem_block_width(app, first, end);
    app.layout_cache[key] = std::make_shared<const PoemWidth>(PoemWidth{first, app.chars_per_line, widest});
    return widest;
}

// The first line holds a drop capital: a run raised or dropped off the baseline.
bool has_drop_cap(const LaidParagraph& laid) {
    if (laid.lines.empty()) return false;
    const auto& runs = laid.lines[0].runs;
    return std::any_of(runs.begin(), runs.end(), [](const GlyphRun& r) { return r.y > 0; });
}

// Goes by the run's size and not its height off the baseline, so it also finds a large initial
// that has_drop_cap doesn't.
bool has_large_initial(const LaidParagraph& laid) {
    if (laid.lines.empty()) return false;
    const auto& runs = laid.lines[0].runs;
    return std::any_of(runs.begin(), runs.end(), [&](const GlyphRun& r) {
        return !r.text().empty() && r.size > laid.style.size;
    });
}

// The cells follow the text: a line whose right-to-left words stand in reading order is read
// by its runs' offsets.
std::vector<const GlyphRun*> runs_in_text_order(const Line& line) {
    std::vector<const GlyphRun*> runs;
    runs.reserve(line.runs.size());
    for (const GlyphRun& run : line.runs) runs.push_back(&run);
    std::optional<std::size_t> last_start;
    bool in_order = true;
    for (const GlyphRun& run : line.runs) {
        // Runs that cover no text, such as added marks, don't count in deciding the order. Runs
        // already in order aren't sorted at all, so such a mark then keeps its place on the line.
        if (run.end <= run.start) continue;
        in_order = in_order && (!last_start || *last_start <= run.start);
        last_start = run.start;
    }
    if (!in_order)
        std::stable_sort(runs.begin(), runs.end(),
                         [](const GlyphRun* a, const GlyphRun* b) { return a->start < b->start; });
    return runs;
}

}  // namespace

// Both limits of 1 matter: the first avoids dividing by zero columns, the second lets callers
// divide by the result. A measure of 6000 over 60 columns gives 100.
Length column_width(const App& app) {
    const std::size_t columns = std::max<std::size_t>(app.chars_per_line, 1);
    return std::max<Length>(preset_measure(app.preset()) / static_cast<Length>(columns), 1);
}

// Builds the line run by run in text order. A cell made from the paragraph's own text keeps its
// byte offset, which is how paragraph_offset_at finds its way back; added characters have none.
std::vector<RowCell> row_cells(const App& app, std::size_t p, std::size_t l) {
    const LaidParagraph& laid = laid_of(app, p);
    const Line& line = laid.lines.at(l);
    std::vector<RowCell> cells;
    // A replaced paragraph shows its ornament in place of its text, so it returns early and none
    // of its cells has an offset.
    const bool replaced = laid.style.replacement.has_value();
    if (replaced) {
        // An ornament outside ASCII shows as asterisks; a plain one as the text it sets, whose
        // words the line keeps with one blank between them.
        if (std::any_of(line.runs.begin(), line.runs.end(),
                        [](const GlyphRun& r) { return has_non_ascii(r.text()); })) {
            push_chars(cells, kSceneBreakCells, {});
            return cells;
        }
        push_chars(cells, line.text, line.runs.empty() ? SpanStyle{} : style_of(line.runs.front()));
        return cells;
    }
    const std::string text = app.doc.paragraphs[p].text();
    const Length measure = preset_measure(app.preset());
    const bool capitals = laid.style.upper_case;
    // The end of the last run that covers text, and the right edge of the last run shown. Between
    // them they tell whether a gap is made of bytes or only of space on the line.
    std::optional<std::size_t> last_end;
    Length last_right = 0;
    for (const GlyphRun* held : runs_in_text_order(line)) {
        const GlyphRun& run = *held;
        const bool ranged = run.end > run.start;
        const Length x = line.x + run.x;
        // An added mark that starts outside the measure, in the margin, takes no cell, so it
        // doesn't push the text along.
        if (!ranged && (x < 0 || x >= measure)) continue;
        // The bytes between two runs, such as a space, show as blanks.
        if (ranged && last_end && run.start > *last_end) {
            // These blanks keep their offsets, so a click on one lands in the text. For "ab cd"
            // with runs over 0 to 2 and 3 to 5, the gap gives one blank at offset 2.
            for (std::size_t at = *last_end; at < run.start && at < text.size();
                 at = next_char_boundary(text, at))
                cells.push_back({at, U' ', {}});
        }
        // The end mark isn't part of the text and is left out of the row, but only where it stands
        // at or past the text's end.
        if (run.start >= text.size() && run.text() == kEndMark) continue;
        // A suffix such as a continued cue's " (CONT’D)" stands past the text: its space is
        // glue on the line, not a byte of the paragraph, so the gap before it shows as a blank.
        if (last_end && run.start >= text.size() && x > last_right) {
            cells.push_back({std::nullopt, U' ', {}});
        }
        // Text is read from the paragraph and not from the run, since the run's own characters
        // can't be matched to byte offsets. A run past the text's end, or one that covers none,
        // falls back on its own characters.
        if (ranged && run.end <= text.size() && !replaced) {
            for (std::size_t at = run.start; at < run.end;) {
                const Utf8Char c = decode_utf8_at(text, at);
                cells.push_back({at, capitals ? upper_first(c.code_point) : c.code_point,
                                 style_of(run)});
                at += c.bytes;
            }
        } else {
            push_chars(cells, run.text(), style_of(run));
        }
        // An added run leaves last_end alone, so the bytes skipped on either side of it are still
        // filled in once by the next run of text.
        if (ranged) last_end = run.end;
        last_right = x + run.width;
    }
    return cells;
}

// Gives whole columns and what is left over: a start at 250 with columns of 100 is 2 and 50.
std::pair<std::size_t, Length> line_indent(const App& app, std::size_t p, std::size_t l) {
    const Line& line = laid_of(app, p).lines.at(l);
    Length x = line.x;
    for (const GlyphRun& run : line.runs) {
        // Passes over added marks that hang left of the measure, so the indent is that of the
        // text. If no run qualifies, the line's own x stands.
        if (run.end > run.start || line.x + run.x >= 0) {
            x = line.x + run.x;
            break;
        }
    }
    // A negative start would wrap to a huge number in the unsigned cast below.
    x = std::max<Length>(x, 0);
    const Length cw = column_width(app);
    return {static_cast<std::size_t>(x / cw), x % cw};
}

// Covers the paragraphs from first up to but not including end, and skips those outside the poem's
// block.
std::size_t poem_block_width(const App& app, std::size_t first, std::size_t end) {
    std::size_t widest = 0;
    for (std::size_t p = first; p < end && p < app.layout->paragraphs.size(); ++p) {
        if (!in_poem_block(app, p)) continue;
        const LaidParagraph& laid = laid_of(app, p);
        const bool right = laid.style.alignment == Alignment::Right;
        for (std::size_t l = 0; l < laid.lines.size(); ++l) {
            const std::size_t cells = row_cells(app, p, l).size();
            // A right-aligned line counts without its indent, because row_layout places it from
            // the right edge and the indent there is only empty space.
            widest = std::max(widest, right ? cells : cells + line_indent(app, p, l).first);
        }
    }
    return widest;
}

// The first line always counts. A later one does if its first run with any text starts further in
// than half the type size: at size 12 a start of 20 is beside the capital, and a start of 0 is
// below it.
bool beside_drop_cap(const LaidParagraph& laid, std::size_t l) {
    if (l == 0) return true;
    if (l >= laid.lines.size()) return false;
    const Line& line = laid.lines[l];
    for (const GlyphRun& run : line.runs)
        if (!run.text().empty()) return line.x + run.x > laid.style.size / 2;
    return false;
}

// Gives nothing when no full line follows, and row_layout then leaves the row unspread.
std::optional<std::size_t> widest_following_row(const App& app, std::size_t p, std::size_t l) {
    const LaidParagraph& laid = laid_of(app, p);
    if (laid.lines.empty()) return std::nullopt;
    const std::size_t last = laid.lines.size() - 1;
    std::optional<std::size_t> widest;
    for (std::size_t k = l + 1; k <= l + kSpreadLookahead && k < last; ++k) {
        if (beside_drop_cap(laid, k)) continue;
        const std::size_t cells = row_cells(app, p, k).size();
        widest = std::max(widest.value_or(0), cells);
    }
    return widest;
}

// Widens the gaps between words until the text ends at target. "a b c" spread to 8 needs 3 more
// blanks over 2 gaps: each gets 1 and the first gets the odd one, giving 3 blanks and then 2.
void spread_row(std::vector<RowCell>& cells, std::size_t target) {
    const auto blank = [](const RowCell& c) { return c.ch == U' '; };
    const auto first = std::find_if_not(cells.begin(), cells.end(), blank);
    if (first == cells.end()) return;
    // One past the last character that isn't blank, so blanks at the end don't count towards the
    // width.
    std::size_t f = cells.size();
    while (f > 0 && blank(cells[f - 1])) --f;
    if (f >= target) return;
    std::vector<std::size_t> gaps;
    // Records the first blank of each gap. Starting after the first word's first character leaves
    // leading blanks as they are and makes i - 1 valid.
    for (std::size_t i = static_cast<std::size_t>(first - cells.begin()) + 1; i < f; ++i)
        if (blank(cells[i]) && !blank(cells[i - 1])) gaps.push_back(i);
    if (gaps.empty()) return;
    const std::size_t extra = target - f;
    const std::size_t each = extra / gaps.size();
    const std::size_t more = extra % gaps.size();
    // From the back, so the earlier gap positions stay put.
    for (std::size_t g = gaps.size(); g-- > 0;) {
        const std::size_t add = each + (g < more ? 1 : 0);
        // The added blanks repeat the gap's offset, so a click on any of them goes to the same
        // byte. The copy is made first because the insertion moves the cells.
        const RowCell copy = cells[gaps[g]];
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(gaps[g]), add, copy);
    }
}

namespace {

// The drop-cap lines' variant. The service's answer is reported, once a run, when it is acted
// on; a variant forced by "QW_FLAGS" is not the service's.
std::optional<std::string> dropcap_lines_variant(const App& app) {
    std::optional<std::string> variant = flag_variant("dropcap-lines");
    if (variant && !flags_from_env("dropcap-lines").named)
        record_flag_called("dropcap-lines", *variant, app.version.value_or("unknown"));
    return variant;
}

}  // namespace

// Builds the cells, then picks the indent by alignment, and spreads the row last because the room
// for it depends on the indent.
RowLayout row_layout(const App& app, std::size_t p, std::size_t l) {
    RowLayout out;
    out.cells = row_cells(app, p, l);
    const LaidParagraph& laid = laid_of(app, p);
    const std::size_t width = app.chars_per_line;
    const std::size_t cells = out.cells.size();
    // The left margin that centres a poem as one block, so that its lines keep their indents
    // relative to each other. It stays 0 for anything else.
    std::size_t block = 0;
    if (app.preset().id == "poetry" && in_poem_block(app, p)) {
        std::size_t first = 0;
        // Searches back from p for the nearest part or chapter; the block starts just after it, or
        // at 0. The decrement inside the test lets the unsigned counter reach 0 without wrapping.
        for (std::size_t i = p + 1; i-- > 0;)
            if (is_division(app, i)) {
                first = i + 1;
                break;
            }
        std::size_t end = app.doc.paragraphs.size();
        for (std::size_t i = p + 1; i < app.doc.paragraphs.size(); ++i)
            if (is_division(app, i)) {
                end = i;
                break;
            }
        const std::size_t widest = cached_poem_width(app, first, end);
        // With 80 columns and a widest row of 50, the margin is 15. A poem wider than the window
        // gets none.
        block = widest < width ? (width - widest) / 2 : 0;
    }
    const bool heading = is_heading_kind(app.doc.paragraphs[p].kind);
    if (laid.style.alignment == Alignment::Centre) {
        out.indent = saturating_sub(width, cells) / 2;
    } else if (laid.style.alignment == Alignment::Right) {
        // Holds a right-aligned line to the block's right edge: 60 columns, 20 cells and a margin
        // of 5 give an indent of 35.
        out.indent = saturating_sub(width, cells + block);
    } else if (!heading && has_drop_cap(laid)) {
        const Length cw = column_width(app);
        // The first indent is rounded to the nearest column but is at least 1: with columns of
        // 100, 250 gives 3 and 240 gives 2. Later lines start at 0, so the room the capital takes
        // on the page isn't shown.
        out.indent = l == 0 ? static_cast<std::size_t>(std::max<Length>(
                                  (laid.style.first_indent + cw / 2) / cw, 1))
                            : 0;
    } else {
        out.indent = line_indent(app, p, l).first + block;
    }
    // The variant is asked for last because asking can record a report, which should happen only
    // for a line that would be spread.
    if (!heading && has_large_initial(laid) && l + 1 < laid.lines.size() &&
        beside_drop_cap(laid, l) && dropcap_lines_variant(app) == "spread") {
        // The target is a count of cells from the other rows, so this row's own indent is taken
        // off to line up the right edges.
        if (const auto target = widest_following_row(app, p, l))
            spread_row(out.cells, saturating_sub(*target, out.indent));
    }
    return out;
}

// Uses the same row_layout as the drawing, so indents and spread gaps are counted just as they
// appear on the screen.
std::size_t paragraph_offset_at(const App& app, std::size_t p, std::size_t l, std::size_t column) {
    const RowLayout row = row_layout(app, p, l);
    const LaidParagraph& laid = laid_of(app, p);
    const std::size_t start = laid.lines.at(l).start;
    const std::string text = app.doc.paragraphs[p].text();
    std::size_t end = text.size();
    if (l + 1 < laid.lines.size()) {
        end = start;
        // Leaves end just past the last cell that stands for text. A line with no such cell keeps
        // its start.
        for (const RowCell& c : row.cells)
            if (c.offset) end = *c.offset + decode_utf8_at(text, *c.offset).bytes;
        // One character back from the next line's start, so the click stays on this line.
        if (end >= laid.lines[l + 1].start) end = std::max(start, prev_char_boundary(text, end));
    }
    if (column < row.indent) return start;
    // A cell without an offset passes the click on to the next one to its right that has one; if
    // there is none, the line's end is used. With an indent of 4, column 6 begins at cell 2.
    for (std::size_t i = column - row.indent; i < row.cells.size(); ++i)
        if (row.cells[i].offset) return std::min(*row.cells[i].offset, end);
    return end;
}

// Letters and articles have none. Otherwise a title is needed, from the metadata or else from the
// piece itself, and one made only of blanks doesn't count.
bool has_title_page(const App& app) {
    const Preset& preset = app.preset();
    if (preset.letter || preset.article || preset.id == "article") return false;
    const auto it = app.doc.metadata.find("title");
    if (it != app.doc.metadata.end() && !trim_white_space(it->second).empty()) return true;
    const auto fallback = app.piece_title();
    return fallback && !trim_white_space(*fallback).empty();
}

std::optional<std::string> title_page_line(const App& app) {
    if (!has_title_page(app)) return std::nullopt;
    const auto title = app.piece_title();
    if (!title) return std::nullopt;
    const auto author = app.doc.metadata.find("author");
    const bool named =
        author != app.doc.metadata.end() && !trim_white_space(author->second).empty();
    const std::string text = named ? fmt::format("Title page: {} \u2014 {}", *title, author->second)
                                   : fmt::format("Title page: {}", *title);
    // Centres by leading blanks alone: 20 characters in 60 columns get 20 blanks. Text wider than
    // the row gets none.
    return std::string(saturating_sub(app.chars_per_line, char_count(text)) / 2, ' ') + text;
}

}  // namespace qw
