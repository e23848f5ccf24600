// compose_view: the View of every character-cell screen, by the App's Screen, with the dialogs
// and message cards built here and the printed-page screen.
#include "qw/view/compose.hpp"

#include <fmt/format.h>

#include "qw/app.hpp"
#include "qw/letters/correspondents.hpp"
#include "qw/letters/letters.hpp"
#include "qw/tools/card.hpp"
#include "qw/tools/title_page.hpp"
#include "qw/view/title_page.hpp"
#include "qw/view/menu_columns.hpp"
#include "qw/view/writing_view.hpp"

namespace qw {

namespace {

// The card goes into the view's panel, over the backdrop's rows, so the trimming done by sized,
// which works on rows alone, doesn't touch it.
View leave_dialog(App& app, std::size_t height) {
    Card card(card_width(app));
    card.rule("┌", "┐");
    card.line(fmt::format("Save the changes to {}?", app.file_stem()), SpanStyle::bolded());
    card.blank();
    card.choice_row("Save, then leave", "Y", false);
    card.choice_row("Leave without saving", "N", false);
    card.blank();
    card.line("Keep writing (Esc)");
    card.rule("└", "┘");
    View view = card_backdrop(app, height);
    view.panel = card.panel(false, false);
    return view;
}

View post_letter_dialog(App& app, std::size_t height) {
    // The letter goes to the correspondent who isn't the author named in Settings.
    const Correspondent& to = other_correspondent(app.settings.author);
    Card card(card_width(app));
    card.rule("┌", "┐");
    card.line(fmt::format("Post this letter to {}?", to.name), SpanStyle::bolded());
    card.blank();
    // The pronoun opens the sentence and takes "'ll", so it must be a capitalised subject form:
    // "They" gives "They'll read it just as you wrote it."
    card.wrap_text(
        fmt::format("{}'ll read it just as you wrote it. You keep it, in Posted letters.", to.pronoun));
    card.blank();
    card.line("Post (↵)  \u00B7  Not yet (Esc)");
    card.rule("└", "┘");
    View view = card_backdrop(app, height);
    view.panel = card.panel(false, false);
    return view;
}

View new_author_card(App& app, std::size_t height, const Field& field) {
    // There is no preset when no new piece is pending or its id isn't known. The card then asks
    // about the title page and leaves out the sentence on running heads.
    const Preset* preset =
        app.pending_new_piece ? Preset::by_name(app.pending_new_piece->preset_id) : nullptr;
    const bool article = preset && preset->article;
    std::string_view heads;
    switch (preset ? running_head_kind(*preset) : 0) {
        case 1:
            heads = "Your surname also heads each page. ";
            break;
        case 2:
            heads = "It also heads the left-hand pages. ";
            break;
        default:
            break;
    }
    return draw_field_card(app, height,
                           article ? "And your name, for the byline?"
                                   : "And your name, as it goes on the title page?",
                           field, fmt::format("{}Leave it blank if you'd rather not.", heads),
                           "Begin (↵)  \u00B7  Back (Esc)");
}

// Picks the card for a prompt by its kind. Kinds without a card of their own, and title-page
// fields edited on the line, fall through to the writing view.
View field_view(App& app, std::size_t height, const Screen::Field& prompt) {
    using K = FieldKind;
    // The prompt lives inside app.screen and the drawing calls take the app as mutable, so they
    // are given a copy that doesn't depend on the screen staying put.
    const Field field = prompt.field;
    switch (prompt.kind) {
        case K::NewDocument:
            return save_copy_card(app, height, field, false);
        case K::SaveCopy:
            return save_copy_card(app, height, field, true);
        case K::PiecePlace:
            // The same prompt serves a copy and a new piece; folder_purpose tells which wording
            // fits.
            if (app.folder_purpose == K::SaveCopy)
                return draw_field_card(app, height, "Where should the copy be kept?", field,
                                       "For this copy only. All your writing moves in Settings, "
                                       "under Kept in.",
                                       "Use it (↵)  \u00B7  Back (Esc)");
            return draw_field_card(app, height, "Where should this one be kept?", field,
                                   "For this one only. All your writing moves in Settings, under "
                                   "Kept in.",
                                   "Use it (↵)  \u00B7  Back (Esc)");
        case K::Rename:
            return draw_field_card(app, height, "Rename", field,
                                   "Its file is renamed to match, its earlier versions with it.",
                                   "Rename (↵)  \u00B7  Back (Esc)");
        case K::YourName:
            // On the home screen the name is asked for on a title-page view instead of a card.
            if (app.is_home) return title_page_view(app, height, field);
            return draw_field_card(app, height, "Your name",
                                   field, "As it goes on the title page of everything you write.",
                                   "Done (↵)  \u00B7  Cancel (Esc)");
        case K::Feedback:
            return suggestion_box_view(app, height, field);
        case K::MetaTitle:
        case K::MetaAuthor:
        case K::MetaContact:
        case K::MetaDraft:
            // This is the flag title_page_key goes by as well, so what is drawn and what the keys
            // do stay in step.
            if (!app.title_page_on_prompt_line)
                return title_author_card(app, height, prompt.kind, prompt.contact_line, field);
            return writing_view(app, height);
        case K::NewAuthor:
            // The question makes sense while a new piece is being set up or from home; otherwise
            // the writing view is shown.
            if (app.pending_new_piece || app.is_home) return new_author_card(app, height, field);
            return writing_view(app, height);
        default:
            return writing_view(app, height);
    }
}

// Supplies the frame around a printed page: the page's index goes into the view, with blank rows
// behind it and the status line below.
View printed_page_view(App& app, std::size_t height, std::size_t page) {
    View view = blank_view(app, height);
    // Replaces the rows from blank_view, which include two block rows that don't belong behind a
    // printed page.
    view.rows.assign(height, ViewLine::blank(RowKind::Quiet));
    view.printed_page = page;
    view.status_text =
        app.page_view_from_print_menu
            ? "Turn the page (← →)  \u00B7  Page layout (↵)  \u00B7  Back to print and export (Esc)"
            : "Turn the page (← →)  \u00B7  Page layout (↵)  \u00B7  Print and export (Ctrl+P)  "
              "\u00B7  Back to the writing (Esc)";
    view.status_right = app.preview_page_name(page);
    return view;
}

// Exactly `height` rows: padded with Quiet rows, cut beyond.
View sized(View view, std::size_t height) {
    if (view.rows.size() > height) view.rows.resize(height);
    while (view.rows.size() < height) view.rows.push_back(ViewLine::blank(RowKind::Quiet));
    return view;
}

}  // namespace

// Chooses the view by the current screen and brings it to the exact height at the end, so the
// builders needn't agree on how many rows they return. A screen that matches no branch leaves the
// view empty, and it comes out as blank rows.
View compose_view(App& app, std::size_t height) {
    // A height of 0 is treated as 1, so each builder has at least one row to work with.
    const std::size_t h = std::max<std::size_t>(height, 1);
    const Screen& screen = app.screen;
    View view;
    if (screen.is<Screen::Writing>() || screen.is<Screen::QuickPaste>() ||
        screen.is<Screen::Accents>() || screen.is<Screen::ReplacingOneByOne>())
        view = writing_view(app, h);
    else if (screen.is<Screen::Closing>())
        view = leave_dialog(app, h);
    else if (screen.is<Screen::Help>() || screen.is<Screen::Reader>())
        view = reader_view(app, h);
    else if (screen.is<Screen::Menu>())
        view = app.menu ? menu_screen_view(app, h) : writing_view(app, h);
    else if (screen.is<Screen::Outline>())
        view = outline_view_text(app, h);
    else if (screen.is<Screen::Scrapbook>())
        view = scrapbook_view(app, h);
    else if (const auto* field = screen.get<Screen::Field>())
        view = field_view(app, h, *field);
    else if (const auto* replace = screen.get<Screen::ReplaceCard>())
        view = replace_card(app, h, app.replace_text, replace->replacement, replace->words_only,
                            replace->choice);
    else if (screen.is<Screen::MacroKey>())
        view = macro_card(app, h, false);
    else if (screen.is<Screen::MacroName>())
        view = macro_card(app, h, true);
    else if (const auto* page = screen.get<Screen::Page>())
        view = printed_page_view(app, h, page->index);
    else if (screen.is<Screen::BroughtInBefore>())
        view = brought_in_before_card(app, h);
    else if (screen.is<Screen::LetterPreview>())
        view = post_letter_dialog(app, h);
    // Every branch passes through here, so callers can count on exactly h rows.
    return sized(std::move(view), h);
}

// Builds an empty page with two block rows a third of the way down. For a height of 24 that is 8
// quiet rows, the two block rows and 14 quiet ones.
View blank_view(const App& app, std::size_t height) {
    View view;
    view.width = app.chars_per_line;
    const std::size_t third = height / 3;
    view.rows.assign(third, ViewLine::blank(RowKind::Quiet));
    view.rows.push_back(ViewLine::of("", RowKind::Block, SpanStyle::bolded()));
    view.rows.push_back(ViewLine::of("", RowKind::Block));
    while (view.rows.size() < height) view.rows.push_back(ViewLine::blank(RowKind::Quiet));
    // Matters for very small heights: at 1 the third is 0 and the two block rows are already one
    // too many, so the second is cut.
    view.rows.resize(height);
    return view;
}

}  // namespace qw
