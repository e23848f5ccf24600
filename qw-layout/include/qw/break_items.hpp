#pragma once
// A paragraph as Knuth–Plass items: shaped word fragments (boxes), spaces (glue) and the places
// a line may end (penalties).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "qw/document.hpp"
#include "qw/font.hpp"
#include "qw/length.hpp"
#include "qw/preset.hpp"

namespace qw {

// Penalty values: a break inside a word, no break, a forced break.
inline constexpr std::int32_t word_break_penalty = 50;
inline constexpr std::int32_t no_break_penalty = 10000;
inline constexpr std::int32_t forced_break_penalty = -10000;
// 2^40 stands for unlimited stretch: only the glue before a paragraph's last break has it.
inline constexpr Length unlimited_stretch = Length{1} << 40;

struct BreakItem {
    struct Box {
        std::optional<std::size_t> fragment;  // none for the first-line indent
        Length width = 0;
        bool operator==(const Box&) const = default;
    };
    struct Glue {
        Length width = 0;
        Length stretch = 0;
        Length shrink = 0;
        bool operator==(const Glue&) const = default;
    };
    struct Penalty {
        std::optional<std::size_t> hyphen;  // set at the line end (and counted) when it breaks here
        Length width = 0;
        std::int32_t penalty = 0;
        bool flagged = false;
        bool operator==(const Penalty&) const = default;
    };

    std::variant<Box, Glue, Penalty> value;

    const Box* box() const { return std::get_if<Box>(&value); }
    const Glue* glue() const { return std::get_if<Glue>(&value); }
    const Penalty* penalty() const { return std::get_if<Penalty>(&value); }
    bool operator==(const BreakItem&) const = default;
};

// One shaped piece of a word, or one shaped hyphen.
struct Fragment {
    std::string text;           // as set (capitals where the style upper-cases); "-" for a hyphen
    std::vector<Glyph> glyphs;  // clusters are byte offsets into `text`
    Length size = 0;
    Length width = 0;  // sum of the advances
    // Paragraph byte offsets of the piece (a hyphen has start = end = its break). Text beyond the
    // paragraph's own (a suffix) continues past its length; a replacement counts from 0.
    std::size_t start = 0;
    std::size_t end = 0;
    bool bold = false;
    bool italic = false;
    FontFamily family = FontFamily::EbGaramond;
    bool underline = false;
    bool tracked = false;  // letter-spaced small capitals
    // Upper-casing can change byte lengths ("ß" → "SS", "ı" → "I"): then this holds the
    // paragraph offset of every byte offset 0..text.size() of `text` (a position inside one
    // character's capitals maps to that character's start). Empty when text maps byte for byte.
    std::vector<std::size_t> source_offsets;

    // The paragraph offset of byte `text_offset` of `text` (at most text.size()).
    std::size_t paragraph_offset(std::size_t text_offset) const {
        return source_offsets.empty() ? start + text_offset : source_offsets[text_offset];
    }
    bool operator==(const Fragment&) const = default;
};

struct BreakList {
    std::vector<BreakItem> items;
    std::vector<Fragment> fragments;  // referred to by index from the items
    const ParagraphStyle* style = nullptr;
    std::size_t lead_in = 0;
    FontFeatures features;
    bool tracked = false;  // the last word was letter-spaced
};

// The items of one paragraph under `style`. `lead_in` is the paragraph offset up to which the
// opening is set in small capitals (0 for none); with `force_break` a forced break is placed at
// the space at exactly `lead_in`. `style` must outlive the result.
BreakList build_break_items(std::span<const Run> runs, const ParagraphStyle& style,
                            FontFeatures features, std::size_t lead_in, bool force_break);

}  // namespace qw
