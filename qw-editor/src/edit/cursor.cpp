// Placing the cursor and the cursor keys: by character, word and paragraph, and along the lines
// and pages as they are typeset.
#include "qw/edit/cursor.hpp"

#include <algorithm>
#include <string>

#include "qw/app.hpp"
#include "qw/edit/completions.hpp"
#include "qw/fault.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Offsets here count bytes in a paragraph's UTF-8 text, so the code steps with the char-boundary
// helpers and never by adding one. Keys come in through move_cursor, which picks a move by
// character, word, line, paragraph or page, and the moves end in set_cursor. That one function
// corrects positions inside headings and refreshes the state tied to the cursor: goal_x,
// typing_run and typing_style. Line and page moves also read the layout and the row tables, so
// these must match the document when a key arrives.
bool white_at(std::string_view text, std::size_t offset) {
    return offset < text.size() && is_white_space(decode_utf8_at(text, offset).code_point);
}

bool white_before(std::string_view text, std::size_t offset) {
    return offset > 0 && white_at(text, prev_char_boundary(text, offset));
}

// The next white-space character at or after `offset`, or the end.
std::size_t next_white_from(std::string_view text, std::size_t offset) {
    while (offset < text.size() && !white_at(text, offset)) {
        offset = next_char_boundary(text, offset);
    }
    return offset;
}

// Null means there is no layout yet or the paragraph lies past what was laid out. The pointer is
// borrowed from app.layout, so don't keep it across an edit, which replaces the layout.
const LaidParagraph* laid_paragraph(const App& app, std::size_t p) {
    if (!app.layout || p >= app.layout->paragraphs.size()) return nullptr;
    return app.layout->paragraphs[p].get();
}

// False for null as well, so a caller that goes on to use the pointer needs its own null test.
bool set_as_replacement(const LaidParagraph* laid) {
    return laid != nullptr && laid->style.replacement.has_value();
}

// The row of the line that holds the cursor; none when its paragraph has no laid-out line.
std::optional<std::size_t> cursor_row(const App& app) {
    const auto [p, o] = app.cursor;
    const LaidParagraph* laid = laid_paragraph(app, p);
    if (laid == nullptr || laid->lines.empty() || p >= app.line_rows.size()) return {};
    const std::size_t k = line_holding(laid->lines, o);
    if (k >= app.line_rows[p].size()) return {};
    return app.line_rows[p][k];
}

// Needs at least one paragraph, or the subtraction wraps around. finish_edit keeps to this by
// putting an empty paragraph into an emptied piece.
void to_piece_end(App& app) {
    const std::size_t last = app.doc.paragraphs.size() - 1;
    app.set_cursor(last, app.paragraph_len(last));
}

// Skips the white space before the cursor, then goes to the start of the word it meets. In "one
// two" with two trailing spaces, offset 9 first backs up to 7 and then lands on 4.
void word_left(App& app) {
    const auto [p, o] = app.cursor;
    const std::size_t number = app.chapter_number_prefix(p).value_or(0);
    const auto label = app.heading_label_end(p);
    // At the paragraph's start, at the end of the chapter number and just after a label's ": ", a
    // word step is the same as a character step, so move_left handles the crossing.
    if (o <= number || (label && o == *label + 2)) {
        app.move_left();
        return;
    }
    const std::string text = app.paragraph_text(p);
    std::size_t end = o;
    while (white_before(text, end)) end = prev_char_boundary(text, end);
    app.set_cursor(p, after_last_white_before(text, end));
}

void word_right(App& app) {
    const auto [p, o] = app.cursor;
    const std::string text = app.paragraph_text(p);
    if (o >= text.size()) {
        app.move_right();
        return;
    }
    // Runs to the end of the current word, then over the white space behind it: in "one  two"
    // offset 1 goes to 3 and then to 5.
    std::size_t at = next_white_from(text, o);
    while (white_at(text, at)) at = next_char_boundary(text, at);
    app.set_cursor(p, at);
}

void line_start(App& app) {
    const auto [p, o] = app.cursor;
    const LaidParagraph* laid = laid_paragraph(app, p);
    std::size_t target = 0;
    if (laid != nullptr && !laid->lines.empty()) {
        const std::size_t k = line_holding(laid->lines, o);
        if (k > 0) {
            // A word hyphenated onto this line began on the line above.
            target = laid->lines[k - 1].hyphenated
                         ? after_last_white_before(app.paragraph_text(p), laid->lines[k].start)
                         : laid->lines[k].start;
        }
    }
    // The target comes from the layout and the limit from the document, so the offset can't pass
    // the paragraph's end.
    app.set_cursor(p, std::min(target, app.paragraph_len(p)));
}

