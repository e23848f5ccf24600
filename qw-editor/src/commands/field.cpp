// The prompt field: editing keys, words and sentences of its own, wrapping and scrolling.
#include "qw/commands/field.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "qw/fault.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// A kind's value is its index in the table below, so a new kind needs its row at the matching
// place.
struct KindRow {
    std::string_view name;
    std::string_view label;
};

// Index = kind.
constexpr std::array<KindRow, 19> kinds = {{
    {"Find", "Find:"},
    {"ReplaceFind", "Replace:"},
    {"ReplaceWith", "Replace with:"},
    {"GotoPage", "Go to page:"},
    {"NewDocument", "Name of the new piece:"},
    {"MetaTitle", "Title page, the title:"},
    {"MetaAuthor", "Title page, your name:"},
    {"MetaContact", "Title page, contact details:"},
    {"MetaDraft", "Title page, the draft and its date:"},
    {"Length", "Length you were commissioned for, in words (0 for none):"},
    {"CloudFolder", "Folder to back up into:"},
    {"WritingFolder", "Keep your writing in:"},
    {"PiecePlace", "Keep this one in:"},
    {"BringIn", "Bring in the file at:"},
    {"NewAuthor", "Your name, as it goes on the title page:"},
    {"SaveCopy", "Save a copy as:"},
    {"Rename", "Rename:"},
    {"YourName", "Your name, for title pages:"},
    {"Feedback", "Feedback:"},
}};

// The index is checked before the table is read; a value past the last row goes to internal_fault.
const KindRow& kind_row(FieldKind kind) {
    const auto n = static_cast<std::size_t>(kind);
    if (n >= kinds.size()) internal_fault("a field kind outside the field kinds");
    return kinds[n];
}

// Reads a character at `at`, so callers first make sure that the offset is a character boundary
// before the end of the text.
bool white_at(std::string_view text, std::size_t at) {
    return is_white_space(decode_utf8_at(text, at).code_point);
}

// Characters from byte `from` to byte `to`.
std::size_t chars_between(std::string_view text, std::size_t from, std::size_t to) {
    // Counts boundary steps, so `from` must be a boundary; a `to` at or before `from` gives 0.
    std::size_t n = 0;
    for (std::size_t at = from; at < to; at = next_char_boundary(text, at)) ++n;
    return n;
}

// The offset `n` characters on from `from`, stopping at `limit`.
std::size_t chars_on(std::string_view text, std::size_t from, std::size_t n, std::size_t limit) {
    for (; n > 0 && from < limit; --n) from = next_char_boundary(text, from);
    return std::min(from, limit);
}

// Sizes are unsigned, so a plain a - b would wrap to a huge number when b is larger; this stops at
// 0.
std::size_t saturating_sub(std::size_t a, std::size_t b) {
    return a > b ? a - b : 0;
}

bool is_sentence_end(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
}

// Also holds ".", "!" and "?", so that a run such as "?!" or "..." closes one sentence and not
// several.
bool is_closing_mark(char32_t c) {
    switch (c) {
        case U'!':
        case U'"':
        case U'\'':
        case U')':
        case U'.':
        case U'?':
        case U']':
        case U'\u00BB':
        case U'\u2019':
        case U'\u201D':
            return true;
        default:
            return false;
    }
}

// Where the units (words or sentences) of a text start and end, each list ascending.
struct Units {
    // Byte offsets. They must stay sorted, because the lookups below are binary searches.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;
};

// Records each change between white space and other characters. "ab cd" gives starts 0 and 3, ends
// 2 and 5; empty or all-white text gives two empty lists.
Units word_units(std::string_view text) {
    Units u;
    // Starting as if after white space makes a word at offset 0 count as a start.
    bool after_white = true;
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const bool white = white_at(text, at);
        if (!white && after_white) u.starts.push_back(at);
        if (white && !after_white) u.ends.push_back(at);
        after_white = white;
    }
    // A word that runs to the end of the text meets no white space to close it, so it is closed
    // here.
    if (!after_white) u.ends.push_back(text.size());
    return u;
}

