#pragma once
// The View of the App's current screen: the single entry every character-cell screen is built
// from.
#include <cstddef>

#include "qw/view/view.hpp"

namespace qw {

struct App;

// The View of the current screen with `height` body rows (0 is taken as 1).
View compose_view(App& app, std::size_t height);
// compose_view with the choosers, the accent line and the tour panel laid over it.
View compose_view_with_overlays(App& app, std::size_t height);
// Empty rows with the place of a centred title a third of the way down.
View blank_view(const App& app, std::size_t height);

// Builders of screens that come with their own tools; each gives the least that stands in.
View reader_view(App& app, std::size_t height);
View scrapbook_view(App& app, std::size_t height);
View title_page_view(App& app, std::size_t height);
View suggestion_box_view(App& app, std::size_t height);
View outline_view_text(App& app, std::size_t height);

}  // namespace qw
