#pragma once
// The names of paragraph kinds the writer sees, and the status-line hints of the keys that
// change or continue a kind. Pure lookups: nothing here changes the piece.
#include <string>
#include <string_view>
#include <vector>

#include "qw/commands/menu.hpp"
#include "qw/document.hpp"

namespace qw {

struct App;
struct Preset;

// The kind's name under the App's preset ("Act heading" in a screenplay, "Poem title" in poems).
std::string_view kind_display_name(const App& app, ParagraphKind kind);
std::string_view kind_display_name(const Preset& preset, ParagraphKind kind);
// The preset-independent name used inside messages; empty for ordinary paragraphs.
std::string_view plain_kind_name(ParagraphKind kind);
// What ordinary paragraphs are called under the preset: "Action", "Verse" or "Text".
std::string body_kind_name(const Preset& preset);

// The screenplay hint for a paragraph of that kind, empty or not.
std::string_view screenplay_kind_hint(ParagraphKind kind, bool empty);
// The screenplay hint for the cursor's paragraph.
std::string_view screenplay_hint(const App& app);
std::string_view article_hint(ParagraphKind kind);
std::string_view letter_hint(ParagraphKind kind);
// Where a letter paragraph whose kind cannot change belongs.
std::string_view letter_only_message(ParagraphKind kind);

// The paragraph styles of the piece kind, for the Styles submenu and the kind chooser: poems
// have their own list, and a journal's words three rows for its entries.
Menu style_help_entries(const App& app);

}  // namespace qw
