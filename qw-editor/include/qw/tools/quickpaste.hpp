#pragma once
// What the writer meets of the snippets that wait: the quick-paste chooser's texts, the rows of
// other pieces' passages, and the other App functions over them (App::snippets_waiting,
// App::quick_paste, App::keep_brought_in_extras, App::scrapbook_tour_step, App::farewell).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/tools/scrapbook.hpp"

namespace qw {

// A snippet's preview wrapped to `columns`, at most `most_lines` lines joined by line breaks, the
// last ending "…" when there were more.
std::string preview_lines(std::string_view preview, std::size_t columns, std::size_t most_lines);

// One text per entry for the chooser W columns wide: its preview in at most three lines, the
// third ending "…" when there were more.
std::vector<std::string> snippet_chooser_texts(const Scrapbook& book,
                                               const std::vector<std::size_t>& indices,
                                               std::size_t width);

// One row per other piece (name, number of its passages), in order, each opening that piece's
// passages: ScrapsFromDoc with the index counting up from `first`.
std::vector<MenuEntry> other_piece_rows(
    const std::vector<std::pair<std::string, std::size_t>>& groups, std::size_t first);

}  // namespace qw