void line_end(App& app) {
    const auto [p, o] = app.cursor;
    const std::string text = app.paragraph_text(p);
    const LaidParagraph* laid = laid_paragraph(app, p);
    // The paragraph's end stands for its last line and for a paragraph without lines; only an
    // earlier line replaces it.
    std::size_t h = text.size();
    if (laid != nullptr && !laid->lines.empty()) {
        const std::size_t k = line_holding(laid->lines, o);
        if (k + 1 < laid->lines.size()) {
            const Line& line = laid->lines[k];
            h = std::min(line.end, text.size());
            // A line that ends inside a word (at a hyphenation point, or after a dash within
            // it) ends, for End, where the word does.
            const bool at_word_edge =
                h == 0 || white_before(text, h) || h >= text.size() || white_at(text, h);
            // With "well-known" broken after the dash, the line ends at 5 between two non-white
            // characters, so End goes on to 10.
            if (line.hyphenated || !at_word_edge) h = next_white_from(text, h);
        }
    }
    // End stops before the colon when the cursor is at or before it. In "One: Dawn" the label ends
    // at 3: from 1 the cursor goes to 3, while from 5 it goes on to the line's end.
    if (const auto label = app.heading_label_end(p); label && *label >= o && *label < h) h = *label;
    app.set_cursor(p, std::min(h, text.size()));
}

}  // namespace

// Returns `offset` itself when white space stands directly before it, so callers that want the
// previous word skip that white space first. For "one two", 7 gives 4; with no white space before
// it the answer is 0.
std::size_t after_last_white_before(std::string_view text, std::size_t offset) {
    while (offset > 0) {
        const std::size_t before = prev_char_boundary(text, offset);
        if (white_at(text, before)) return offset;
        offset = before;
    }
    return 0;
}

std::size_t line_holding(std::span<const Line> lines, std::size_t offset) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start <= offset) k = i;
    }
    return k;
}

TypingStyle style_at_offset(const Paragraph& paragraph, std::size_t offset) {
    std::size_t sum = 0;
    for (const Run& run : paragraph.runs) {
        sum += run.text.size();
        // At a seam the run that ends there wins, so typing continues the style of the text before
        // the cursor. With bold "ab" followed by plain "cd", offset 2 is bold and 3 is plain.
        if (sum >= offset) return {run.bold, run.italic, run.underline};
    }
    return {};
}

std::string App::paragraph_text(std::size_t i) const {
    if (i >= doc.paragraphs.size()) internal_fault("paragraph index out of range");
    return doc.paragraphs[i].text();
}

std::size_t App::paragraph_len(std::size_t i) const {
    if (i >= doc.paragraphs.size()) internal_fault("paragraph index out of range");
    return doc.paragraphs[i].len();
}

// Gives the offset of the colon in the first ": " of a chapter heading, and only while the preset
// sets chapters in small caps. In "One: Dawn" that is 3, so 4 is the space and 5 the first letter
// of the title. Callers rely on this +1 and +2 arithmetic.
std::optional<std::size_t> App::heading_label_end(std::size_t p) const {
    if (p >= doc.paragraphs.size() || doc.paragraphs[p].kind != ParagraphKind::Chapter) return {};
    if (!preset().style(ParagraphKind::Chapter).all_small_caps) return {};
    const std::size_t colon = doc.paragraphs[p].text().find(": ");
    if (colon == std::string::npos) return {};
    return colon;
}

// Both checks run on the position as asked for; the heading rules may then shift it, so the cursor
// can end up elsewhere than `o`. The anchor is left alone, which lets a selection grow as the
// cursor moves.
void App::set_cursor(std::size_t p, std::size_t o) {
    if (p >= doc.paragraphs.size()) internal_fault("cursor placed past the last paragraph");
    const Paragraph& paragraph = doc.paragraphs[p];
    if (!is_char_boundary(paragraph.text(), o)) internal_fault("cursor placed inside a character");

    // The automatic number is the piece's, not the writer's: the cursor stays after it, unless
    // a selection reaches back to the very start of the heading.
    if (const auto n = chapter_number_prefix(p); n && o < *n && !(o == 0 && anchor)) o = *n;
    // A heading label's ": " is one step.
    if (const auto c = heading_label_end(p); c && o == *c + 1) o = *c;

    cursor = {p, o};
    goal_x.reset();
    typing_run = false;

    typing_style = style_at_offset(paragraph, o);
    // A style switched off by hand holds only at the exact place it was made and without a
    // selection. The comparison uses `cursor`, so it has to come after the assignment above.
    if (style_switch && style_switch->at == cursor && !anchor) {
        if (style_switch->bold_off) typing_style.bold = false;
        if (style_switch->italic_off) typing_style.italic = false;
        if (style_switch->underline_off) typing_style.underline = false;
    }
}

void App::move_left() {
    const auto [p, o] = cursor;
    const std::size_t number = chapter_number_prefix(p).value_or(0);
    // Steps from the title's first letter to before the colon, 5 to 3 in "One: Dawn".
    if (const auto c = heading_label_end(p); c && o == *c + 2) {
        set_cursor(p, *c);
    } else if (o > number) {
        set_cursor(p, prev_char_boundary(paragraph_text(p), o));
    } else if (p > 0) {
        set_cursor(p - 1, paragraph_len(p - 1));
    }
}

