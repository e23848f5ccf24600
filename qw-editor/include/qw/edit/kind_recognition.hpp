#pragma once
// Recognising what an ordinary paragraph was meant to be from what was typed: a transition or
// a cue in a screenplay, a scene break or heading in a novel, a salutation or closing in a
// letter. Reads only.
#include <cstddef>
#include <optional>
#include <string_view>

#include "qw/document.hpp"

namespace qw {

struct App;

// The kind the paragraph's text is recognised as, or none.
std::optional<ParagraphKind> recognise_kind(const App& app, std::size_t paragraph);

// The text holds a letter and every letter in it is a capital.
bool is_all_capitals(std::string_view text);

}  // namespace qw
