#pragma once
// Deleting the selection (App::delete_selected_text is the entry point).
#include <cstddef>

#include "qw/document.hpp"

namespace qw {

struct App;

// Deletes the selection without the chapter-number guard or the report; false without a
// selection or on a read-only piece. With `by_hand`, whole selected paragraphs go themselves
// and the join is tidied.
bool delete_selection(App& app, bool by_hand);

// Tidies the spaces where two texts were joined at `offset`; returns where the cursor belongs.
std::size_t tidy_join(Paragraph& paragraph, std::size_t offset);

}  // namespace qw