// A sentence ends after ".", "!", "?" or "…" and the closing marks after it, where white space
// or the end of the text follows; the next starts after that white space.
Units sentence_units(std::string_view text) {
    Units u;
    // Offset 0 is a start even when the text is empty or begins with white space. "Hi. Go" gives
    // starts 0 and 4, ends 3 and 6.
    u.starts.push_back(0);
    std::size_t at = 0;
    while (at < text.size()) {
        if (!is_sentence_end(decode_utf8_at(text, at).code_point)) {
            at = next_char_boundary(text, at);
            continue;
        }
        std::size_t end = next_char_boundary(text, at);
        while (end < text.size() && is_closing_mark(decode_utf8_at(text, end).code_point))
            end = next_char_boundary(text, end);
        at = end;
        // No white space after the mark means no sentence end: in "3.14" the scan just goes on
        // from the "1".
        if (end < text.size() && !white_at(text, end)) continue;
        u.ends.push_back(end);
        while (at < text.size() && white_at(text, at)) at = next_char_boundary(text, at);
        if (at < text.size()) u.starts.push_back(at);
    }
    // Closes a last sentence that has no end mark. One that has a mark already put the same offset
    // in, and the duplicate goes below.
    u.ends.push_back(trim_end(text).size());
    for (std::vector<std::size_t>* list : {&u.starts, &u.ends}) {
        // std::unique drops equal neighbours only, so the sort has to come first.
        std::ranges::sort(*list);
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return u;
}

// Strictly after: an edge at `at` itself is passed over, so repeated presses keep advancing.
std::optional<std::size_t> first_after(const std::vector<std::size_t>& list, std::size_t at) {
    const auto it = std::ranges::upper_bound(list, at);
    if (it == list.end()) return std::nullopt;
    return *it;
}

// Strictly before, the mirror of first_after: lower_bound stops at the first entry not less than
// `at`, and the one before it is the answer.
std::optional<std::size_t> last_before(const std::vector<std::size_t>& list, std::size_t at) {
    const auto it = std::ranges::lower_bound(list, at);
    if (it == list.begin()) return std::nullopt;
    return *std::prev(it);
}

// Unlike last_before this accepts `at` itself, so a cursor on the first letter of a unit counts as
// inside that unit.
std::optional<std::size_t> last_at_or_before(const std::vector<std::size_t>& list, std::size_t at) {
    const auto it = std::ranges::upper_bound(list, at);
    if (it == list.begin()) return std::nullopt;
    return *std::prev(it);
}

// The selected bytes, in order; none when nothing is selected.
std::optional<std::pair<std::size_t, std::size_t>> selected(const Field& f) {
    // An anchor equal to the cursor counts as no selection, so callers need not test for an empty
    // range.
    if (!f.anchor || *f.anchor == f.cursor) return std::nullopt;
    // minmax gives references into the field; the return type copies them, so the range stays
    // valid while erase moves the cursor.
    return std::minmax(*f.anchor, f.cursor);
}

// The cursor moves, the selection goes.
void move_to(Field& f, std::size_t at) {
    f.cursor = at;
    f.anchor.reset();
}

// The cursor moves, the selection's other end stays where it was (or where the cursor was).
void grow_to(Field& f, std::size_t at) {
    if (!f.anchor) f.anchor = f.cursor;
    f.cursor = at;
    // Back at the anchor nothing is selected, and dropping the anchor lets the next Shift press
    // start afresh from the cursor.
    if (*f.anchor == f.cursor) f.anchor.reset();
}

// Needs from <= to, since the length is an unsigned difference; equal offsets remove nothing. The
// cursor ends at `from` with no selection.
void erase(Field& f, std::size_t from, std::size_t to) {
    f.text.erase(from, to - from);
    move_to(f, from);
}

// Shift+Left and Shift+Right by words or sentences.
void select_by_unit(Field& f, const Units& u, bool forward) {
    // First press, with nothing selected yet. Backwards selects from the cursor to the nearest
    // unit start before it: in "one two" with the cursor at 5, bytes 4 to 5.
    if (!f.anchor || *f.anchor == f.cursor) {
        f.anchor.reset();
        if (!forward) {
            grow_to(f, last_before(u.starts, f.cursor).value_or(f.cursor));
            return;
        }
        // Forwards takes the whole unit around the cursor, not just the rest of it: in "one two"
        // with the cursor at 1, bytes 0 to 3.
        std::optional<std::size_t> start = last_at_or_before(u.starts, f.cursor);
        std::optional<std::size_t> end;
        if (start) end = first_after(u.ends, *start);
        // The cursor is at or past the end of that unit, so the next one is taken: from 3 in "one
        // two" the selection becomes 4 to 7.
        if (!end || f.cursor >= *end) {
            start = first_after(u.starts, f.cursor);
            end.reset();
            if (start) end = first_after(u.ends, *start);
        }
        // No unit lies ahead, so the cursor stays and nothing is selected.
        if (!start || !end) return;
        f.anchor = *start;
        f.cursor = *end;
        return;
    }
    const std::size_t anchor = *f.anchor;
    // Which side of the anchor the cursor is on decides whether a press grows or shrinks the
    // selection.
    const bool rightwards = f.cursor > anchor;
    if (forward == rightwards) {
        // Growing away from the anchor: on to the next unit's edge, if there is one.
        const std::optional<std::size_t> to =
            forward ? first_after(u.ends, f.cursor) : last_before(u.starts, f.cursor);
        if (to) f.cursor = *to;
        return;
    }
    // Shrinking towards the anchor: back to an edge strictly between, or onto the anchor.
    const std::optional<std::size_t> to =
        forward ? first_after(u.starts, f.cursor) : last_before(u.ends, f.cursor);
    // In "one two six" with bytes 0 to 7 selected, going back finds the end at 3 and leaves 0 to
    // 3. The next press finds no edge, lands on the anchor and clears the selection.
    const bool between = to && (forward ? *to < anchor : *to > anchor);
    grow_to(f, between ? *to : anchor);
}

FieldKeyOutcome outcome(FieldKeyOutcome::Tag tag) {
    return FieldKeyOutcome{tag, std::nullopt};
}

}  // namespace

