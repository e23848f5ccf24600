#pragma once
// The tour's checklist panel at the lower right of the writing, its one-line form, and the row
// builders its boxed rows are made with.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/guided_tour.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// The panel of the running tour; none when no tour runs, the kinds' guide stands beside the
// writing, or there is no room even for the one-line form. `compact`: the list beside the
// writing shows; `beside`: the widest text row the panel stands beside, in characters.
std::optional<ViewPanel> tour_checklist_view(const App& app, bool compact, std::size_t beside);
// " Tour · 3 of 11 ", or a lesson's title cut before its first " (".
ViewLine tour_indicator(const Tour& tour);

// Rows W + 4 characters wide, W the text columns between "│ " and " │".
ViewLine panel_border_row(std::size_t w, std::string_view left, std::string_view right);
ViewLine panel_row(std::size_t w, std::string_view text, SpanStyle style = {});
std::vector<ViewLine> panel_title_rows(std::size_t w, std::string_view title,
                                       std::string_view right);
std::vector<ViewLine> panel_text_rows(std::size_t w, std::string_view text, std::size_t indent);
std::vector<ViewLine> tour_item_rows(std::size_t w, const Tour& tour, const TourStep& step,
                                     bool show_help);

// The key names of the interface in use: "Ctrl+?" is "Ctrl+H" on the desktop, where
// "Ctrl+Enter" stays; elsewhere "Ctrl+Enter" is "Alt+N".
std::string desktop_key_text(std::string_view text);
// Each blank inside parentheses as U+E000, so that a wrap keeps a bracketed key text whole.
std::string protect_bracketed_spaces(std::string_view text);
// Word wrap to `width` columns that never breaks inside parentheses.
std::vector<std::string> wrap_keeping_brackets(std::string_view text, std::size_t width);

}  // namespace qw
