#pragma once
// Cutting the laid-out lines of a piece into pages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/page.hpp"
#include "qw/preset.hpp"
#include "qw/typesetter.hpp"

namespace qw {

// Every line of the piece in reading order, marked where a page may, may not or must end.
std::vector<FlowLine> build_flow_lines(const Document& document, const Preset& preset,
                                       std::span<const SharedParagraph> paragraphs);

// The index of the first flow line of the page after the one starting at `start`; at least
// start + 1. With `chapter_starts` (one flag per flow line) a poem or entry that does not fit in
// what is left of the page starts the next one.
std::size_t fill_page(std::span<const FlowLine> flow, std::size_t start, Length available,
                      std::optional<std::span<const std::uint8_t>> chapter_starts);

// The page loop: places the flow lines, the continuations, ornaments and page furniture.
std::vector<Page> paginate_flow(Typesetter& typesetter, const Document& document,
                                std::span<const SharedParagraph> paragraphs,
                                std::span<const FlowLine> flow);

// Whether flow line `n` ends a sentence (closing quotes and brackets passed over).
bool line_ends_sentence(std::span<const FlowLine> flow, std::span<const SharedParagraph> paragraphs,
                        std::size_t n);

// The cue that opens a page continuing a speech: earlier continuation marks dropped, words joined
// by single spaces, " (CONT’D)" appended.
std::string continued_cue_text(std::string_view cue);

}  // namespace qw
