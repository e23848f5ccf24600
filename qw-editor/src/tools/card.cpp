// The card builder, the screen behind a card and the field card.
#include "qw/tools/card.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "qw/app.hpp"
#include "qw/commands/macros.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/screen_kept.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace {

// Used in place of card_width when the rename card lies over the list, so there it doesn't follow
// the line length.
constexpr std::size_t kRenameCardWidth = 54;

// Turns a count of characters into a byte offset, so a cut never lands inside a multi-byte
// character. In “éa” one character ends at byte 2. A count beyond the text stops at its end.
std::size_t byte_of_char(std::string_view text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars && at < text.size(); ++n) at = next_char_boundary(text, at);
    return at;
}

std::string first_chars(std::string_view text, std::size_t chars) {
    return std::string(text.substr(0, byte_of_char(text, chars)));
}

// Takes a string rather than a char because the box-drawing pieces are several bytes each.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// True when the rename field is open while app.menu still holds a list. It reads app.screen, so
// the answer changes once the screen is swapped.
bool rename_over_list(const App& app) {
    const auto* field = app.screen.get<Screen::Field>();
    return field && field->kind == FieldKind::Rename && app.menu.has_value();
}

}  // namespace

// The bar is width + 2 long because framed rows carry a space inside each border: corner, width +
// 2 and corner make width + 4, the same as “│ ”, width and “ │”.
void Card::rule(std::string_view left, std::string_view right) {
    lines.push_back(ViewLine::of(std::string(left) + repeated("─", width + 2) + std::string(right),
                                 RowKind::Block));
}

// Cuts text that is too long instead of wrapping it. Empty text adds no span, which leaves a
// framed row of padding only.
void Card::line(std::string_view text, SpanStyle style) {
    std::vector<ViewSpan> spans;
    if (!text.empty()) spans.emplace_back(first_chars(text, width), style);
    push_framed(std::move(spans));
}

// Wraps at the same width that line cuts to, one framed row for each piece.
void Card::wrap_text(std::string_view text) {
    for (const std::string& l : wrap_to_width(text, width)) line(l);
}

void Card::choice_row(std::string_view label, std::string_view right, bool chosen) {
    // The 2 is the marker column, “› ” or two spaces. At width 56, “All of them at once” (19) and
    // “A” (1) use 22, which leaves a gap of 34 and puts “A” against the right edge. Label and
    // right text are not cut here, so a pair that is too long closes the gap to nothing and runs
    // past the frame.
    const std::size_t used = char_count(label) + char_count(right) + 2;
    std::vector<ViewSpan> spans;
    spans.emplace_back(chosen ? "› " : "  ");
    spans.emplace_back(std::string(label), chosen ? SpanStyle::bolded() : SpanStyle::plain());
    spans.emplace_back(std::string(width > used ? width - used : 0, ' '));
    spans.emplace_back(std::string(right));
    push_framed(std::move(spans));
}

void Card::field_row(std::string_view label, std::size_t label_width, const Field& field,
                     bool focused) {
    // Checked before subtracting because the sizes are unsigned and would wrap round. The floor of
    // 2 keeps some field showing even when the label takes the whole width.
    const std::size_t room = std::max<std::size_t>(width > label_width ? width - label_width : 0, 2);
    FieldParts shown;
    if (focused) {
        // Only the focused field asks for the part of its text to show and the caret within it;
        // the others show their beginning.
        shown = field.visible_text(room);
    } else {
        shown.text = first_chars(field.text, room);
    }
    std::vector<ViewSpan> spans;
    if (label_width > 0) {
        std::string padded(label);
        const std::size_t n = char_count(label);
        if (n < label_width) padded.append(label_width - n, ' ');
        spans.emplace_back(std::move(padded));
    }
    for (ViewSpan& span : highlighted_spans(shown, SpanStyle::underlined()))
        spans.push_back(std::move(span));
    const std::size_t shown_chars = char_count(shown.text);
    // The rest of the room is underlined too, so the field shows its full length even when empty.
    if (shown_chars < room)
        spans.emplace_back(std::string(room - shown_chars, ' '), SpanStyle::underlined());
    // Set before the row is pushed, while lines.size() is still the index this row will get. The 2
    // skips “│ ”. Straight after card_with_heading, with no label and the caret at 3, the cursor
    // is at column 5, row 3.
    if (focused && shown.caret) cursor = CellPos{label_width + *shown.caret + 2, lines.size()};
    push_framed(std::move(spans));
}

