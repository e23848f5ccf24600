#pragma once
// Bold, emphasis and underline: over the selection, the word at the cursor, the last find
// match, or for what is typed next.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct App;

enum class StyleFlag : std::uint8_t { Bold, Italic, Underline };

void toggle_bold(App& app);
void toggle_emphasis(App& app);
void toggle_underline(App& app);
// Emphasis in a screenplay, where it is drawn underlined: Ctrl+I and Ctrl+U both give it.
void toggle_underlined_emphasis(App& app);

// The one body of the toggles; says what it did in the status line.
void toggle_style(App& app, StyleFlag flag, std::string_view label);
// Sets one flag to `value` over [start, end) of the paragraph.
void apply_style_to_span(Paragraph& paragraph, std::size_t start, std::size_t end, StyleFlag flag,
                         bool value);

}  // namespace qw
