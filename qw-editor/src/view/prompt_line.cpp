// The prompt line of the writing screen and the screens drawn over it.
#include "qw/view/prompt_line.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/unicode.hpp"
#include "qw/view/counts.hpp"
#include "qw/view/status.hpp"
#include "qw/view/writing_helpers.hpp"

namespace qw {

namespace {

constexpr std::string_view kSeparator = "  \u00B7  ";

// The prefilled value the prompt offers, selected whole.
bool whole_text_selected(const Field& field) {
    // The selection may have been made in either direction: for a text of 5 bytes, anchor 0 with
    // cursor 5 and anchor 5 with cursor 0 both count. An empty text never does.
    if (!field.anchor || field.text.empty() || *field.anchor == field.cursor) return false;
    const std::size_t a = *field.anchor;
    const std::size_t b = field.cursor;
    const std::size_t n = field.text.size();
    return (a == 0 && b == n) || (b == 0 && a == n);
}

// A value selected whole is an offer, so the hint speaks of accepting it or typing another. Once
// the selection changes, the hint turns to finishing or cancelling.
std::string_view field_hint(FieldKind kind, bool whole) {
    switch (kind) {
        case FieldKind::Find:
            return whole ? "Search again (↵)  \u00B7  Or type something else"
                         : "Find (↵)  \u00B7  Cancel (Esc)";
        case FieldKind::ReplaceFind:
            return whole ? "Look for it (↵)  \u00B7  Or type another word"
                         : "Done (↵)  \u00B7  Cancel (Esc)";
        default:
            return whole ? "Use it (↵)  \u00B7  Or type a new one" : "Done (↵)  \u00B7  Cancel (Esc)";
    }
}

bool article_waiting(const App& app) {
    return app.pending_new_piece && app.pending_new_piece->preset_id == "article";
}

// Builds the label, the visible part of the field and a hint in one string. A status message takes
// the hint's place, in brackets, so it shows without hiding what is being typed.
PromptLine field_prompt(const App& app, const Screen::Field& prompt) {
    const std::string label(field_label(prompt.kind, article_waiting(app)));
    const FieldParts shown = prompt.field.visible_text(app.field_width(prompt.kind));
    const std::string hint = app.status ? fmt::format("({})", *app.status)
                                        : std::string(field_hint(prompt.kind,
                                                                 whole_text_selected(prompt.field)));
    PromptLine line;
    line.text = fmt::format("{} {}    {}", label, shown.text, hint);
    // visible_text gives positions within the shown part, so they are moved past the label and the
    // space after it. They count characters, not bytes: a label of 4 characters makes start 5, and
    // a caret at 2 lands at 7. The selection moves by the same amount; without a caret the cursor
    // stands at start.
    const std::size_t start = char_count(label) + 1;
    line.cursor = start + shown.caret.value_or(0);
    if (shown.selection)
        line.selection = std::pair{shown.selection->first + start, shown.selection->second + start};
    return line;
}

std::string summary(const App& app) {
    const Preset& preset = app.preset();
    const std::string menu = menu_hint(app);
    // An empty piece has nothing to report, so it gets first steps instead: the address for a
    // letter, otherwise starting to type and the key for a new poem or chapter.
    if (is_empty_piece(app)) {
        if (preset.letter)
            return fmt::format(
                "Your address: a line at a time  \u00B7  The date (empty line)  \u00B7  The printed "
                "page (Ctrl+L)  \u00B7  {}",
                menu);
        return fmt::format("Just start typing.  New {} ({})  \u00B7  The printed page (Ctrl+L)  \u00B7  {}",
                           preset.id == "poetry" ? "poem" : "chapter",
                           desktop_mode() ? "Ctrl+Enter" : "Alt+N", menu);
    }
    std::vector<std::string> pieces;
    pieces.push_back(app.file_stem() + (app.modified ? " (unsaved)" : ""));
    // Guards the lookup by the cursor's paragraph below, which needs at least one paragraph.
    if (!app.doc.paragraphs.empty()) {
        if (preset.letter && letter_may_sign(app))
            pieces.emplace_back("More of the letter, or Signature (⇥)");
        else
            pieces.emplace_back(
                kind_display_name(app, app.doc.paragraphs[app.cursor.paragraph].kind));
    }
    if (auto styles = app.active_style_names()) pieces.push_back(*styles);
    if (app.recording) pieces.emplace_back("\u25CF Recording macro  \u00B7  Stop (Ctrl+K)");
    // An anchor on the cursor itself selects nothing and adds no count.
    if (app.anchor && *app.anchor != app.cursor)
        pieces.push_back(fmt::format(
            "{} selected", count_with_noun(selection_space_words(app), "word", "words")));
    pieces.push_back(menu);
    std::string out;
    for (const std::string& piece : pieces) {
        // Empty pieces are dropped before joining, so no separator stands at the start or twice in
        // a row.
        if (piece.empty()) continue;
        if (!out.empty()) out += kSeparator;
        out += piece;
    }
    return out;
}

}  // namespace

// The order sets what wins: an open field, then the two questions, then a status message, and the
// summary when nothing else applies. The questions hide a waiting status, as their keys must stay
// in sight. Only field_prompt gives a cursor or a selection.
PromptLine prompt_line(const App& app) {
    if (const auto* prompt = app.screen.get<Screen::Field>()) {
        const bool title_page =
            prompt->kind == FieldKind::MetaTitle || prompt->kind == FieldKind::MetaAuthor;
        // With the title page on the prompt line, this shows only what is being changed and the
        // keys, not the typed value, and so has no cursor. Tab is offered for the other of the two
        // fields: the name while the title is changed, and the reverse.
        if (app.title_page_on_prompt_line && title_page) {
            const bool title = prompt->kind == FieldKind::MetaTitle;
            const std::string what =
                app.status ? *app.status
                           : fmt::format("Changing {}", title ? "the title" : "your name");
            return {fmt::format("{}  \u00B7  {} (⇥)  \u00B7  Back to the writing (↓)  \u00B7  Put "
                                "back (Esc)",
                                what, title ? "Your name" : "The title"),
                    std::nullopt, std::nullopt};
        }
        return field_prompt(app, *prompt);
    }
    if (const auto* replacing = app.screen.get<Screen::ReplacingOneByOne>())
        return {fmt::format("Replace this one?  Replace (Y)  \u00B7  Skip (N)  \u00B7  All the rest "
                            "(A)  \u00B7  Stop (Esc)  \u00B7  {} done",
                            replacing->done),
                std::nullopt, std::nullopt};
    if (app.screen.is<Screen::Closing>())
        return {fmt::format("Save changes to {} before leaving?  Save (Y)  \u00B7  Don\u2019t save "
                            "(N)  \u00B7  Keep writing (Esc)",
                            app.file_stem()),
                std::nullopt, std::nullopt};
    if (app.status) return {*app.status, std::nullopt, std::nullopt};
    return {summary(app), std::nullopt, std::nullopt};
}

}  // namespace qw
