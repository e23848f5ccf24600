// The title page filled in on its card or on the writing view's title-page line: the rows and
// their texts, the card, and turning what was typed into one undoable change.
#include "qw/tools/title_page.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/storage/text.hpp"
#include "qw/tools/card.hpp"
#include "qw/unicode.hpp"

namespace qw {

namespace {

constexpr std::size_t kLabelWidth = 12;  // characters, "Your name" and a space or three
constexpr std::string_view kContactSeparator = " / ";

// Returns at least one line: an empty value gives one empty string. Empty lines in the middle
// survive, so "A /  / B" gives "A", "" and "B", and the third stays the third.
std::vector<std::string> split_contact(std::string_view value) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t at = value.find(kContactSeparator);
        lines.emplace_back(value.substr(0, at));
        if (at == std::string_view::npos) break;
        value.remove_prefix(at + kContactSeparator.size());
    }
    return lines;
}

// The pointer leads into the map itself, so it must not be used after that key is erased or the
// metadata replaced.
const std::string* value_of(const Metadata& metadata, const char* key) {
    const auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

std::string_view row_label(const TitlePageRow& row) {
    switch (row.first) {
        case FieldKind::MetaTitle:
            return "Title";
        case FieldKind::MetaAuthor:
            return "Your name";
        case FieldKind::MetaContact:
            // The four contact rows share one label, shown beside the first.
            return row.second == 0 ? "Contact" : "";
        case FieldKind::MetaDraft:
            return "Draft";
        default:
            return "";
    }
}

}  // namespace

// The order here is both the order drawn on the card and the order Tab and the arrows walk. A
// screenplay preset with contact details gives seven rows: title, name, four contact lines and
// draft.
std::vector<TitlePageRow> title_page_rows(const Preset& preset) {
    std::vector<TitlePageRow> rows{{FieldKind::MetaTitle, 0}, {FieldKind::MetaAuthor, 0}};
    if (title_page_has_contact(preset))
        for (std::uint8_t line = 0; line < 4; ++line) rows.emplace_back(FieldKind::MetaContact, line);
    if (preset.screenplay) rows.emplace_back(FieldKind::MetaDraft, 0);
    return rows;
}

std::string metadata_author(const Metadata& metadata) {
    const std::string* author = value_of(metadata, "author");
    return author ? *author : std::string();
}

// Gives what a card row shows before it is edited: the piece's own metadata first, then a
// suggestion where there is one. Nothing is stored here; a suggestion reaches the metadata when
// the card's row is left or Done is pressed.
std::string title_page_field_text(const App& app, FieldKind kind, std::uint8_t contact_line) {
    const Metadata& metadata = app.doc.metadata;
    switch (kind) {
        case FieldKind::MetaTitle:
            // An empty title counts as none and falls back to the file's name, unlike the author
            // and draft below.
            if (const std::string* title = value_of(metadata, "title"); title && !title->empty())
                return *title;
            if (app.path && !app.path->stem().empty()) return path_text(app.path->stem());
            return {};
        case FieldKind::MetaAuthor:
            // A name that is present but empty is returned as it is, so a writer who cleared it
            // for this piece doesn't get the one from Settings back.
            if (const std::string* author = value_of(metadata, "author")) return *author;
            return app.settings.author.value_or("");
        case FieldKind::MetaContact: {
            const std::string* contact = value_of(metadata, "contact");
            if (!contact || trim_white_space(*contact).empty()) return {};
            std::vector<std::string> lines = split_contact(*contact);
            return contact_line < lines.size() ? std::move(lines[contact_line]) : std::string();
        }
        case FieldKind::MetaDraft:
            if (const std::string* draft = value_of(metadata, "draft")) return *draft;
            return fmt::format("First draft, {}", todays_date_text());
        default:
            return {};
    }
}

// Draws the focused row from the live field and the others from the metadata. That works because
// card_key stores a row before it opens another, so the rows not in focus are up to date.
View title_author_card(App& app, std::size_t height, FieldKind focused,
                       std::uint8_t focused_line, const Field& field) {
    Card card = card_with_heading(card_width(app), "Title and author");
    for (const TitlePageRow& row : title_page_rows(app.preset())) {
        // The contact rows have the same kind, so the line number must match too, or all four
        // would show the field being typed.
        const bool here =
            row.first == focused && (row.first != FieldKind::MetaContact || row.second == focused_line);
        if (here) {
            card.field_row(row_label(row), kLabelWidth, field, true);
        } else {
            Field shown;
            shown.text = title_page_field_text(app, row.first, row.second);
            card.field_row(row_label(row), kLabelWidth, shown, false);
        }
    }
    card.blank();
    std::string_view heads;
    switch (running_head_kind(app.preset())) {
        case 1:
            heads = "Your surname also heads each page. ";
            break;
        case 2:
            heads = "Your name also heads the left-hand pages. ";
            break;
        default:
            break;
    }
    card.wrap_text(fmt::format("{}The title page opens PDF and Word exports.", heads));
    card.blank();
    card.line("Next (⇥)  \u00B7  Done (↵)  \u00B7  Cancel (Esc)");
    card.rule("└", "┘");
    return card_view(app, height, card, false, false);
}

