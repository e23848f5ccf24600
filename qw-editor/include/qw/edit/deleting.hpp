#pragma once
// Backspace, Delete and deleting by words: what happens at a paragraph's edges, at a chapter
// heading's label and at a letter's closing.
#include <cstddef>

namespace qw {

struct App;

void backspace(App& app);
void delete_forward(App& app);
// DeleteWordBack (false) and DeleteWordForward (true).
void delete_word(App& app, bool forward);

// Joins paragraph i (at least 1) to the one before; an empty paragraph or a scene break before
// it goes instead, and paragraph i keeps its kind.
void join_with_previous(App& app, std::size_t i);
// Takes out the ": " after a heading's label when nothing follows it; else steps before it.
void drop_label_separator(App& app, std::size_t paragraph, std::size_t label_end);
// Removes an empty Closing (paragraph i) and the empty Signature after it; the cursor goes to
// the end of paragraph p, which was `length` bytes long.
void remove_empty_closing(App& app, std::size_t p, std::size_t i, std::size_t length);
// Takes out a title label ": " left without a title at the end of a chapter heading.
void drop_title_label(App& app);

}  // namespace qw
