// Undo and redo: applying records, their inverses, groups that go back as one, and the scrapbook
// clips that follow the undo depth.
#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/fault.hpp"

namespace qw {

namespace {

// Steps a piece back and forth by exchanging ranges of paragraphs between the document and two
// stacks of records. undo and redo hand the stacks to apply_group in opposite order; it pops one
// joined group, has apply_undo_record put each record into the document, and pushes the returned
// inverses on the other stack. The size of the undo stack, counted in records and not in groups,
// is the depth that scrapbook clips are compared with, so it is read both before and after a group
// is applied.
std::optional<std::string_view> record_name(const UndoRecord& record) {
    return record.description ? record.description : undo_kind_name(record.kind);
}

bool above_and_at_most(const std::optional<std::size_t>& position, std::size_t low,
                       std::size_t high) {
    return position && *position > low && *position <= high;
}

void save_changed(App& app, const std::vector<std::size_t>& changed) {
    // Saving is best effort: the result of save_entry is dropped, so undo and redo carry on
    // whatever it reports.
    for (const std::size_t i : changed) (void)app.scrapbook.save_entry(i);
}

// Undo took the stack from `old_depth` down to `new_depth`.
void scrapbook_after_undo(App& app, std::size_t old_depth, std::size_t new_depth) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < app.scrapbook.entries.size(); ++i) {
        ScrapbookEntry& entry = app.scrapbook.entries[i];
        // The range is open below and closed above: going from depth 5 down to 3 undoes a paste
        // placed at 4 or 5, while one placed at 3 stands.
        if (entry.placed && above_and_at_most(entry.placed_depth, new_depth, old_depth)) {
            entry.placed = false;  // its paste was undone
            changed.push_back(i);
        }
        if (entry.cut_depth && *entry.cut_depth > new_depth) {
            // Worked out after the paste test, so a deleted clip whose paste was just undone
            // counts as not placed. With cut_depth 4 and placed_depth 5, going from 5 to 3 clears
            // placed and then sets it again.
            const bool deleted = entry.kind == ScrapKind::Deleted && !entry.placed;
            if (is_waiting_cut(entry) || deleted) {
                entry.placed = true;  // the cut or deleted text is back in the piece
                // Both steps can touch the same clip; indexes are added in rising order, so
                // checking the last one is enough to save it once.
                if (changed.empty() || changed.back() != i) changed.push_back(i);
            }
        }
    }
    save_changed(app, changed);
}

// Redo took the stack from `old_depth` up to `new_depth`.
void scrapbook_after_redo(App& app, std::size_t old_depth, std::size_t new_depth) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < app.scrapbook.entries.size(); ++i) {
        ScrapbookEntry& entry = app.scrapbook.entries[i];
        const bool cut_redone = above_and_at_most(entry.cut_depth, old_depth, new_depth);
        const bool paste_redone = above_and_at_most(entry.placed_depth, old_depth, new_depth);
        // Redoing from 3 to 5 over a cut at 4 leaves the clip unplaced again, unless its paste
        // lies in the same range, in which case it stays placed.
        if (entry.placed && entry.kind == ScrapKind::Cut && cut_redone && !paste_redone) {
            entry.placed = false;
            changed.push_back(i);
        } else if (!entry.placed && paste_redone) {
            entry.placed = true;
            changed.push_back(i);
        }
    }
    save_changed(app, changed);
}

// Takes records off `from` while they are joined, applies them and pushes their inverses on `to`
// as one group. Returns the group's description.
std::optional<std::string_view> apply_group(App& app, std::vector<UndoRecord>& from,
                                            std::vector<UndoRecord>& to) {
    std::optional<std::string_view> description;
    std::vector<UndoRecord> inverses;
    for (;;) {
        // The caller must pass a `from` that is not empty, as undo and redo do by returning early.
        UndoRecord record = std::move(from.back());
        from.pop_back();
        if (!description) description = record_name(record);
        const bool joined = record.joined;
        UndoRecord inverse = apply_undo_record(app, std::move(record));
        // A joined record belongs with the one beneath it. Undoing A, B, C with C on top pushes
        // C', B', A', where C' alone is unjoined, so redo starts at A' and stops after C',
        // restoring the first order.
        inverse.joined = !inverses.empty();
        inverses.push_back(std::move(inverse));
        if (!joined || from.empty()) break;
    }
    for (UndoRecord& inverse : inverses) {
        // Inverses come back with the kind Other, so the group's name is copied to them for the
        // next undo or redo to report.
        inverse.description = description;
        to.push_back(std::move(inverse));
    }
    return description;
}

}  // namespace

UndoRecord apply_undo_record(App& app, UndoRecord record) {
    auto& paragraphs = app.doc.paragraphs;
    if (record.first + record.count > paragraphs.size()) {
        internal_fault("an undo record reaches past the end of the piece");
    }
    const auto from = paragraphs.begin() + static_cast<std::ptrdiff_t>(record.first);
    const auto to = from + static_cast<std::ptrdiff_t>(record.count);

    UndoRecord inverse;
    // The old paragraphs are moved out before the erase destroys them. Replacing 1 paragraph at
    // index 2 with 3 gives an inverse that holds the 1 old paragraph, with first 2 and count 3.
    inverse.paragraphs.assign(std::make_move_iterator(from), std::make_move_iterator(to));
    const std::size_t put_in = record.paragraphs.size();
    paragraphs.erase(from, to);
    // The erase invalidated `from` and `to`, so the place is counted again from begin().
    paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(record.first),
                      std::make_move_iterator(record.paragraphs.begin()),
                      std::make_move_iterator(record.paragraphs.end()));
    if (record.metadata) {
        // After the swap the record holds the metadata the document had, which is what the inverse
        // must bring back.
        std::swap(*record.metadata, app.doc.metadata);
        inverse.metadata = std::move(record.metadata);
    }
    inverse.first = record.first;
    inverse.count = put_in;
    // Taken before set_cursor moves it, so applying the inverse returns the cursor to where it
    // stood.
    inverse.cursor = app.cursor;
    inverse.kind = UndoKind::Other;

    app.apply_preset();
    app.typesetter.note_edit(ParagraphEdit{record.first, record.count, put_in});
    app.anchor.reset();
    app.after_edit();
    // The recorded cursor is clamped to the text as it now is; this relies on the piece still
    // having at least one paragraph.
    const std::size_t p = std::min(record.cursor.paragraph, paragraphs.size() - 1);
    app.set_cursor(p, std::min(record.cursor.offset, paragraphs[p].len()));
    return inverse;
}

void undo(App& app) {
    if (app.undo_stack.empty()) {
        app.status = "Nothing to undo";
        return;
    }
    const std::size_t old_depth = app.undo_stack.size();
    const auto description = apply_group(app, app.undo_stack, app.redo_stack);
    if (description) app.status = fmt::format("Undid: {}", *description);
    app.fresh_heading.reset();
    app.mark_modified();
    scrapbook_after_undo(app, old_depth, app.undo_stack.size());
}

void redo(App& app) {
    if (app.redo_stack.empty()) {
        app.status = "Nothing to redo";
        return;
    }
    // Depth is the undo stack's size here too, although the records come off the redo stack; it
    // grows as the inverses are pushed.
    const std::size_t old_depth = app.undo_stack.size();
    const auto description = apply_group(app, app.redo_stack, app.undo_stack);
    if (description) app.status = fmt::format("Redid: {}", *description);
    app.fresh_heading.reset();
    app.mark_modified();
    scrapbook_after_redo(app, old_depth, app.undo_stack.size());
}

}  // namespace qw
