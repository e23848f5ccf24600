#pragma once
// Where a paragraph's lines end: Knuth–Plass total fit in two passes, then first fit.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "qw/break_items.hpp"
#include "qw/length.hpp"
#include "qw/preset.hpp"

namespace qw {

struct BreakParams {
    double tolerance = 200.0;  // largest badness a line may have
    double line_penalty = 10.0;
    double flagged_demerits = 10000.0;          // two lines in a row ending at flagged breaks
    double fitness_demerits = 10000.0;          // neighbouring fitness classes two or more apart
    double final_hyphen_demerits = 5000.0;      // the line before the last ends at a flagged break
    double short_last_line_demerits = 20000.0;  // last line under a sixth of its width
    Length extra_stretch = 0;                   // added to every line's glue stretch
};

// The first pass's parameters for `style`: ragged styles get six ems of extra stretch, so the
// breaker evens out line lengths instead of stretching spaces.
BreakParams first_pass_params(const ParagraphStyle& style);
// The second pass allows any badness.
BreakParams second_pass_params(const ParagraphStyle& style);

// Line k has width widths[min(k, widths.size() - 1)]; `widths` must not be empty. A result
// lists the item indices at which lines end, increasing, the last item's index last.
std::vector<std::size_t> break_lines(std::span<const BreakItem> items, const ParagraphStyle& style,
                                     std::span<const Length> widths);

struct TotalFit {
    std::vector<std::size_t> breaks;
    double demerits = 0.0;  // of the chosen chain of lines
};

// Optimum fit; none when no set of lines keeps within the tolerance.
std::optional<TotalFit> total_fit(std::span<const BreakItem> items, std::span<const Length> widths,
                                  const BreakParams& params);
std::optional<std::vector<std::size_t>> break_total_fit(std::span<const BreakItem> items,
                                                        std::span<const Length> widths,
                                                        const BreakParams& params);

// First fit; overfull lines where a single item does not fit. Never fails.
std::vector<std::size_t> break_greedy(std::span<const BreakItem> items,
                                      std::span<const Length> widths);

}  // namespace qw
