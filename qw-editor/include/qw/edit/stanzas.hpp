#pragma once
// Stanzas of a poem: runs of non-empty verse paragraphs.
#include <cstddef>
#include <optional>
#include <utility>

#include "qw/document.hpp"

namespace qw {

struct App;

// Body, BlockQuote and the verse kinds.
bool is_stanza_kind(ParagraphKind kind);
// The stanza around `p`, [first, end); (p, p + 1) when `p` is empty or of no stanza kind.
std::pair<std::size_t, std::size_t> stanza_bounds(const App& app, std::size_t p);
// In a poem, the whole stanzas that the selection covers exactly, [first, end).
std::optional<std::pair<std::size_t, std::size_t>> selected_stanzas(const App& app);

}  // namespace qw
