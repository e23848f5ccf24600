#pragma once
// Copy, cut and paste in the writing view. What is copied or cut goes onto the desktop clipboard
// and into the scrapbook as a clip; the editor's own Paste takes clips back with their kinds and
// styles, while desktop text arrives plain and is tidied on the way in.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qw/edit/position.hpp"
#include "qw/tools/scrapbook.hpp"

namespace qw {

struct App;

// Copies the selection into the scrapbook and onto the clipboard; false when nothing is selected.
bool copy_selection(App& app, ScrapKind kind);
// Copies the selection as a cut, then deletes it.
void cut_selection(App& app);
// Pastes the newest clip.
void paste(App& app);
// Pastes the scrapbook's entry at `index`, replacing any selection, as one undo step.
void paste_paragraphs(App& app, std::size_t index);

struct PasteSpacing {
    bool before = false;
    bool after = false;
    bool operator==(const PasteSpacing&) const = default;
};
// The spaces a pasted word needs between the characters around the cursor.
PasteSpacing paste_spacing(std::optional<char32_t> before, std::optional<char32_t> next,
                           std::string_view text);

// Pastes text from the desktop clipboard: one Body paragraph a line, tidied.
void paste_plain_text(App& app, std::string_view text);
// A paste, of a clip or of text copied in another program, ticks the tour's "Paste it".
void tick_pasted(App& app);

// Line and paragraph separators become line feeds; other control characters go.
std::string clean_pasted_characters(std::string_view text);
// " - " and " -- " between words become " – ".
std::string spaced_hyphens_to_dashes(std::string_view text);
// Straight quotation marks become curly ones, as typing makes them.
std::string smart_quotes_in_text(std::string_view text);

// A paste that the clips list could offer to replace with another clip.
struct PasteRecord {
    Position start;          // where the pasted text begins
    Position cursor_before;  // the cursor before the paste
    std::size_t clip = 0;    // the clip's index in the scrapbook
    bool was_placed = false;
    bool into_empty = false;
};

}  // namespace qw
