// The card builder, the screen behind a card and the field card.
#include "qw/tools/card.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "qw/app.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/measure.hpp"

namespace qw {

namespace {

constexpr std::size_t kRenameCardWidth = 54;

std::size_t byte_of_char(std::string_view text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars && at < text.size(); ++n) at = next_char_boundary(text, at);
    return at;
}

std::string first_chars(std::string_view text, std::size_t chars) {
    return std::string(text.substr(0, byte_of_char(text, chars)));
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Puts the screen and the status message back however the build ends.
struct ScreenKept {
    App& app;
    Screen screen;
    std::optional<std::string> status;
    explicit ScreenKept(App& a) : app(a), screen(a.screen), status(a.status) {}
    ~ScreenKept() {
        app.screen = std::move(screen);
        app.status = std::move(status);
    }
    ScreenKept(const ScreenKept&) = delete;
    ScreenKept& operator=(const ScreenKept&) = delete;
};

bool rename_over_list(const App& app) {
    const auto* field = app.screen.get<Screen::Field>();
    return field && field->kind == FieldKind::Rename && app.menu.has_value();
}

// The frame's head: the top rule, the heading in bold and the double rule.
Card framed_card(std::size_t width, std::string_view heading) {
    Card card(width);
    card.rule("┌", "┐");
    card.line(heading, SpanStyle::bolded());
    card.line(repeated("═", width));
    return card;
}

View with_card(App& app, std::size_t height, const Card& card, bool centred, bool top_left) {
    View view = card_backdrop(app, height);
    view.panel = card.panel(centred, top_left);
    return view;
}

}  // namespace

void Card::rule(std::string_view left, std::string_view right) {
    lines.push_back(ViewLine::of(std::string(left) + repeated("─", width + 2) + std::string(right),
                                 RowKind::Block));
}

void Card::line(std::string_view text, SpanStyle style) {
    std::vector<ViewSpan> spans;
    if (!text.empty()) spans.emplace_back(first_chars(text, width), style);
    push_framed(std::move(spans));
}

void Card::wrap_text(std::string_view text) {
    for (const std::string& l : wrap_to_width(text, width)) line(l);
}

void Card::choice_row(std::string_view label, std::string_view right, bool chosen) {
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
    const std::size_t room = std::max<std::size_t>(width > label_width ? width - label_width : 0, 2);
    FieldParts shown;
    if (focused) {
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
    if (shown_chars < room)
        spans.emplace_back(std::string(room - shown_chars, ' '), SpanStyle::underlined());
    if (focused && shown.caret) cursor = CellPos{label_width + *shown.caret + 2, lines.size()};
    push_framed(std::move(spans));
}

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

std::size_t card_width(const App& app) {
    const std::size_t w = app.chars_per_line > 6 ? app.chars_per_line - 6 : 0;
    return std::clamp<std::size_t>(w, 20, 56);
}

std::string shorten_folder_name(std::string_view text) {
    if (char_count(text) <= 18) return std::string(text);
    return first_chars(text, 18) + "\u2026";
}

View card_backdrop(App& app, std::size_t height) {
    View view;
    {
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
    const bool over_list = rename_over_list(app);
    Card card = framed_card(over_list ? kRenameCardWidth : card_width(app), heading);
    card.field_row("", 0, field, true);
    card.blank();
    if (app.status)
        card.wrap_text(*app.status);
    else if (!body.empty())
        card.wrap_text(body);
    card.blank();
    card.line(hint);
    card.rule("└", "┘");
    return with_card(app, height, card, app.is_home, over_list);
}

namespace {

// What the piece being named is called in the naming card's heading.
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

}  // namespace

// Until the naming card gets its folder choices: the heading, the field and the hint.
View save_copy_card(App& app, std::size_t height, const Field& field, bool for_copy) {
    const std::string heading =
        for_copy ? std::string("Save a copy as")
                 : fmt::format("What is your {} called?", naming_word(app));
    Card card = framed_card(card_width(app), heading);
    card.field_row("", 0, field, true);
    card.blank();
    card.line(for_copy ? "Save (↵)  \u00B7  Somewhere else (⇥)  \u00B7  Back (Esc)"
                       : "Begin (↵)  \u00B7  Back (Esc)");
    card.rule("└", "┘");
    return with_card(app, height, card, app.is_home, false);
}

// The other cards come with their own tools; until then the screen behind them shows.
View replace_card(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

View macro_card(App& app, std::size_t height, bool) {
    return card_backdrop(app, height);
}

View brought_in_before_card(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

View title_author_card(App& app, std::size_t height) {
    return card_backdrop(app, height);
}

}  // namespace qw