// `article` changes the wording of the NewAuthor prompt alone; other kinds ignore it.
std::string_view field_label(FieldKind kind, bool article) {
    if (kind == FieldKind::NewAuthor && article) return "Your name, for the byline:";
    return kind_row(kind).label;
}

// The contact line goes into the text for MetaContact alone, as in "MetaContact(2)"; elsewhere the
// argument is ignored.
std::string field_kind_text(FieldKind kind, std::uint8_t contact_line) {
    if (kind == FieldKind::MetaContact)
        return fmt::format("{}({})", kind_row(kind).name, contact_line);
    return std::string(kind_row(kind).name);
}

Field Field::with_text(std::string text) {
    Field f;
    if (!text.empty()) f.anchor = 0;
    // The size is read before the text is moved away in the next step.
    f.cursor = text.size();
    f.text = std::move(text);
    return f;
}

// Replaces the selection, if there is one, and leaves the cursor after the new text. `inserted`
// must not view this field's own text, which the deletion may shift.
void Field::insert_str(std::string_view inserted) {
    delete_selection();
    text.insert(cursor, inserted);
    cursor += inserted.size();
}

void Field::delete_selection() {
    if (const auto sel = selected(*this)) {
        erase(*this, sel->first, sel->second);
    }
    // erase has already cleared the anchor after a real selection; this also clears one that sits
    // on the cursor.
    anchor.reset();
}

// Skips the rest of the current word, then the white space after it: in "one two" from 1 to 4, the
// start of the next word, or the end of the text.
std::size_t Field::next_word() const {
    std::size_t at = cursor;
    while (at < text.size() && !white_at(text, at)) at = next_char_boundary(text, at);
    while (at < text.size() && white_at(text, at)) at = next_char_boundary(text, at);
    return at;
}

