// Backspace, Delete and deleting by words. At a paragraph's edge they join paragraphs keeping
// the right kind, step over a chapter heading's label and into a heading instead of swallowing
// it, and take out a letter's empty closing and signature together.
#include "qw/edit/deleting.hpp"

#include <algorithm>
#include <string>

#include "qw/app.hpp"
#include "qw/edit/cursor.hpp"
#include "qw/edit/delete.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

// Backspace, delete_forward and delete_word each spend the key on a selection first, then look at
// chapter numbers and labels, and only then touch plain text. delete_word passes paragraph edges
// and label edges on to the other two, and both of those join paragraphs through
// join_with_previous. Changes to the text sit between begin_edit and finish_edit, and when
// begin_edit refuses, the text stays as it was.
bool is_heading(ParagraphKind kind) {
    return kind == ParagraphKind::Part || kind == ParagraphKind::Chapter;
}

bool white_at(std::string_view text, std::size_t offset) {
    return offset < text.size() && is_white_space(decode_utf8_at(text, offset).code_point);
}

// The selection went, or there was one and it stays (refused): either way the key is spent.
bool selection_spent(App& app) {
    // Read before deleting, since a finished edit clears the anchor and the selection with it.
    const bool selecting = app.selection_range().has_value();
    return app.delete_selected_text(true) || selecting;
}

// Deletes [from, to) of paragraph p; a run of single characters is one undo step.
void delete_character(App& app, std::size_t p, std::size_t from, std::size_t to) {
    if (!begin_edit(app, {.first = p,
                          .touched = 1,
                          .kind = UndoKind::Deleting,
                          .extend_top = can_extend_top_record(app, UndoKind::Deleting)})) {
        return;
    }
    app.doc.paragraphs[p].delete_range(from, to);
    finish_edit(app, 1, {p, from});
    // finish_edit has just cleared this flag; can_extend_top_record needs it set to let the next
    // deletion join the same undo record.
    app.typing_run = true;
}

// One edit (kind Other, a record of its own) taking [from, to) out of paragraph p.
void delete_span(App& app, std::size_t p, std::size_t from, std::size_t to) {
    if (!begin_edit(app, {.first = p, .touched = 1})) return;
    app.doc.paragraphs[p].delete_range(from, to);
    finish_edit(app, 1, {p, from});
}

}  // namespace

// Needs i of at least 1. Normally the earlier paragraph keeps its kind and takes in the text of
// paragraph i.
void join_with_previous(App& app, std::size_t i) {
    if (!begin_edit(app, {.first = i - 1, .touched = 2})) return;
    auto& paragraphs = app.doc.paragraphs;
    const auto at = paragraphs.begin() + static_cast<std::ptrdiff_t>(i);
    Paragraph& before = paragraphs[i - 1];
    // An empty paragraph or a scene break has no text to join to, so it is removed and paragraph i
    // keeps its own kind.
    if (before.len() == 0 || before.kind == ParagraphKind::SceneBreak) {
        paragraphs.erase(at - 1);
        finish_edit(app, 1, {i - 1, 0});
        return;
    }
    // Taken before the runs are appended, because afterwards the length would no longer mark the
    // seam where the cursor goes.
    const std::size_t join = before.len();
    before.append_runs(std::move(paragraphs[i].runs));
    paragraphs.erase(at);
    finish_edit(app, 1, {i - 1, join});
}

// `e` is the colon's offset. "One: Dawn" has a title, so the cursor only steps to 3; "One: " has
// none, so bytes 3 to 5 go and "One" is left.
void drop_label_separator(App& app, std::size_t p, std::size_t e) {
    const std::size_t length = app.paragraph_len(p);
    if (length > e + 2) {
        app.set_cursor(p, e);
        return;
    }
    delete_span(app, p, e, length);
}

// Paragraph i is the closing and i + 1 the signature; p comes before them and keeps the cursor at
// `length`. With i = p + 1, three paragraphs are recorded and one remains.
void remove_empty_closing(App& app, std::size_t p, std::size_t i, std::size_t length) {
    if (!begin_edit(app, {.first = p, .touched = i + 2 - p})) return;
    auto& paragraphs = app.doc.paragraphs;
    const auto at = paragraphs.begin() + static_cast<std::ptrdiff_t>(i);
    paragraphs.erase(at, at + 2);
    finish_edit(app, i - p, {p, length});
}

void drop_title_label(App& app) {
    const std::size_t p = app.fresh_heading.value_or(app.cursor.paragraph);
    // Cleared before the checks, so a fresh heading gets this treatment once even if nothing is
    // removed.
    app.fresh_heading.reset();
    if (p >= app.doc.paragraphs.size()) return;
    const Paragraph& heading = app.doc.paragraphs[p];
    const std::string text = heading.text();
    if (heading.kind != ParagraphKind::Chapter || text.size() <= 1 || !text.ends_with(": ")) {
        return;
    }
    Position cursor = app.cursor;
    const std::size_t end = text.size() - 2;
    // Keeps the cursor out of the part being cut: "Chapter 3: " is 11 bytes long, so a cursor at
    // 11 moves to 9.
    if (cursor.paragraph == p) cursor.offset = std::min(cursor.offset, end);
    if (!begin_edit(app, {.first = p, .touched = 1})) return;
    app.doc.paragraphs[p].delete_range(end, text.size());
    finish_edit(app, 1, cursor);
}

