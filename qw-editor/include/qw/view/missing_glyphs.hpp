#pragma once
// The notice that a piece holds characters its faces lack, which print as boxes.
#include <cstddef>
#include <string_view>

#include "qw/typesetter.hpp"

namespace qw {

inline constexpr std::string_view missing_glyphs_notice =
    "Some characters have no face here: they print as boxes";

// Whether any of the laid-out paragraphs from `first`, `count` of them, shows a character its
// face lacks.
bool shows_missing_glyphs(const PageLayout& layout, std::size_t first, std::size_t count);

// Whether the edit gave the piece its first such characters: its own paragraphs show them now,
// and no paragraph of the layout before it did. Looks past the edit only when its paragraphs
// newly show them, so typing costs nothing.
bool edit_brings_missing_glyphs(const PageLayout* before, const PageLayout& after,
                                const ParagraphEdit& edit);

}  // namespace qw