// Looks at the character before the offset, first over white space and then over the word: in "one
// two" 6 goes to 4, and 4 goes to 0.
std::size_t Field::previous_word() const {
    std::size_t at = cursor;
    while (at > 0 && white_at(text, prev_char_boundary(text, at)))
        at = prev_char_boundary(text, at);
    while (at > 0 && !white_at(text, prev_char_boundary(text, at)))
        at = prev_char_boundary(text, at);
    return at;
}

// Edits the field in place and tells the caller what is left to do: nothing, a key it may use
// itself, text for the clipboard, or a paste. `width` matters only when `wrapped` is set.
FieldKeyOutcome Field::handle_key(const KeyEvent& event, bool wrapped, std::size_t width) {
    using K = Key::Tag;
    using O = FieldKeyOutcome::Tag;
    const bool ctrl = event.ctrl;
    const bool alt = event.alt;
    const bool shift = event.shift;
    // Shift is left out on purpose of this flag, so branches that care about Shift test it
    // separately.
    const bool plain = !ctrl && !alt;
    const K key = event.key.tag;
    switch (key) {
        case K::PageUp:
        case K::PageDown:
        case K::F:
        case K::Enter:
        case K::Tab:
        case K::Esc:
            return outcome(O::NotHandled);
        case K::Char: {
            // Tested before Ctrl, so Ctrl+Alt with a character is also left to the caller.
            if (alt) return outcome(O::NotHandled);
            if (!ctrl) {
                std::string typed;
                append_utf8(typed, event.key.character);
                insert_str(typed);
                return outcome(O::Handled);
            }
            const char letter = event.key.letter();
            // Handled ahead of the Shift test below, because Ctrl+Shift+E selects to the end while
            // the other Ctrl letters are refused with Shift.
            if (letter == 'e') {
                shift ? grow_to(*this, text.size()) : move_to(*this, text.size());
                return outcome(O::Handled);
            }
            if (shift) return outcome(O::NotHandled);
            switch (letter) {
                case 'a':
                    // Empty text gets no anchor, as in with_text.
                    anchor = text.empty() ? std::nullopt : std::optional<std::size_t>(0);
                    cursor = text.size();
                    return outcome(O::Handled);
                case 'c':
                case 'x': {
                    // The tag is Clipboard even when nothing is selected; the text is then absent,
                    // so the caller must check for it.
                    FieldKeyOutcome out{O::Clipboard, std::nullopt};
                    if (const auto sel = selected(*this))
                        out.clipboard = text.substr(sel->first, sel->second - sel->first);
                    // Cutting comes after the copy above, since the deletion removes the very
                    // bytes being copied.
                    if (letter == 'x') delete_selection();
                    return out;
                }
                case 'v':
                    // The field holds no clipboard, so it changes nothing here and asks the caller
                    // for the text.
                    return outcome(O::PasteWanted);
                // Puts in a whole new Field, so the cursor, anchor and scroll go back to their
                // defaults along with the text.
                case 'u':
                    *this = Field{};
                    return outcome(O::Handled);
                default:
                    return outcome(O::NotHandled);
            }
        }
        case K::Backspace:
            if (selected(*this)) {
                delete_selection();
            } else {
                // With Ctrl or Alt this removes back to the start of the word; at offset 0
                // previous_word stays at 0 and nothing goes.
                erase(*this, plain ? prev_char_boundary(text, cursor) : previous_word(), cursor);
            }
            return outcome(O::Handled);
        case K::Delete:
            if (selected(*this)) {
                delete_selection();
            } else {
                const std::size_t at = cursor;
                // With Ctrl or Alt the white space after the word goes too: "one two" with the
                // cursor at 0 becomes "two".
                erase(*this, at, plain ? next_char_boundary(text, at) : next_word());
            }
            return outcome(O::Handled);
        case K::Left:
        case K::Right: {
            const bool left = key == K::Left;
            // The order of these tests sets the meaning: Shift+Ctrl grows by a character, Shift by
            // a word, Shift+Alt by a sentence, and Ctrl or Alt alone moves by a word.
            if (shift && ctrl) {
                grow_to(*this,
                        left ? prev_char_boundary(text, cursor) : next_char_boundary(text, cursor));
            } else if (shift) {
                select_by_unit(*this, alt ? sentence_units(text) : word_units(text), !left);
            } else if (!plain) {
                move_to(*this, left ? previous_word() : next_word());
            } else if (const auto sel = selected(*this)) {
                // A plain arrow with a selection goes to its near edge and no further.
                move_to(*this, left ? sel->first : sel->second);
            } else {
                move_to(*this,
                        left ? prev_char_boundary(text, cursor) : next_char_boundary(text, cursor));
            }
            return outcome(O::Handled);
        }
        case K::Up:
        case K::Down: {
            const bool up = key == K::Up;
            if (wrapped && !shift) {
                const std::vector<std::size_t> rows = wrap(width);
                // The column is worked out anew from the cursor at each press, so after a short
                // row the shorter column is kept.
                const RowColumn here = line_and_column(rows, cursor);
                if (up) {
                    // Up on the first row goes to the start of the text, and Down on the last row
                    // to its end, so the key still does something there.
                    move_to(*this, here.row == 0 ? 0 : offset_at(rows, here.row - 1, here.column));
                } else {
                    move_to(*this, here.row + 1 >= rows.size()
                                       ? text.size()
                                       : offset_at(rows, here.row + 1, here.column));
                }
                return outcome(O::Handled);
            }
            // Reached with Shift, wrapped or not, and by unwrapped fields; those leave Up and Down
            // without Shift to the caller.
            if (shift && plain) {
                grow_to(*this, up ? 0 : text.size());
                return outcome(O::Handled);
            }
            return outcome(O::NotHandled);
        }
        case K::Home:
        case K::End: {
            const bool home = key == K::Home;
            std::size_t to = home ? 0 : text.size();
            // Ctrl+Home and Ctrl+End skip this and go to the ends of the whole text, even in a
            // wrapped field.
            if (wrapped && !ctrl) {
                const std::vector<std::size_t> rows = wrap(width);
                const std::size_t row = line_and_column(rows, cursor).row;
                // The largest possible column is cut back by offset_at to the last offset that
                // still belongs to the row.
                to = home ? rows[row]
                          : offset_at(rows, row, std::numeric_limits<std::size_t>::max());
            }
            shift ? grow_to(*this, to) : move_to(*this, to);
            return outcome(O::Handled);
        }
    }
    return outcome(O::NotHandled);
}