void App::move_right() {
    const auto [p, o] = cursor;
    if (const auto c = heading_label_end(p); c && o == *c) {
        set_cursor(p, *c + 2);
    } else if (o < paragraph_len(p)) {
        set_cursor(p, next_char_boundary(paragraph_text(p), o));
    } else if (p + 1 < doc.paragraphs.size()) {
        // Offset 0 is enough even for a numbered heading, since set_cursor moves it past the
        // number.
        set_cursor(p + 1, 0);
    }
}

void App::move_by_line(int d) {
    const auto [p, o] = cursor;
    const auto row = cursor_row(*this);
    if (!row) return;
    const LaidParagraph* laid = laid_paragraph(*this, p);

    // The goal is the horizontal position that a run of Up and Down presses aims for, so passing
    // through a short line doesn't lose it. It is measured on the first press only; a paragraph
    // set as a replacement gives 0.
    Length goal = 0;
    if (goal_x) {
        goal = *goal_x;
    } else if (!set_as_replacement(laid)) {
        goal = laid->lines[line_holding(laid->lines, o)].x_at_offset(o);
    }

    // Blank rows, mark lines and page breaks hold no caret.
    std::size_t r = *row;
    // The edge tests come before the step because `r` is unsigned: going up from row 0 would wrap.
    // Running off either end goes to the start or end of the piece.
    do {
        if (d < 0 && r == 0) {
            set_cursor(0, 0);
            return;
        }
        if (d > 0 && r + 1 >= rows.size()) {
            to_piece_end(*this);
            return;
        }
        r = d < 0 ? r - 1 : r + 1;
    } while (rows[r].kind != LayoutRow::LaidLine);

    const PlacedLine& placed = (*layout->pages)[rows[r].page].lines[rows[r].index];
    const std::size_t q = placed.paragraph;
    const LaidParagraph* target = laid_paragraph(*this, q);
    std::size_t offset = 0;
    // An empty or replaced paragraph, or one without that line, takes the cursor at offset 0.
    if (paragraph_len(q) > 0 && !set_as_replacement(target) && target != nullptr &&
        placed.line < target->lines.size()) {
        const Line& line = target->lines[placed.line];
        offset = std::min(paragraph_len(q), line.offset_at_x(goal));
        // Past the end of a hyphenated line the caret would show at the start of the next one.
        if (line.hyphenated && offset >= line.end) {
            // line_holding gives the offset at the break to the next line, so the cursor stops one
            // character earlier: a hyphenated line ending at 12 in plain letters gives 11.
            offset = line.end == 0 ? 0 : prev_char_boundary(paragraph_text(q), line.end);
        }
    }
    set_cursor(q, offset);
    // set_cursor has just cleared the goal, so it is stored again afterwards for the next press.
    goal_x = goal;
}

void App::move_by_page(int d) {
    const auto row = cursor_row(*this);
    if (!row || rows[*row].kind != LayoutRow::LaidLine) return;
    const PageList& pages = *layout->pages;
    // A page without flowed lines of the piece is passed over in the same direction.
    std::size_t page = rows[*row].page;
    do {
        if (d < 0 && page == 0) {
            set_cursor(0, 0);
            return;
        }
        if (d > 0 && page + 1 >= pages.size()) {
            to_piece_end(*this);
            return;
        }
        page = d < 0 ? page - 1 : page + 1;
    } while (pages[page].lines.empty());

    // The loop ends only on a page that has lines, so front() is valid. The cursor goes to the
    // start of that page's first line, whatever column it came from.
    const PlacedLine& first = pages[page].lines.front();
    const LaidParagraph* laid = laid_paragraph(*this, first.paragraph);
    std::size_t start = 0;
    if (laid != nullptr && first.line < laid->lines.size()) start = laid->lines[first.line].start;
    set_cursor(first.paragraph, std::min(start, paragraph_len(first.paragraph)));
}

void App::move_cursor(Key key, bool ctrl) {
    const auto [p, o] = cursor;
    const std::size_t last = doc.paragraphs.size() - 1;
    switch (key.tag) {
        case Key::Tag::Left:
            ctrl ? word_left(*this) : move_left();
            break;
        case Key::Tag::Right:
            if (ctrl) {
                // A plain Right first offers the key to accept_suggestion and moves only when that
                // returns false; with Ctrl no suggestion is taken.
                word_right(*this);
            } else if (!accept_suggestion(*this)) {
                move_right();
            }
            break;
        case Key::Tag::Up:
            if (ctrl) {
                set_cursor(o == 0 && p > 0 ? p - 1 : p, 0);
            } else {
                move_by_line(-1);
            }
            break;
        case Key::Tag::Down:
            if (!ctrl) {
                move_by_line(1);
            } else if (p < last) {
                set_cursor(p + 1, 0);
            } else {
                to_piece_end(*this);
            }
            break;
        case Key::Tag::Home:
            ctrl ? set_cursor(0, 0) : line_start(*this);
            break;
        case Key::Tag::End:
            ctrl ? to_piece_end(*this) : line_end(*this);
            break;
        case Key::Tag::PageUp:
            move_by_page(-1);
            break;
        case Key::Tag::PageDown:
            move_by_page(1);
            break;
        default:
            break;
    }
}

}  // namespace qw