void App::edit_title_page() {
    // A piece no save can keep gets no title page to fill in.
    if (refuse_read_only(*this)) return;
    // This copy is what commit_title_page and cancel_title_page compare with and go back to, so it
    // is taken before any row can change the metadata.
    title_page_backup = doc.metadata;
    title_page_on_prompt_line = false;
    screen = Screen::Field{Field::with_text(title_page_field_text(*this, FieldKind::MetaTitle, 0)),
                           FieldKind::MetaTitle, 0};
    refresh_field_scroll(FieldKind::MetaTitle);
}

void App::up_to_title_page() {
    if (refuse_read_only(*this)) return;
    title_page_backup = doc.metadata;
    title_page_on_prompt_line = true;
    anchor.reset();
    status.reset();
    Field field;
    // The line opens with the piece's title or nothing, without the file-name suggestion the card
    // gives, so the suggestion can't be stored as though it had been typed.
    field.text = piece_title().value_or("");
    field.cursor = field.text.size();
    screen = Screen::Field{std::move(field), FieldKind::MetaTitle, 0};
    refresh_field_scroll(FieldKind::MetaTitle);
}

// Puts one row's text into the metadata and makes no undo record; commit_title_page makes a single
// one for the whole visit. A contact row replaces its own line within the joined value and leaves
// the others alone.
void App::set_title_page_field(FieldKind kind, std::uint8_t contact_line, std::string_view text) {
    std::string key;
    std::string value(text);
    switch (kind) {
        case FieldKind::MetaTitle:
            key = "title";
            break;
        case FieldKind::MetaAuthor:
            key = "author";
            break;
        case FieldKind::MetaDraft:
            key = "draft";
            break;
        case FieldKind::MetaContact: {
            key = "contact";
            std::vector<std::string> lines;
            if (const std::string* present = value_of(doc.metadata, "contact");
                present && !trim_white_space(*present).empty())
                lines = split_contact(*present);
            if (lines.size() <= contact_line) lines.resize(std::size_t{contact_line} + 1);
            lines[contact_line] = std::string(trim_white_space(text));
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
            value.clear();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) value += kContactSeparator;
                value += lines[i];
            }
            break;
        }
        default:
            return;
    }
    const auto it = doc.metadata.find(key);
    // An unchanged value returns before mark_modified, so walking through the rows doesn't mark
    // the piece as changed.
    if (it != doc.metadata.end() && it->second == value) return;
    // An empty contact isn't added where there was none. An empty title, name or draft is stored,
    // and for the name and draft that holds back the suggestion.
    if (it == doc.metadata.end() && value.empty() && key == "contact") return;
    doc.metadata[key] = std::move(value);
    mark_modified();
    after_edit();
}

// Compares with the text the line was opened with, so a name or title left untouched is not
// written. In particular, a piece with no author doesn't gain an empty one by being tabbed
// through.
void App::apply_title_or_author(FieldKind kind, std::uint8_t contact_line, const Field& field) {
    const std::string now = kind == FieldKind::MetaAuthor ? metadata_author(doc.metadata)
                                                          : piece_title().value_or("");
    if (field.text != now) set_title_page_field(kind, contact_line, field.text);
}

void App::finish_title_page(FieldKind kind, std::uint8_t contact_line, const Field& field) {
    apply_title_or_author(kind, contact_line, field);
    // Worked out before commit_title_page, which takes the backup away.
    const bool changed = title_page_backup && doc.metadata != *title_page_backup;
    commit_title_page();
    screen = Screen::Writing{};
    set_cursor(0, 0);
    if (changed) status = "Title page set. It opens PDF and Word exports";
}

// Turns everything changed since the title page opened into one undo step. The rows have already
// written their texts to the metadata, so the focused row must be stored before this is called.
void App::commit_title_page() {
    title_page_on_prompt_line = false;
    std::optional<Metadata> backup = std::move(title_page_backup);
    // Moving from an optional leaves it engaged, so it is reset to show that no title page is
    // open.
    title_page_backup.reset();
    if (!backup || doc.metadata == *backup) return;
    // The record brings back the title page as it was when it opened, not as Done found it.
    if (!begin_edit(*this, {.first = 0,
                            .touched = 0,
                            .kind = UndoKind::Other,
                            .description = "title page",
                            .with_metadata = true}))
        return;
    // By now the metadata holds the new texts, so the record just made by begin_edit is given the
    // copy from the opening instead.
    undo_stack.back().metadata = std::move(*backup);
    apply_preset();
    // The selection is put back after finish_edit, so filling in the title page leaves it as it
    // was.
    const std::optional<Position> selection_anchor = anchor;
    finish_edit(*this, 0, cursor, {.renumber = false});
    anchor = selection_anchor;
}

// Rows already left have changed the metadata, so cancelling has to restore the copy rather than
// just drop the field. If nothing differs, the piece is not marked as modified.
void App::cancel_title_page() {
    title_page_on_prompt_line = false;
    std::optional<Metadata> backup = std::move(title_page_backup);
    title_page_backup.reset();
    if (backup && doc.metadata != *backup) {
        doc.metadata = std::move(*backup);
        mark_modified();
        after_edit();
    }
    screen = Screen::Writing{};
    status = "The title page is as it was";
}

}  // namespace qw
