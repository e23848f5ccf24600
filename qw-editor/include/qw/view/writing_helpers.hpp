#pragma once
// Small pieces of the writing screen: the title-page entry line's partner text and field width,
// and the key hint that opens the menu or puts a list away.
#include <cstddef>
#include <string>
#include <vector>

#include "qw/commands/field.hpp"
#include "qw/view/view.hpp"

namespace qw {

struct App;

// The text shown beside the field being typed on the title-page entry line (the author while
// the title is typed, the title while the author is), cut to a third of App::width with "…".
std::vector<ViewSpan> title_page_partner(const App& app, SpanStyle look, FieldKind typing);
// The columns the title-page field gets beside its partner; at least 8.
std::size_t title_page_entry_width(const App& app, FieldKind typing);
// "Put away (Esc)" while a list stands beside the writing, else "Menu (Esc)".
std::string menu_hint(const App& app);

}  // namespace qw
