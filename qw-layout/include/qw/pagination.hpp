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
                                       const ParagraphList& paragraphs);

// Builds `flow` afresh, copying the lines of unchanged paragraphs whose neighbours decide
// nothing new from `reuse`; the result is the same as building every line.
void build_flow_list(FlowList& flow, const Document& document, const Preset& preset,
                     const ParagraphList& paragraphs, const FlowReuse& reuse);

// What an edit changed in a flow list patched in place: the new lines [begin, begin +
// lines.size()) stand where the old `old_lines`, [begin, old_end), stood; the lines after them
// are the old ones, moved.
struct FlowPatch {
    std::size_t begin = 0;
    std::size_t old_end = 0;
    std::vector<FlowLine> lines;
    std::vector<FlowLine> old_lines;
    std::size_t old_size = 0;          // the old list's line count
    std::size_t old_suffix_begin = 0;  // the old first line of the unchanged suffix
};

// Brings `flow` up to the paragraphs after an edit that left the first `prefix` and the last
// `suffix` of them as they were (same layout, style and neighbours), setting only the lines the
// edit can reach; the result is the same as building every line. Nothing when the list must be
// built whole (poetry, or a change that moves a forced break it copies).
std::optional<FlowPatch> patch_flow_list(FlowList& flow, const Document& document,
                                         const Preset& preset, const ParagraphList& paragraphs,
                                         std::size_t prefix, std::size_t suffix);

// The index of the first flow line of the page after the one starting at `start`; at least
// start + 1. With `chapter_starts` (one flag per flow line) a poem or entry that does not fit in
// what is left of the page starts the next one.
std::size_t fill_page(std::span<const FlowLine> flow, std::size_t start, Length available,
                      std::optional<std::span<const std::uint8_t>> chapter_starts);

// The page loop: places the flow lines, the continuations, ornaments and page furniture.
PageList paginate_flow(Typesetter& typesetter, const Document& document,
                       const ParagraphList& paragraphs, std::span<const FlowLine> flow);

// What of the last pagination (same preset and metadata) the page loop may copy: its pages that
// read only flow lines before `same_before`, and those that start in its unchanged tail.
struct PageReuse {
    const PageList* pages = nullptr;
    std::span<const PageStart> starts;  // one per page
    // Flow lines before this one, and their paragraphs, are as they were.
    std::size_t same_before = 0;
    // From this old flow line on, the old lines are the new ones `line_shift` lines earlier, their
    // paragraphs unchanged and `paragraph_shift` earlier.
    std::size_t old_tail = SIZE_MAX;
    std::ptrdiff_t line_shift = 0;
    std::ptrdiff_t paragraph_shift = 0;
    // Old paragraphs before `prefix` and from `old_suffix` on are unchanged (a continued cue's
    // text is read from its paragraph).
    std::size_t prefix = 0;
    std::size_t old_suffix = SIZE_MAX;
};

// The same, sharing the old pages `reuse` allows; `starts` receives one entry per page.
PageList paginate_flow(Typesetter& typesetter, const Document& document,
                       const ParagraphList& paragraphs, std::span<const FlowLine> flow,
                       const PageReuse& reuse, std::vector<PageStart>& starts);

// Whether flow line `n` ends a sentence (closing quotes and brackets passed over).
bool line_ends_sentence(std::span<const FlowLine> flow, const ParagraphList& paragraphs,
                        std::size_t n);

// The cue that opens a page continuing a speech: earlier continuation marks dropped, words joined
// by single spaces, " (CONT’D)" appended.
std::string continued_cue_text(std::string_view cue);

}  // namespace qw
