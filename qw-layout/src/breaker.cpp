#include "qw/breaker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "qw/fault.hpp"

namespace qw {

namespace {

// Classic Knuth–Plass constants: a line may be at most this bad in the first pass; the second
// pass accepts anything, even an infinitely loose line (badness 10000).
constexpr double first_pass_tolerance = 200.0;
constexpr double second_pass_tolerance = 10000.0;
constexpr double max_badness = 10000.0;
// Demerits weigh a line by its uncapped badness, so that the second pass never trades a loose
// line for a looser one; a line with no glue at all is looser than any that can stretch.
constexpr double no_glue_badness = 1e18;
constexpr std::size_t fitness_classes = 4;  // tight, decent, loose, very loose
constexpr std::uint8_t decent = 1;

struct BreakNode {
    std::optional<std::size_t> previous;
    std::size_t position = 0;
    std::size_t line = 0;
    Length total_width = 0;
    Length total_stretch = 0;
    Length total_shrink = 0;
    double demerits = 0.0;
    bool flagged = false;
    std::uint8_t fitness = decent;
};

struct Candidate {
    bool filled = false;
    double total = 0.0;
    std::size_t node = 0;
    std::size_t line = 0;  // of that node
};

bool is_forced(const BreakItem::Penalty& p) {
    return p.penalty <= forced_break_penalty;
}

bool is_forced(const BreakItem& item) {
    const auto* p = item.penalty();
    return p != nullptr && is_forced(*p);
}

// Glue breaks only after a box; a penalty below 10000 is a break; a box never is.
bool is_legal_break(std::span<const BreakItem> items, std::size_t j) {
    const BreakItem& item = items[j];
    if (item.glue() != nullptr) return j > 0 && items[j - 1].box() != nullptr;
    if (const auto* p = item.penalty()) return p->penalty < no_break_penalty;
    return false;
}

Length width_of(std::span<const Length> widths, std::size_t line) {
    return widths[std::min(line, widths.size() - 1)];
}

void check_widths(std::span<const Length> widths) {
    if (widths.empty()) internal_fault("line breaking without line widths");
}

}  // namespace

BreakParams first_pass_params(const ParagraphStyle& style) {
    BreakParams params;
    params.tolerance = first_pass_tolerance;
    // Six ems: a ragged line three ems short is then only "decent" (ratio 0.5).
    params.extra_stretch = style.alignment == Alignment::Justify ? 0 : 6 * style.size;
    return params;
}

BreakParams second_pass_params(const ParagraphStyle& style) {
    BreakParams params = first_pass_params(style);
    params.tolerance = second_pass_tolerance;
    return params;
}

std::vector<std::size_t> break_lines(std::span<const BreakItem> items, const ParagraphStyle& style,
                                     std::span<const Length> widths) {
    if (style.line_breaking != LineBreaking::Optimal) return break_greedy(items, widths);
    if (auto breaks = break_total_fit(items, widths, first_pass_params(style))) return *breaks;
    if (auto breaks = break_total_fit(items, widths, second_pass_params(style))) return *breaks;
    return break_greedy(items, widths);
}

std::optional<std::vector<std::size_t>> break_total_fit(std::span<const BreakItem> items,
                                                        std::span<const Length> widths,
                                                        const BreakParams& params) {
    auto fit = total_fit(items, widths, params);
    if (!fit) return std::nullopt;
    return std::move(fit->breaks);
}

std::optional<TotalFit> total_fit(std::span<const BreakItem> items, std::span<const Length> widths,
                                  const BreakParams& params) {
    check_widths(widths);
    if (items.empty()) return std::nullopt;
    const std::size_t lines_slots = widths.size();

    // Nodes keep the chain; the active list carries copies of what every break reads, so the
    // inner loop walks one array.
    struct Active {
        std::size_t node;
        std::size_t line;
        Length target;  // width of the line that starts at this node
        Length total_width;
        Length total_stretch;
        Length total_shrink;
        double demerits;
        bool flagged;
        std::uint8_t fitness;
    };
    std::vector<BreakNode> nodes(1);
    std::vector<Active> active{Active{0, 0, width_of(widths, 0), 0, 0, 0, 0.0, false, decent}};
    std::vector<Candidate> table(fitness_classes * lines_slots);
    // Badness 100 r³ passes the tolerance only up to this ratio; infinite when every
    // non-overfull line passes.
    const double loosest_ratio = params.tolerance >= max_badness
                                     ? std::numeric_limits<double>::infinity()
                                     : std::cbrt(params.tolerance / 100.0) * (1.0 + 1e-6) + 1e-9;
    Length width = 0;
    Length stretch = 0;
    Length shrink = 0;

    for (std::size_t j = 0; j < items.size(); ++j) {
        const BreakItem& item = items[j];
        std::int32_t penalty = 0;
        bool flagged = false;
        Length penalty_width = 0;
        const BreakItem::Glue* glue = item.glue();
        if (const auto* box = item.box()) {
            width += box->width;
            continue;
        }
        if (glue != nullptr) {
            if (!is_legal_break(items, j)) {
                width += glue->width;
                stretch += glue->stretch;
                shrink += glue->shrink;
                continue;
            }
        } else {
            const auto& p = *item.penalty();
            if (p.penalty >= no_break_penalty) continue;
            penalty = p.penalty;
            flagged = p.flagged;
            penalty_width = p.width;
        }
        const bool forced = penalty <= forced_break_penalty;
        const double p = static_cast<double>(penalty);
        // Forced breaks add nothing; other penalties add their square, negative ones take it off.
        const double penalty_demerits = forced ? 0.0 : penalty >= 0 ? p * p : -(p * p);

        std::fill(table.begin(), table.end(), Candidate{});
        std::size_t kept = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            const Active from = active[k];
            const Length target = from.target;
            const Length natural = width - from.total_width + penalty_width;
            double ratio = 0.0;
            if (natural < target) {
                const Length room = stretch - from.total_stretch + params.extra_stretch;
                // Most active nodes start lines still far too short: a line that cannot be
                // feasible needs no division (the bound errs towards computing in full).
                if (room > 0 && static_cast<double>(target - natural) >
                                    loosest_ratio * static_cast<double>(room)) {
                    if (!forced) active[kept++] = from;
                    continue;
                }
                ratio = room > 0 ? static_cast<double>(target - natural) / static_cast<double>(room)
                                 : std::numeric_limits<double>::infinity();
            } else if (natural > target) {
                const Length room = shrink - from.total_shrink;
                ratio = room > 0 ? static_cast<double>(target - natural) / static_cast<double>(room)
                                 : -std::numeric_limits<double>::infinity();
            }
            // A removed node may still end this line.
            if (!forced && ratio >= -1.0) active[kept++] = from;

            const double size = std::fabs(ratio);
            const double loose = std::min(100.0 * size * size * size, no_glue_badness);
            const double badness = std::min(loose, max_badness);
            if (ratio < -1.0 || badness > params.tolerance) continue;

            double demerits = (params.line_penalty + loose) * (params.line_penalty + loose);
            demerits += penalty_demerits;
            if (flagged && from.flagged) demerits += params.flagged_demerits;
            if (forced) {
                if (from.flagged) demerits += params.final_hyphen_demerits;
                // Never for a one-line paragraph: its only line is also its first.
                if (from.node != 0 && natural < target / 6) {
                    demerits += params.short_last_line_demerits * (from.flagged ? 2.0 : 1.0);
                }
            }
            const std::uint8_t fitness = ratio < -0.5 ? 0 : ratio <= 0.5 ? 1 : ratio <= 1.0 ? 2 : 3;
            if (std::abs(int{fitness} - int{from.fitness}) >= 2) {
                demerits += params.fitness_demerits;
            }

            const double total = demerits + from.demerits;
            Candidate& slot =
                table[fitness * lines_slots + std::min(from.line + 1, lines_slots - 1)];
            if (!slot.filled || slot.total > total) slot = {true, total, from.node, from.line};
        }
        active.resize(kept);

        // The next line starts after the glue (and ordinary penalties) that follow the break.
        Length next_width = width;
        Length next_stretch = stretch;
        Length next_shrink = shrink;
        for (std::size_t i = j; i < items.size(); ++i) {
            if (i > j && (items[i].box() != nullptr || is_forced(items[i]))) break;
            if (const auto* g = items[i].glue()) {
                next_width += g->width;
                next_stretch += g->stretch;
                next_shrink += g->shrink;
            }
        }

        for (std::size_t s = 0; s < table.size(); ++s) {
            const Candidate& c = table[s];
            if (!c.filled) continue;
            const auto fitness = static_cast<std::uint8_t>(s / lines_slots);
            nodes.push_back(BreakNode{c.node, j, c.line + 1, next_width, next_stretch, next_shrink,
                                      c.total, flagged, fitness});
            active.push_back(Active{nodes.size() - 1, c.line + 1, width_of(widths, c.line + 1),
                                    next_width, next_stretch, next_shrink, c.total, flagged,
                                    fitness});
        }
        if (active.empty()) return std::nullopt;

        if (glue != nullptr) {
            width += glue->width;
            stretch += glue->stretch;
            shrink += glue->shrink;
        }
    }