// Puts the borders round a row and pads it to width. Characters are counted, not bytes, or
// accented text would pull the right border in. Rows that are too long are not cut, so callers
// keep their spans within width.
void Card::push_framed(std::vector<ViewSpan> spans) {
    std::size_t chars = 0;
    for (const ViewSpan& span : spans) chars += char_count(span.text);
    ViewLine row;
    row.kind = RowKind::Block;
    row.spans.reserve(spans.size() + 3);
    row.spans.emplace_back("│ ");
    for (ViewSpan& span : spans) row.spans.push_back(std::move(span));
    row.spans.emplace_back(std::string(width > chars ? width - chars : 0, ' '));
    row.spans.emplace_back(" │");
    lines.push_back(std::move(row));
}

ViewPanel Card::panel(bool centred, bool top_left) const {
    ViewPanel p;
    p.cursor = cursor;
    p.lines = lines;
    p.centred = centred;
    p.top_left = top_left;
    return p;
}

// Leaves 6 characters of the line free, then keeps the result between 20 and 56: a line of 80
// gives 56, one of 40 gives 34, and one of 10 gives 20.
std::size_t card_width(const App& app) {
    const std::size_t w = app.chars_per_line > 6 ? app.chars_per_line - 6 : 0;
    return std::clamp<std::size_t>(w, 20, 56);
}

// A name of 18 characters stays whole; a longer one becomes 18 and an ellipsis, 19 in all.
std::string shorten_folder_name(std::string_view text) {
    if (char_count(text) <= 18) return std::string(text);
    return first_chars(text, 18) + "\u2026";
}

// Leaves the card open at the bottom after three rows. The caller adds its own rows and closes it
// with the “└”, “┘” rule.
Card card_with_heading(std::size_t width, std::string_view heading) {
    Card card(width);
    card.rule("┌", "┐");
    card.line(heading, SpanStyle::bolded());
    card.line(repeated("═", width));
    return card;
}

// The backdrop is composed first and the finished card laid on it as the panel. The card must be
// complete by then, since the panel takes a copy of its lines and cursor.
View card_view(App& app, std::size_t height, const Card& card, bool centred, bool top_left) {
    View view = card_backdrop(app, height);
    view.panel = card.panel(centred, top_left);
    return view;
}

// Composes the view as if no card were open, then removes the cursor and status parts so that they
// don't show beside the card's own.
View card_backdrop(App& app, std::size_t height) {
    View view;
    {
        // Read before app.screen is replaced below; afterwards the rename field would no longer be
        // found and the list would never be drawn behind it.
        const bool over_list = rename_over_list(app);
        ScreenKept kept(app);
        app.screen = over_list ? Screen(Screen::Menu{}) : Screen(Screen::Writing{});
        app.status.reset();
        view = compose_view_with_overlays(app, height);
    }
    view.cursor.reset();
    view.chosen_snippet.reset();
    view.status_items.clear();
    view.status_text.clear();
    view.status_right.clear();
    view.status_cursor.reset();
    view.status_selection.reset();
    // On the home screen the composed text is dropped for the same number of blank rows at the
    // same width, so the card keeps its place over an empty page.
    if (app.is_home) {
        const std::size_t rows = view.rows.size();
        View empty;
        empty.width = view.width;
        empty.rows.assign(rows, ViewLine({ViewSpan()}, RowKind::Quiet));
        view = std::move(empty);
    }
    return view;
}

