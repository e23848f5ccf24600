#pragma once
// The kinds Tab and Shift+Tab step a paragraph through, and the small structural queries they
// rest on: stanzas, runs of quotes, the head of a chapter and a letter's order of parts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qw/document.hpp"

namespace qw {

struct App;
struct Preset;

// The kind of piece the editing rules follow; a plain piece is a novel, a journal or any other
// piece that is not a screenplay, letter, article or poem.
enum class PieceKind : std::uint8_t { Plain, Screenplay, Letter, Article, Poetry };
PieceKind piece_kind(const Preset& preset);

// An ordered list of kinds and where the paragraph's present kind stands in it. Tab takes the
// next kind, Shift+Tab the previous one, both wrapping around.
struct KindCycle {
    std::vector<ParagraphKind> kinds;
    std::size_t position = 0;
    bool operator==(const KindCycle&) const = default;
};

// Body, BlockQuote and the verse kinds: what stanzas are made of.
bool is_stanza_kind(ParagraphKind kind);

// The cycle of a paragraph in any piece but a poem; none when its kind has none there.
std::optional<KindCycle> kind_cycle(const App& app, std::size_t paragraph);
// The cycle of a paragraph in a poem.
KindCycle poetry_kind_cycle(const App& app, std::size_t paragraph);
// The letter's part of kind_cycle.
std::optional<KindCycle> letter_kind_cycle(const App& app, std::size_t paragraph);

// A paragraph's place in a letter's order: the sender's address 0 up to the signature 6, body
// 4 (7 after a signature).
int letter_slot(const App& app, std::size_t paragraph);
// Whether `candidate` may stand at the paragraph, between the slots of the nearest non-empty
// paragraphs above and below.
bool letter_kind_fits(const App& app, std::size_t paragraph, ParagraphKind candidate,
                      int previous_slot, int next_slot);

// For a run of two or more quotes or epigraphs in a plain piece: the kind the whole run takes.
std::optional<ParagraphKind> quote_run_step(const App& app, std::size_t paragraph, bool backward);
// What Tab (backward false) or Shift+Tab would make the cursor's paragraph.
std::optional<ParagraphKind> kind_next_in_cycle(const App& app, bool backward);

// The stanza around the paragraph, end exclusive; the paragraph alone when it is empty or not
// of a stanza kind.
std::pair<std::size_t, std::size_t> stanza_bounds(const App& app, std::size_t paragraph);
// For an Epigraph or BlockQuote, the run of that kind around it; else the paragraph alone.
std::pair<std::size_t, std::size_t> same_kind_run(const App& app, std::size_t paragraph);
// In a poem, the whole stanzas the selection covers exactly.
std::optional<std::pair<std::size_t, std::size_t>> selected_stanzas(const App& app);

// The paragraph's trimmed text has at most 60 characters.
bool fits_heading(const App& app, std::size_t paragraph);
// Walking back over dedications, epigraphs and empty paragraphs reaches the start of the piece
// or a part or chapter heading.
bool at_chapter_head(const App& app, std::size_t paragraph);

}  // namespace qw
