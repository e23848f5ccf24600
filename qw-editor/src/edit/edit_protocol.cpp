// The one order of steps every change to the paragraphs follows, the modified flag and laying
// the piece out again after a change.
#include <algorithm>
#include <memory>
#include <utility>

#include "qw/app.hpp"
#include "qw/edit/clock.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/fault.hpp"
#include "qw/view/missing_glyphs.hpp"

namespace qw {

namespace {

// The oldest record left the stack: every depth counted from the bottom moves down by one.
void shift_depths_down(App& app) {
    if (app.saved_depth) {
        if (*app.saved_depth == 0) {
            app.saved_depth.reset();
        } else {
            --*app.saved_depth;
        }
    }
    for (ScrapbookEntry& entry : app.scrapbook.entries) {
        for (std::optional<std::size_t>* position : {&entry.cut_depth, &entry.placed_depth}) {
            if (*position && **position > 0) --**position;
        }
    }
}

// Undo positions that lay in the redo history can no longer be reached.
void clear_redo(App& app) {
    if (app.redo_stack.empty()) return;
    const std::size_t depth = app.undo_stack.size();
    for (ScrapbookEntry& entry : app.scrapbook.entries) {
        if (!entry.placed && entry.placed_depth && *entry.placed_depth >= depth) {
            entry.placed_depth.reset();
        }
        if (entry.placed && entry.kind == ScrapKind::Cut && entry.cut_depth &&
            *entry.cut_depth >= depth) {
            entry.cut_depth.reset();
        }
    }
    app.redo_stack.clear();
}

}  // namespace

std::optional<std::string_view> undo_kind_name(UndoKind kind) {
    switch (kind) {
        case UndoKind::Typing:
            return "typing";
        case UndoKind::Deleting:
            return "deleting";
        case UndoKind::Other:
            break;
    }
    return {};
}

bool refuse_read_only(App& app) {
    if (app.newer_format) {
        app.status =
            "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)";
        return true;
    }
    if (app.unreadable) {
        app.status =
            "Part of this file can't be read, so it's left as it is: Save a copy (Ctrl+Shift+S) "
            "to work on it";
        return true;
    }
    return false;
}

bool can_extend_top_record(const App& app, UndoKind kind) {
    if (!app.typing_run || app.undo_stack.empty()) return false;
    const UndoRecord& top = app.undo_stack.back();
    if (top.kind != kind || top.first != app.cursor.paragraph || top.count != 1) return false;
    // At the saved depth the top record is what the file holds: extending it would leave the
    // piece looking saved while the file lacks the new text.
    return !(app.saved_depth && *app.saved_depth == app.undo_stack.size());
}

bool begin_edit(App& app, const EditStart& start) {
    if (refuse_read_only(app)) return false;
    app.style_switch.reset();
    if (app.saved_depth && *app.saved_depth > app.undo_stack.size()) app.saved_depth.reset();
    if (start.first + start.touched > app.doc.paragraphs.size()) {
        internal_fault("an edit records paragraphs past the end of the piece");
    }
    app.edit_under_way = ParagraphEdit{start.first, start.touched, 0};
    if (start.extend_top) return true;

    UndoRecord record;
    if (start.with_metadata) record.metadata = app.doc.metadata;
    const auto from = app.doc.paragraphs.begin() + static_cast<std::ptrdiff_t>(start.first);
    record.paragraphs.assign(from, from + static_cast<std::ptrdiff_t>(start.touched));
    record.first = start.first;
    record.cursor = app.cursor;
    record.description = start.description;
    record.kind = start.kind;
    app.undo_stack.push_back(std::move(record));
    ++app.undo_pushes;
    if (app.undo_stack.size() > kUndoLimit) {
        app.undo_stack.erase(app.undo_stack.begin());
        shift_depths_down(app);
    }
    return true;
}

void finish_edit(App& app, std::size_t count_now, Position cursor, EditEnd end) {
    if (app.doc.paragraphs.empty()) {
        app.doc.paragraphs.push_back(Paragraph{});
        count_now += 1;
        cursor = {0, 0};
    }
    // Only the edit's own paragraphs need comparing when the piece is laid out again.
    std::optional<ParagraphEdit> edit = std::exchange(app.edit_under_way, std::nullopt);
    if (edit) {
        edit->inserted = count_now;
        app.typesetter.note_edit(*edit);
    }
    const std::shared_ptr<const PageLayout> before = app.layout;
    if (!app.undo_stack.empty()) app.undo_stack.back().count = count_now;
    clear_redo(app);
    app.mark_modified();
    app.anchor.reset();
    app.after_edit();
    app.set_cursor(cursor.paragraph, cursor.offset);
    if (end.renumber) app.renumber_chapters();
    app.typing_run = false;
    if (end.message) app.status = std::move(end.message);
    // Said when the piece first holds such characters, over the edit's own message.
    if (edit && edit_brings_missing_glyphs(before.get(), *app.layout, *edit))
        app.status = std::string(missing_glyphs_notice);
}

void App::mark_modified() {
    ++edit_count;
    const bool was = modified;
    modified = always_modified || !saved_depth || undo_stack.size() != *saved_depth;
    if (!was && modified) modified_since = monotonic_now();
}

std::shared_ptr<const PageLayout> paginate_signed(App& app, const LetterSigner& sign) {
    const bool may_sign =
        app.preset().letter && !app.letter_doc && !app.doc.metadata.contains("signature");
    if (!may_sign) return app.typesetter.paginate(app.doc);

    // The marks are this copy's, for the layout only: each key goes back exactly as it was.
    static constexpr std::string_view keys[] = {"signature", "signature-of"};
    std::optional<std::string> before[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (const auto it = app.doc.metadata.find(std::string(keys[i]));
            it != app.doc.metadata.end()) {
            before[i] = it->second;
        }
    }
    const bool signed_ = sign(app.doc);
    auto layout = app.typesetter.paginate(app.doc);
    if (signed_) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (before[i]) {
                app.doc.metadata[std::string(keys[i])] = *before[i];
            } else {
                app.doc.metadata.erase(std::string(keys[i]));
            }
        }
    }
    return layout;
}

void App::after_edit() {
    auto fresh = paginate_signed(*this, [this](Document& doc) { return sign_letter(doc); });
    const bool same_pages = layout && fresh->pages == layout->pages;
    layout = std::move(fresh);
    layout_cache.clear();
    update_word_total();
    if (!same_pages) build_rows();
}

}  // namespace qw
