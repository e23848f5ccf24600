#pragma once
// Cards laid over the screen in the character-cell look: a box of line characters around a bold
// heading, a double rule, the question's lines and a line of key hints.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/field.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// What the piece being named or placed is called: "copy" for a saved copy, else the word for the
// new piece's preset ("novel", "screenplay", "article", "book of poems", "journal", "letter").
std::string_view naming_word(const App& app);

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
// A card W wide with its top rule, the heading in bold and the double rule.
Card card_with_heading(std::size_t width, std::string_view heading);
// The backdrop with the card laid over it.
View card_view(App& app, std::size_t height, const Card& card, bool centred, bool top_left);
// The card of a one-line question: heading, the field, the status message or the body, a hint.
View draw_field_card(App& app, std::size_t height, std::string_view heading, const Field& field,
                     std::string_view body, std::string_view hint);

// The folder line of the copy's naming card: every choice's name, shortened, " · " between them
// and the chosen one after "› " in bold; when that passes `width` characters, the chosen one
// alone with "Another (⇥)".
std::vector<ViewSpan> folder_choice_spans(const std::vector<std::string>& names,
                                          std::size_t chosen, std::size_t width);
// The naming card of a new piece or of a copy.
View save_copy_card(App& app, std::size_t height, const Field& field, bool for_copy);
// The card that asks how to replace `find` with `replacement`; `choice` is the highlighted row
// (0 all at once, 1 one at a time, 2 whole words).
View replace_card(App& app, std::size_t height, std::string_view find,
                  std::string_view replacement, bool words_only, std::uint8_t choice);
// The list of macros, or the question that names a new one.
View macro_card(App& app, std::size_t height, bool new_macro);
// The question about a file brought in before; only the backdrop on any other screen.
View brought_in_before_card(App& app, std::size_t height);

}  // namespace qw