    const std::size_t last = items.size() - 1;
    std::optional<std::size_t> best;
    for (const Active& a : active) {
        if (nodes[a.node].position != last) continue;
        if (!best || a.demerits < nodes[*best].demerits) best = a.node;
    }
    if (!best) return std::nullopt;

    TotalFit fit;
    fit.demerits = nodes[*best].demerits;
    for (std::optional<std::size_t> n = best; n && *n != 0; n = nodes[*n].previous) {
        fit.breaks.push_back(nodes[*n].position);
    }
    std::reverse(fit.breaks.begin(), fit.breaks.end());
    return fit;
}

std::vector<std::size_t> break_greedy(std::span<const BreakItem> items,
                                      std::span<const Length> widths) {
    check_widths(widths);
    std::vector<std::size_t> breaks;
    if (items.empty()) return breaks;

    std::vector<Length> prefix(items.size() + 1, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Length w = 0;
        if (const auto* b = items[i].box()) w = b->width;
        if (const auto* g = items[i].glue()) w = g->width;
        prefix[i + 1] = prefix[i] + w;
    }

    std::size_t start = 0;
    std::optional<std::size_t> fitting;
    std::size_t k = 0;
    while (k < items.size()) {
        const auto* pen = items[k].penalty();
        const bool forced = pen != nullptr && is_forced(*pen);
        if (!forced && (k == start || !is_legal_break(items, k))) {
            ++k;
            continue;
        }
        const Length w = prefix[k] - prefix[start] + (pen != nullptr ? pen->width : 0);
        const Length target = width_of(widths, breaks.size());
        std::optional<std::size_t> end;
        if (w > target) {
            end = fitting ? *fitting : k;
        } else if (forced) {
            end = k;
        } else {
            fitting = k;
            ++k;
            continue;
        }
        breaks.push_back(*end);
        fitting.reset();
        start = *end + 1;
        while (start < items.size() && items[start].box() == nullptr && !is_forced(items[start])) {
            ++start;
        }
        k = start;
    }

    if (breaks.empty() || breaks.back() != items.size() - 1) breaks.push_back(items.size() - 1);
    return breaks;
}

}  // namespace qw
