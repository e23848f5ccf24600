#pragma once
// The status line of the writing screen: what the writer can do next and where the writer is,
// each item with shorter forms for narrower windows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/view/view.hpp"

namespace qw {

struct App;

// The writing screen's status items; `cursor_row` is the cursor's row in App::rows. Empty on
// the screens whose prompt line stands in the status line.
std::vector<StatusItem> writing_status_items(const App& app, std::size_t cursor_row);
// The page and word facts in one line, for the right of a prompt line.
std::string page_word_summary(const App& app, std::size_t cursor_row);
// A screenplay's running time in seconds after each laid paragraph, with 0 first: one more
// entry than there are laid paragraphs.
std::vector<std::uint64_t> script_times(const App& app);
// The chapter around a paragraph: its heading's text and the words from it to the next.
std::optional<std::pair<std::string, std::uint64_t>> chapter_at(const App& app,
                                                                std::size_t paragraph);
// "1.29", "1.30 beta 2".
std::string version_label(std::string_view version);
// The words inside the selection, counted per paragraph (pieces with a letter or digit).
std::uint64_t selection_words(const App& app);
// "1:40", "1:02:05".
std::string running_time_text(std::uint64_t seconds);
// The words of the selection in the prompt's sense: every white-space-separated piece.
std::uint64_t selection_space_words(const App& app);
// One paragraph, no runs, not a Chapter heading.
bool is_empty_piece(const App& app);
// In a letter: the cursor's empty Body paragraph, not the first, follows Body text and nothing
// after it has text.
bool letter_may_sign(const App& app);

}  // namespace qw