void backspace(App& app) {
    if (selection_spent(app)) return;
    const auto [p, o] = app.cursor;
    const auto& paragraphs = app.doc.paragraphs;

    // Comes before the plain character case, which would otherwise eat into the number. The one
    // thing Backspace may take here is the unused ": " of a heading just made.
    if (const auto number = app.chapter_number_prefix(p); number && *number >= o) {
        const std::string text = app.paragraph_text(p);
        if (app.fresh_heading == p && paragraphs[p].kind == ParagraphKind::Chapter &&
            text.size() > 1 && text.ends_with(": ")) {
            drop_title_label(app);
        } else {
            app.status = std::string(chapter_number_refusal);
        }
        return;
    }
    if (const auto e = app.heading_label_end(p); e && o == *e + 2) {
        drop_label_separator(app, p, *e);
        return;
    }
    if (o > 0) {
        delete_character(app, p, prev_char_boundary(app.paragraph_text(p), o), o);
        return;
    }
    if (p == 0) return;

    const Paragraph& here = paragraphs[p];
    const Paragraph& before = paragraphs[p - 1];
    // Text after a heading does not run into it: the first Backspace goes to the heading's end.
    if (is_heading(before.kind) && !is_heading(here.kind) && here.len() > 0) {
        app.set_cursor(p - 1, before.len());
        return;
    }
    if (app.preset().letter) {
        const auto empty_of = [&](std::size_t i, ParagraphKind kind) {
            return i < paragraphs.size() && paragraphs[i].kind == kind && paragraphs[i].len() == 0;
        };
        // An empty signature stays in place and the cursor steps back into the closing.
        if (empty_of(p, ParagraphKind::Signature) && before.kind == ParagraphKind::Closing) {
            app.set_cursor(p - 1, before.len());
            return;
        }
        // The pair goes together only when no second signature follows, which would be left
        // without its closing.
        if (empty_of(p, ParagraphKind::Closing) && empty_of(p + 1, ParagraphKind::Signature) &&
            (p + 2 >= paragraphs.size() || paragraphs[p + 2].kind != ParagraphKind::Signature)) {
            remove_empty_closing(app, p - 1, p, before.len());
            return;
        }
    }
    join_with_previous(app, p);
}

void delete_forward(App& app) {
    if (selection_spent(app)) return;
    const auto [p, o] = app.cursor;
    const auto& paragraphs = app.doc.paragraphs;
    const std::size_t length = app.paragraph_len(p);

    if (const auto e = app.heading_label_end(p); e && o == *e) {
        if (length == *e + 2) {
            drop_label_separator(app, p, *e);
        } else {
            app.set_cursor(p, *e + 2);
        }
        return;
    }
    if (o < length) {
        delete_character(app, p, o, next_char_boundary(app.paragraph_text(p), o));
        return;
    }
    if (p + 1 >= paragraphs.size()) return;
    const Paragraph& here = paragraphs[p];
    const Paragraph& next = paragraphs[p + 1];
    // Only when both have text does the cursor just step over; an empty heading is removed by the
    // join below, and the next paragraph keeps its kind.
    if (is_heading(here.kind) && !is_heading(next.kind) && here.len() > 0 && next.len() > 0) {
        app.set_cursor(p + 1, 0);
        return;
    }
    join_with_previous(app, p + 1);
}

void delete_word(App& app, bool forward) {
    if (selection_spent(app)) return;
    const auto [p, o] = app.cursor;
    const std::string text = app.paragraph_text(p);
    const auto label = app.heading_label_end(p);

    if (forward) {
        // At the paragraph's end or before a label's colon there is no word to take, so the rules
        // of plain Delete apply.
        if (o >= text.size() || (label && o == *label)) {
            delete_forward(app);
            return;
        }
        std::size_t end = o;
        while (end < text.size() && !white_at(text, end)) end = next_char_boundary(text, end);
        while (white_at(text, end)) end = next_char_boundary(text, end);
        // Stops the deletion before the colon: from 0 in "One: Dawn" the word and space would
        // reach 5, but only 0 to 3 go.
        if (label && *label > o && *label < end) end = *label;
        delete_span(app, p, o, end);
        return;
    }

    if (o == 0 || (label && o == *label + 2)) {
        backspace(app);
        return;
    }
    // Takes the white space before the cursor along with the word: in "one two " from 8, `end`
    // backs up to 7, the word starts at 4, and 4 to 8 go.
    std::size_t end = o;
    while (end > 0 && white_at(text, prev_char_boundary(text, end))) {
        end = prev_char_boundary(text, end);
    }
    std::size_t start = after_last_white_before(text, end);
    // The automatic chapter number is the piece's: the word deletion stops after it.
    if (const auto number = app.chapter_number_prefix(p)) {
        if (o <= *number) {
            backspace(app);
            return;
        }
        start = std::max(start, *number);
    }
    delete_span(app, p, start, o);
}

}  // namespace qw