View draw_field_card(App& app, std::size_t height, std::string_view heading, const Field& field,
                     std::string_view body, std::string_view hint) {
    // Decides both the width and the placing: over the list the card is fixed in width and goes
    // top left, otherwise it follows the line length and is centred only on the home screen.
    const bool over_list = rename_over_list(app);
    Card card = card_with_heading(over_list ? kRenameCardWidth : card_width(app), heading);
    card.field_row("", 0, field, true);
    card.blank();
    // A status message takes the place of the body text. It has to be read here, before card_view,
    // because the backdrop clears app.status while composing.
    if (app.status)
        card.wrap_text(*app.status);
    else if (!body.empty())
        card.wrap_text(body);
    card.blank();
    card.line(hint);
    card.rule("└", "┘");
    return card_view(app, height, card, app.is_home, over_list);
}

namespace {

// Something other than a folder stands at the path.
bool is_something_else(const std::filesystem::path& path) {
    // With an error code the lookup reports failure instead of throwing. A path that is missing or
    // can't be read counts as false, so only something found there that isn't a folder gives true.
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace

// Gives the noun for the card's sentences. A copy is decided first, whatever the preset; a preset
// that is unset, out of range or unknown falls back to “novel”. The tests run in order and the
// first that holds wins.
std::string_view naming_word(const App& app) {
    if (app.folder_purpose == FieldKind::SaveCopy) return "copy";
    if (!app.new_piece_preset || *app.new_piece_preset >= new_piece_presets.size()) return "novel";
    const Preset* preset = Preset::by_name(new_piece_presets[*app.new_piece_preset]);
    if (!preset) return "novel";
    if (preset->screenplay) return "screenplay";
    if (preset->article) return "article";
    if (preset->id == "poetry") return "book of poems";
    if (preset->id == "journal") return "journal";
    if (preset->letter) return "letter";
    return "novel";
}

// Shows every folder on one row if they fit, otherwise just the chosen one with a hint for
// reaching another. “Work” and “Home” with the first chosen make “› Work · Home”, 13 characters,
// so any width from 13 up keeps both.
std::vector<ViewSpan> folder_choice_spans(const std::vector<std::string>& names,
                                          std::size_t chosen, std::size_t width) {
    std::vector<ViewSpan> spans;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) spans.emplace_back(" \u00B7 ");
        if (i == chosen) spans.emplace_back("› ");
        spans.emplace_back(shorten_folder_name(names[i]),
                           i == chosen ? SpanStyle::bolded() : SpanStyle::plain());
    }
    for (const ViewSpan& span : spans) chars += char_count(span.text);
    if (chars <= width) return spans;
    // An index past the end gives an empty name instead of reading outside the list.
    const std::string name = chosen < names.size() ? shorten_folder_name(names[chosen]) : "";
    return {ViewSpan(first_chars(fmt::format("› {}  \u00B7  Another (⇥)", name), width))};
}

View save_copy_card(App& app, std::size_t height, const Field& field, bool for_copy) {
    const std::string_view word = naming_word(app);
    const std::string heading =
        for_copy ? std::string("Save a copy as") : fmt::format("What is your {} called?", word);
    Card card = card_with_heading(card_width(app), heading);
    card.field_row("", 0, field, true);
    card.blank();

    const std::vector<std::pair<std::string, std::filesystem::path>> choices =
        app.folder_choices();
    // The first folder stands when none has been chosen or the chosen one is no longer among the
    // choices. This also keeps the index valid below whenever choices isn't empty.
    std::size_t chosen = 0;
    if (app.chosen_folder) {
        for (std::size_t i = 0; i < choices.size(); ++i) {
            if (paths_equal(choices[i].second, *app.chosen_folder)) {
                chosen = i;
                break;
            }
        }
    }
    // A new piece shows no folder row, though its folder is still checked further down.
    if (for_copy && !choices.empty()) {
        card.line("Keep the copy in:");
        std::vector<std::string> names;
        names.reserve(choices.size());
        for (const auto& choice : choices) names.push_back(choice.first);
        card.push_framed(folder_choice_spans(names, chosen, card.width));
    }

    std::string body;
    if (app.status) {
        // One message at most is shown: a status first, then a file standing where the folder
        // should be, then the note about copies.
        body = *app.status;
    } else if (!choices.empty() && is_something_else(choices[chosen].second)) {
        body = fmt::format("“{}” is a file, not a folder, so your {} can't go there. {}",
                           choices[chosen].first, word,
                           for_copy ? "Somewhere else (⇥)"
                                    : "Choose another in Settings, under Kept in.");
    } else if (for_copy) {
        body = "The copy takes this name as its title. You carry on writing in this one.";
    }
    // A new piece with nothing to report has no body, and skipping the blank row with it avoids
    // two in succession.
    if (!body.empty()) {
        card.blank();
        card.wrap_text(body);
    }
    card.blank();
    card.line(for_copy ? "Save (↵)  \u00B7  Somewhere else (⇥)  \u00B7  Back (Esc)"
                       : "Begin (↵)  \u00B7  Back (Esc)");
    card.rule("└", "┘");
    return card_view(app, height, card, app.is_home, false);
}

