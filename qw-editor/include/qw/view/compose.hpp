#pragma once
// The View of the App's current screen: the single entry every character-cell screen is built
// from.
#include <cstddef>
#include <span>

#include "qw/view/view.hpp"

namespace qw {

struct App;

// The View of the current screen with `height` body rows (0 is taken as 1).
View compose_view(App& app, std::size_t height);
// compose_view with the choosers, the accent line and the tour panel laid over it; on the
// writing screen of the window's own frame a tour may start by itself.
View compose_view_with_overlays(App& app, std::size_t height);
// The largest character count of a row's text without its trailing white space; 0 for none.
std::size_t widest_trimmed_row(std::span<const ViewLine> rows);
// Folds the tour panel to its one-line form while the text cursor would hide under it.
void collapse_tour_panel(App& app, ViewPanel& panel, const View& view, std::size_t height);
// Key texts in the Mac form: "⌘" for "Ctrl+", "⌥" for "Alt+", "⇧" for "Shift+".
void apply_mac_key_names(View& view);
// Empty rows with the place of a centred title a third of the way down.
View blank_view(const App& app, std::size_t height);

// Builders of screens that come with their own tools: the reader, and the outline screen (its
// rows, the choice scrolled to the middle; it keeps the new first row in the outline).
View reader_view(App& app, std::size_t height);
View outline_view_text(App& app, std::size_t height);

}  // namespace qw