// Returns the byte offset where each row starts, the first being 0, so the list is never empty.
// "one two six" at width 5 gives 0, 4 and 8.
std::vector<std::size_t> Field::wrap(std::size_t width) const {
    width = std::max<std::size_t>(width, 2);
    // The byte offset of every character, and the end.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); i = next_char_boundary(text, i)) at.push_back(i);
    const std::size_t n = at.size();
    // This extra entry lets a break that falls on the very end, index n, be looked up like the
    // others.
    at.push_back(text.size());
    const auto white = [&](std::size_t c) { return white_at(text, at[c]); };

    std::vector<std::size_t> rows = {0};
    std::size_t s = 0;
    // s, c and next count characters, not bytes; `at` turns them into offsets. `next` is always
    // greater than s and at most n, so the loop ends and the lookup stays in range.
    while (n - s > width) {
        std::size_t next = s + width;  // the word is cut
        if (white(s + width)) {
            next = s + width + 1;  // the white space at the break is swallowed
        } else {
            // Looks back for white space to break after, so that the word moves whole to the next
            // row.
            std::size_t c = s + width - 1;
            while (c > s && !white(c)) --c;
            if (c > s) {
                next = c + 1;
            } else if (white(s)) {
                // White space followed by a word too long for the row: the white space gets a row
                // of its own and the word starts on the next.
                next = s + 1;
            }
        }
        rows.push_back(at[next]);
        s = next;
    }
    // A full last row leaves the cursor at the end a row of its own.
    if (n > 0 && n - s >= width) rows.push_back(text.size());
    return rows;
}

