#pragma once
// What an ordinary paragraph reads like when Enter ends it: a transition, a cue, a scene break,
// a heading, a salutation or a closing.
#include <cstddef>
#include <optional>

#include "qw/document.hpp"

namespace qw {

struct App;

// The kind the paragraph's text is recognised as, or none. Changes nothing.
std::optional<ParagraphKind> recognise_kind(const App& app, std::size_t paragraph);

}  // namespace qw
