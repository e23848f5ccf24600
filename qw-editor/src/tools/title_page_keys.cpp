// The keys of the title page, on its card and on the writing view's title-page line.
#include <algorithm>

#include "qw/app.hpp"
#include "qw/tools/title_page.hpp"

namespace qw {

namespace {

using Tag = Key::Tag;

bool is_f(const KeyEvent& key, std::uint8_t n) {
    return key.key.tag == Tag::F && key.key.number == n;
}

bool bare(const KeyEvent& key) {
    return !key.ctrl && !key.alt && !key.shift;
}

// A row opened on the card: its text all selected, the cursor at the end.
void open_card_row(App& app, const TitlePageRow& row) {
    app.screen = Screen::Field{Field::with_text(title_page_field_text(app, row.first, row.second)),
                               row.first, row.second};
    app.refresh_field_scroll(row.first);
}

// The title or the name opened on the title-page line, nothing selected.
void open_line_field(App& app, FieldKind kind, std::string text, bool cursor_at_end) {
    Field field;
    field.text = std::move(text);
    field.cursor = cursor_at_end ? field.text.size() : 0;
    app.screen = Screen::Field{std::move(field), kind, 0};
    app.refresh_field_scroll(kind);
}

// The field edited by a key it takes as its own, the prompt put back on the same row.
void edit_field(App& app, FieldKind kind, std::uint8_t contact_line, Field field,
                const KeyEvent& key) {
    app.field_clipboard(kind, field, key);
    app.screen = Screen::Field{std::move(field), kind, contact_line};
    app.refresh_field_scroll(kind);
}

// Handles Done, Cancel and moving between rows itself; every other key goes to edit_field.
void card_key(App& app, FieldKind kind, std::uint8_t contact_line, Field field,
              const KeyEvent& key) {
    const Tag tag = key.key.tag;
    if ((tag == Tag::Enter && !key.alt) || (is_f(key, 2) && bare(key))) {
        // The focused row is stored before the commit, so its text is part of the same undo step
        // as the rows left earlier.
        app.set_title_page_field(kind, contact_line, field.text);
        app.commit_title_page();
        app.screen = Screen::Writing{};
        app.status = "Title page set. It opens PDF and Word exports";
        return;
    }
    if (tag == Tag::Esc || (is_f(key, 7) && bare(key))) {
        app.cancel_title_page();
        return;
    }
    // Ctrl+Tab still moves forward, while Ctrl+Shift+Tab matches neither direction and goes to the
    // field.
    const bool next = (tag == Tag::Tab && !key.alt && !key.shift) || (tag == Tag::Down && !key.alt);
    const bool before =
        (tag == Tag::Tab && key.shift && !key.ctrl && !key.alt) || (tag == Tag::Up && !key.alt);
    if (next || before) {
        const std::vector<TitlePageRow> rows = title_page_rows(app.preset());
        const auto here = std::ranges::find_if(rows, [&](const TitlePageRow& row) {
            return row.first == kind && (kind != FieldKind::MetaContact || row.second == contact_line);
        });
        const std::size_t at = here == rows.end() ? 0 : static_cast<std::size_t>(here - rows.begin());
        // Both directions wrap. Going back adds the size less one instead of subtracting, since
        // the index is unsigned: with seven rows, back from 0 gives 6 % 7 = 6, and on from 6 gives
        // 7 % 7 = 0.
        const std::size_t to = next ? (at + 1) % rows.size() : (at + rows.size() - 1) % rows.size();
        // Stored before the next row opens, because the card draws the rows out of focus from the
        // metadata. This also stores a suggestion that was left as it stood.
        app.set_title_page_field(kind, contact_line, field.text);
        open_card_row(app, rows[to]);
        return;
    }
    edit_field(app, kind, contact_line, std::move(field), key);
}

// The line has two fields, title and name, and switches between them with Tab or by moving past
// the edge where they meet. Each switch applies the current field first, then reads the other one
// afresh.
void line_key(App& app, FieldKind kind, std::uint8_t contact_line, Field field,
              const KeyEvent& key) {
    const Tag tag = key.key.tag;
    const bool held = key.ctrl || key.shift;
    const bool author = kind == FieldKind::MetaAuthor;
    if ((tag == Tag::Enter && !key.alt) || (is_f(key, 2) && !key.alt) ||
        (tag == Tag::Down && !key.alt && !held)) {
        app.finish_title_page(kind, contact_line, field);
        return;
    }
    if (tag == Tag::Esc || (is_f(key, 7) && !key.alt)) {
        // Cancelling leaves the cursor where it was, so the line moves it to the start of the text
        // itself.
        app.cancel_title_page();
        app.set_cursor(0, 0);
        return;
    }
    if (tag == Tag::Tab && !key.alt) {
        app.apply_title_or_author(kind, contact_line, field);
        if (author)
            open_line_field(app, FieldKind::MetaTitle, app.piece_title().value_or(""), true);
        else
            open_line_field(app, FieldKind::MetaAuthor, metadata_author(app.doc.metadata), true);
        return;
    }
    if (!held && !key.alt) {
        const bool nothing_selected = !field.anchor;
        // Left from the very start of the name crosses to the end of the title, and Right from the
        // end of the title to the start of the name. With text selected the key goes to the field
        // instead.
        if (tag == Tag::Left && author && field.cursor == 0 && nothing_selected) {
            app.apply_title_or_author(kind, contact_line, field);
            open_line_field(app, FieldKind::MetaTitle, app.piece_title().value_or(""), true);
            return;
        }
        if (tag == Tag::Right && kind == FieldKind::MetaTitle &&
            field.cursor == field.text.size() && nothing_selected) {
            app.apply_title_or_author(kind, contact_line, field);
            open_line_field(app, FieldKind::MetaAuthor, metadata_author(app.doc.metadata), false);
            return;
        }
        // There is nothing above the title-page line, so the field is put back unchanged.
        if (tag == Tag::Up) {
            app.screen = Screen::Field{std::move(field), kind, contact_line};
            return;
        }
    }
    edit_field(app, kind, contact_line, std::move(field), key);
}

}  // namespace

// The flag set when the title page was opened chooses the handler. The field comes by value, so a
// handler can change it and move it into the new screen.
void App::title_page_key(FieldKind kind, std::uint8_t contact_line, Field field,
                         const KeyEvent& key) {
    if (title_page_on_prompt_line)
        line_key(*this, kind, contact_line, std::move(field), key);
    else
        card_key(*this, kind, contact_line, std::move(field), key);
}

}  // namespace qw