View replace_card(App& app, std::size_t height, std::string_view find,
                  std::string_view replacement, bool words_only, std::uint8_t choice) {
    // Counted afresh on each draw with the current words_only, so the number follows the switch on
    // the third row.
    const std::size_t matches = app.all_matches(find, words_only).size();
    Card card = card_with_heading(card_width(app),
                                  fmt::format("Replace “{}” with “{}”", find, replacement));
    card.line(fmt::format("{} {}", matches, matches == 1 ? "match" : "matches"));
    card.blank();
    card.choice_row("All of them at once", "A", choice == 0);
    card.choice_row("One at a time, checking each", "O", choice == 1);
    card.choice_row("Whole words only", words_only ? "‹ on ›" : "‹ off ›", choice == 2);
    card.blank();
    card.wrap_text(words_only ? "So “Long” won't change “longer”." : "Parts of words change too.");
    card.blank();
    // The third row is a switch, not a way of replacing, so the hint for Enter changes with the
    // row chosen.
    card.line(fmt::format("{}  \u00B7  Cancel (Esc)", choice == 2 ? "Change (↵)" : "Replace (↵)"));
    card.rule("└", "┘");
    return card_view(app, height, card, false, false);
}

View macro_card(App& app, std::size_t height, bool new_macro) {
    Card card = card_with_heading(card_width(app), new_macro ? "A new macro" : "Macros");
    if (new_macro) {
        card.wrap_text(
            "Press a letter or digit to name it, then do what you want it to repeat, and Ctrl+K "
            "to stop. A letter already taken is replaced.");
        card.blank();
        card.line("Cancel (Esc)");
    } else {
        card.wrap_text(
            "A macro repeats a series of keys: a heading you type often, a character's full "
            "name.");
        card.blank();
        if (app.macro_table.macros.empty()) card.line("None yet.");
        // Each name is a code point, encoded and then raised to a capital for the right-hand
        // column, with a summary of its keys on the left.
        for (const auto& [name, keys] : app.macro_table.macros) {
            std::string letter;
            append_utf8(letter, name);
            card.choice_row(macro_summary(keys), to_upper(letter), false);
        }
        card.blank();
        card.line("Play (its key)  \u00B7  New (+)  \u00B7  Back (Esc)");
    }
    card.rule("└", "┘");
    return card_view(app, height, card, app.is_home, false);
}

View brought_in_before_card(App& app, std::size_t height) {
    // Points into app.screen, which the backdrop replaces while composing, so everything needed
    // from it goes into the card before card_view is called. On another screen there is nothing to
    // describe and the bare backdrop is returned.
    const auto* before = app.screen.get<Screen::BroughtInBefore>();
    if (!before) return card_backdrop(app, height);
    const std::string file = path_text(before->file.filename());
    // The piece loses its extension while the file keeps it, so “draft.txt” is said to have become
    // “draft”.
    const std::string piece = path_text(before->piece.stem());
    Card card = card_with_heading(card_width(app), "You've brought this in before");
    card.wrap_text(fmt::format(
        "“{}” became {} {}. Bringing it in again makes a new piece from the file as it is now "
        "(with anything changed in it since); {} is left as it is.",
        file, piece, before->date, piece));
    card.blank();
    card.wrap_text(fmt::format("{} the one you brought in {} (↵)", "Open", before->date));
    card.line("Bring it in again as a new piece (⇥)");
    card.line("Cancel (Esc)");
    card.rule("└", "┘");
    return card_view(app, height, card, app.is_home, false);
}

}  // namespace qw
