#pragma once
// Laying out one paragraph: break items, breaks, and the lines set from them.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "qw/break_items.hpp"
#include "qw/document.hpp"
#include "qw/length.hpp"
#include "qw/line.hpp"
#include "qw/preset.hpp"

namespace qw {

// The lines of `paragraph` under `style` at `measure` (the text block's width), with drop
// capitals and the small-capital lead-in. Never empty.
std::vector<Line> layout_paragraph(const Paragraph& paragraph, const ParagraphStyle& style,
                                   FontFeatures features, Length measure);

// Turns chosen breaks into lines; line k is set to widths[min(k, widths.size() - 1)].
std::vector<Line> set_lines(const BreakList& list, std::span<const std::size_t> breaks,
                            std::span<const Length> widths);

// One way of laying the same runs out again with a different lead-in: build the items, break
// them at `widths`, set the lines and move every line after the first right by `turnover_shift`.
struct LayoutStep {
    std::span<const Run> runs;
    const ParagraphStyle* style = nullptr;
    FontFeatures features;
    std::vector<Length> widths;
    Length turnover_shift = 0;
};

// Widths [w, w − turnover_indent], and the lines after the first moved by the turnover indent.
LayoutStep turnover_step(std::span<const Run> runs, const ParagraphStyle& style,
                         FontFeatures features, Length w);
// The caller's widths, no shift.
LayoutStep widths_step(std::span<const Run> runs, const ParagraphStyle& style,
                       FontFeatures features, std::vector<Length> widths);

std::vector<Line> run_layout_step(const LayoutStep& step, std::size_t lead_in, bool force_break);

// Where a lead-in of the first words of `text` ends: before punctuation after the first word,
// else after the fourth word, else the whole text.
std::size_t lead_in_length(std::string_view text);

// The small-capital opening: the first words of `text` (the runs' text) when `words` is set,
// else its whole first line, laid out through `step` as often as it takes to settle.
std::vector<Line> layout_lead_in(const LayoutStep& step, std::string_view text, bool words);

// The decorations the pages add: a "Number: Title" chapter heading in two parts, and a scene
// heading's number 18 pt outside the measure on both sides.
std::vector<Line> layout_page_paragraph(const Paragraph& paragraph, const ParagraphStyle& style,
                                        FontFeatures features, Length measure);

}  // namespace qw
