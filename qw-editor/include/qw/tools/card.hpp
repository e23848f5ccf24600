#pragma once
// Cards laid over the screen in the character-cell look: a box of line characters around a bold
// heading, a double rule, the question's lines and a line of key hints.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/field.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

struct Card {
    std::optional<CellPos> cursor;  // a character column within a line, and that line
    std::vector<ViewLine> lines;    // every one a Block row
    std::size_t width = 0;          // W, the inner width in characters

    explicit Card(std::size_t inner_width) : width(inner_width) {}

    // A corner, W + 2 times "─", a corner.
    void rule(std::string_view left, std::string_view right);
    // The text cut to W characters, framed.
    void line(std::string_view text, SpanStyle style = {});
    void blank() { line(""); }
    // The text word-wrapped to W, one plain framed line each.
    void wrap_text(std::string_view text);
    // "› " when chosen, the label (bold when chosen), and the right-hand text at the inner edge.
    void choice_row(std::string_view label, std::string_view right, bool chosen);
    // The label padded to `label_width`, then the field underlined over the room left (at least
    // 2); a focused field shows its selection and sets the card's cursor.
    void field_row(std::string_view label, std::size_t label_width, const Field& field,
                   bool focused);
    // "│ ", the spans, blanks up to W characters, " │".
    void push_framed(std::vector<ViewSpan> spans);

    // The card as the panel of a View.
    ViewPanel panel(bool centred, bool top_left) const;
};

// The width of the cards: App::width − 6, held between 20 and 56.
std::size_t card_width(const App& app);
// A folder name of more than 18 characters as its first 18 and "…".
std::string shorten_folder_name(std::string_view text);

// What lies behind a card `height` rows high: the writing (or the Your writing list behind the
// rename card) without its status line, prompt, text cursor or chooser; an empty screen on the
// start screen.
View card_backdrop(App& app, std::size_t height);
// The card of a one-line question: heading, the field, the status message or the body, a hint.
View draw_field_card(App& app, std::size_t height, std::string_view heading, const Field& field,
                     std::string_view body, std::string_view hint);
// The naming card of a new piece or of a copy.
View save_copy_card(App& app, std::size_t height, const Field& field, bool for_copy);
// The other writing-tool cards.
View replace_card(App& app, std::size_t height);
View macro_card(App& app, std::size_t height, bool new_macro);
View brought_in_before_card(App& app, std::size_t height);
View title_author_card(App& app, std::size_t height);

}  // namespace qw
