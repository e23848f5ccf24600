#pragma once
// Deleting the selection (App::delete_selected_text is the entry point).
#include <cstddef>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct App;

// Deletes the selection without the chapter-number guard or the report; false without a
// selection or on a read-only piece. With `by_hand`, whole selected paragraphs go themselves
// and the join is tidied.
bool delete_selection(App& app, bool by_hand);

// Said when a deletion would reach into a chapter heading's automatic number.
inline constexpr std::string_view chapter_number_refusal =
    "The chapter's number is Quenwick's: it follows the chapter's place";

// A part, a chapter or a scene heading: where the writer does not land when text before it goes.
bool begins_division(ParagraphKind kind);

// Tidies the spaces where two texts were joined at `offset`; returns where the cursor belongs.
std::size_t tidy_join(Paragraph& paragraph, std::size_t offset);

}  // namespace qw
