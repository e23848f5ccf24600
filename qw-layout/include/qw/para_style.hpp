#pragma once
// The style a paragraph is actually set in: its kind's style adjusted by where it stands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qw/document.hpp"
#include "qw/preset.hpp"

namespace qw {

// The effective style of paragraph `index` (which must be in range) of `document` under
// `preset`. Depends only on the paragraphs, the metadata and the preset.
ParagraphStyle paragraph_style_at(const Document& document, const Preset& preset,
                                  std::size_t index);

// The effective style of every paragraph, with the facts that look at the whole piece (scene
// numbers, the widest letter lines) worked out once, so a pagination stays linear in the piece.
std::vector<ParagraphStyle> paragraph_styles(const Document& document, const Preset& preset);

// The effective styles of a piece kept between paginations with what they were worked out from,
// so that after an edit only the styles the edit can reach are worked out again.
struct PieceStyles {
    std::vector<ParagraphStyle> styles;  // one per paragraph
    // Screenplays, per paragraph, from its own text: a cue's name in capitals, whether a cue
    // already says it continues, whether a scene heading takes a number; and what the whole
    // piece makes of them.
    std::vector<std::string> cue_names;
    std::vector<std::uint8_t> cue_marked;
    std::vector<std::uint8_t> numbered;
    std::vector<std::uint32_t> scene_numbers;
    std::vector<std::uint8_t> continued;
    Metadata metadata;   // the metadata the styles were worked out with
    bool valid = false;  // false before the first pagination, and after one that failed
};

// What an edit left as it was: of the `old_count` paragraphs before it, the first `prefix` and
// the last `suffix`, same kind and runs, and none of them counted twice.
struct UnchangedEnds {
    std::size_t old_count = 0;
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};

// Makes `v`, which holds `ends.old_count` values, hold `count`: the first `ends.prefix` and the
// last `ends.suffix` stay, the ones between are left for the caller to fill.
template <typename T>
void splice_middle(std::vector<T>& v, UnchangedEnds ends, std::size_t count) {
    const std::size_t old_middle = ends.old_count - ends.prefix - ends.suffix;
    const std::size_t new_middle = count - ends.prefix - ends.suffix;
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(ends.prefix);
    if (new_middle > old_middle)
        v.insert(at + static_cast<std::ptrdiff_t>(old_middle), new_middle - old_middle, T{});
    else
        v.erase(at + static_cast<std::ptrdiff_t>(new_middle),
                at + static_cast<std::ptrdiff_t>(old_middle));
}

// Brings `kept` up to `document` after an edit and returns, in increasing order, the paragraphs
// among the unchanged ends whose style changed (a neighbour's kind, a later scene's number, the
// next cue's continuation). The styles are those paragraph_styles would give.
std::vector<std::size_t> update_paragraph_styles(PieceStyles& kept, const Document& document,
                                                 const Preset& preset, UnchangedEnds ends);

}  // namespace qw
