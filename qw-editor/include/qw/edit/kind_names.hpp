#pragma once
// The names of paragraph kinds and the hints the editing keys show in the status line.
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct App;

// The preset-independent name used inside messages; empty for Body.
std::string_view plain_kind_name(ParagraphKind kind);
// The screenplay hint for the kind of the cursor's paragraph.
std::string_view screenplay_hint(const App& app);
std::string_view article_hint(ParagraphKind kind);
std::string_view letter_hint(ParagraphKind kind);

}  // namespace qw
