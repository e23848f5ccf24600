#pragma once
// Changing what a paragraph is: Tab and Shift+Tab step it through its kind cycle, a style
// command names a kind, and the kind chooser reaches one by stepping. Around the plain change,
// a few kinds keep their own conventions: a letter's closing is filled in with a line for the
// name, a parenthetical gets its parentheses, an interrupted speech gets its speaker back, a
// poem's date line is dated, and runs of quotes or stanzas change as one.
#include <cstddef>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/document.hpp"
#include "qw/edit/position.hpp"

namespace qw {

struct App;

// Tab (backward false) and Shift+Tab on the cursor's paragraph.
void cycle_kind(App& app, bool backward);
// A style command: the kind named, or ordinary text when the paragraph already has it.
void set_kind(App& app, ParagraphKind kind);
// Sets the kind of the paragraph, or of its whole run of quotes or epigraphs; the cursor stays.
// False when the edit was refused.
bool set_run_kind(App& app, std::size_t paragraph, ParagraphKind kind);
// The kind chooser: steps the cycle forward until the paragraph has the kind (at most 12 steps).
void set_kind_by_cycling(App& app, ParagraphKind kind);
// Replaces the paragraph by one of the kind holding today's date (fill) or nothing.
void set_date_line(App& app, std::size_t paragraph, ParagraphKind kind, bool fill);
// Removes the paragraph after `paragraph` and puts the cursor at `cursor`; false when refused.
bool remove_paragraph_after(App& app, std::size_t paragraph, Position cursor);
// The paragraph is a cue reading exactly `text`.
bool is_cue_with_text(std::string_view text, const Paragraph& paragraph);
// The kind chooser's entries for the cursor's paragraph.
std::vector<MenuEntry> kind_menu_entries(const App& app);

}  // namespace qw