RowColumn Field::line_and_column(std::span<const std::size_t> row_starts,
                                 std::size_t offset) const {
    // No row starts means an unwrapped field: one row, with the column counted from the start of
    // the text.
    if (row_starts.empty()) return {0, chars_between(text, 0, offset)};
    // The row is the last one starting at or before the offset: with rows 0, 4, 8 and offset 6
    // that is row 1, column 2. An offset on a row start belongs to the row it starts.
    const auto it = std::ranges::upper_bound(row_starts, offset);
    const std::size_t row = it == row_starts.begin() ? 0 : it - row_starts.begin() - 1;
    const std::size_t start = std::min(row_starts[row], offset);
    return {row, chars_between(text, start, offset)};
}

std::size_t Field::offset_at(std::span<const std::size_t> row_starts, std::size_t row,
                             std::size_t column) const {
    if (row_starts.empty()) return chars_on(text, 0, column, text.size());
    // A row past the last one is treated as the last, so callers may overshoot.
    row = std::min(row, row_starts.size() - 1);
    const std::size_t start = row_starts[row];
    // The start of the next row belongs to that row, so this one ends a character earlier: with
    // rows 0 and 4 in "one two", row 0 ends at 3.
    const std::size_t end = row + 1 < row_starts.size()
                                ? std::max(start, prev_char_boundary(text, row_starts[row + 1]))
                                : text.size();
    return chars_on(text, start, column, end);
}

// Gives the first character to show, moving from `scroll` only as far as the cursor needs. It does
// not store the result.
std::size_t Field::line_view(std::size_t width) const {
    width = std::max<std::size_t>(width, 2);
    const std::size_t length = chars_between(text, 0, text.size());
    const std::size_t at = chars_between(text, 0, cursor);
    std::size_t first = std::min(scroll, length);
    if (at < first) first = at;
    // The cursor takes the last cell: with 20 characters, width 10 and the cursor at the end, the
    // view starts at 11.
    if (at >= first + width) first = at + 1 - width;
    // The + 1 leaves a cell for the cursor after the last character. The limit also pulls the view
    // back after deletions, so that no room is wasted on the right.
    return std::min(first, saturating_sub(length + 1, width));
}

std::size_t Field::wrapped_view(std::size_t width, std::size_t height) const {
    height = std::max<std::size_t>(height, 1);
    const std::vector<std::size_t> rows = wrap(width);
    const std::size_t at = line_and_column(rows, cursor).row;
    // wrap returns at least one row, so size() - 1 cannot wrap round. Including the cursor's row
    // scrolls up when it lies above the view.
    std::size_t first = std::min({scroll, rows.size() - 1, at});
    if (at >= first + height) first = at + 1 - height;
    return std::min(first, saturating_sub(rows.size(), height));
}

FieldParts Field::visible_text(std::size_t width) const {
    // The same minimum as in line_view, so that the slice cut here fits the start worked out
    // there.
    width = std::max<std::size_t>(width, 2);
    const std::size_t start = chars_on(text, 0, line_view(width), text.size());
    const std::size_t end = chars_on(text, start, width, text.size());
    return mark_selection(start, std::string_view(text).substr(start, end - start));
}

// `shown` must be the part of the text that begins at byte `start`. Offsets come in as bytes and
// go out as characters counted from the start of `shown`.
FieldParts Field::mark_selection(std::size_t start, std::string_view shown) const {
    FieldParts parts{std::string(shown), std::nullopt, std::nullopt};
    const std::size_t end = start + shown.size();
    // The end counts as inside, so a cursor after the last shown character still gets a caret;
    // outside the slice there is none.
    if (cursor >= start && cursor <= end) parts.caret = chars_between(shown, 0, cursor - start);
    if (const auto sel = selected(*this)) {
        const std::size_t from = std::max(sel->first, start);
        const std::size_t to = std::min(sel->second, end);
        // Only the overlap is marked: bytes 2 to 9 selected, with 4 to 14 shown in plain ASCII,
        // give 0 to 5. A selection wholly outside gives none.
        if (from < to)
            parts.selection = {chars_between(shown, 0, from - start),
                               chars_between(shown, 0, to - start)};
    }
    return parts;
}

}  // namespace qw
