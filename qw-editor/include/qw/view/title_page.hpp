#pragma once
// Screens not drawn as the writing: the first-run title page that asks the writer's name, the
// note for the suggestions box over the screen it was opened from, and the letter preview.
#include <cstddef>
#include <string_view>
#include <vector>

#include "qw/commands/field.hpp"
#include "qw/document.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// "Untitled", "by" and the name being typed, set as a title page a third of the way down.
View title_page_view(App& app, std::size_t height, const Field& field);
// The note card over the screen it was opened from; the App's screen is swapped for that screen
// while it is built and put back before this returns.
View suggestion_box_view(App& app, std::size_t height, const Field& field);
// The letter being written as its recipient receives it: a sealed envelope, or its paragraphs.
View letter_preview_view(App& app, const std::vector<Paragraph>& paragraphs, std::size_t height);

// Row builders, widths in characters: the text centred on `width`; a box's top or bottom rule;
// a box's line of text padded to its inner width.
ViewLine centred_block_row(std::size_t width, std::string_view text, SpanStyle look);
ViewLine box_rule_row(std::size_t inner_width, SpanStyle frame, std::string_view left,
                      std::string_view right);
ViewLine box_text_row(std::size_t inner_width, SpanStyle frame, std::string_view text,
                      SpanStyle look);

}  // namespace qw
