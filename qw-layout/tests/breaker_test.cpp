#include "qw/breaker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "qw/break_items.hpp"

namespace qw {
namespace {

using Breaks = std::vector<std::size_t>;

BreakItem box(Length w) {
    return {BreakItem::Box{std::nullopt, w}};
}
BreakItem glue(Length w, Length stretch = 0, Length shrink = 0) {
    return {BreakItem::Glue{w, stretch, shrink}};
}
BreakItem penalty(std::int32_t p, bool flagged = false, Length w = 0) {
    return {BreakItem::Penalty{std::nullopt, w, p, flagged}};
}

// The closing items of every paragraph.
void close(std::vector<BreakItem>& items) {
    items.push_back(penalty(no_break_penalty));
    items.push_back(glue(0, unlimited_stretch));
    items.push_back(penalty(forced_break_penalty));
}

std::vector<BreakItem> paragraph(std::vector<BreakItem> items) {
    close(items);
    return items;
}

ParagraphStyle style(Alignment alignment, LineBreaking breaking, Length size = 10000) {
    ParagraphStyle s;
    s.alignment = alignment;
    s.line_breaking = breaking;
    s.size = size;
    return s;
}

const BreakParams justified = first_pass_params(style(Alignment::Justify, LineBreaking::Optimal));

TEST(TotalFit, OneLineParagraphHasOnlyItsLineDemerits) {
    // However short the only line is, it is not a short last line.
    const auto items = paragraph({box(10)});
    const std::vector<Length> widths{100000};
    const auto fit = total_fit(items, widths, justified);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->breaks, (Breaks{3}));
    EXPECT_DOUBLE_EQ(fit->demerits, 100.0);  // (line penalty + badness 0)²
}

TEST(TotalFit, LastLineRulesAddExactlyTheirDemerits) {
    // Line one exactly fills its width (badness 0); the forced last line is 10 wide.
    struct Case {
        const char* name;
        BreakItem first_break;
        Length last_box;
        double demerits;
    };
    const Case cases[] = {
        // 100 + 50² for the hyphen; then 100 + 5000 final hyphen + 2 × 20000 short line.
        {"short after a hyphen", penalty(word_break_penalty, true), 10, 2600 + 100 + 45000},
        {"short after a space", glue(0), 10, 100 + 100 + 20000},
        {"not short after a hyphen", penalty(word_break_penalty, true), 500, 2600 + 100 + 5000},
        {"not short after a space", glue(0), 500, 200},
        // A sixth of 1000 is 166 (integer division): 166 is not shorter.
        {"at a sixth", glue(0), 166, 200},
        {"below a sixth", glue(0), 165, 20200},
    };
    const std::vector<Length> widths{1000};
    for (const Case& c : cases) {
        const auto items = paragraph({box(1000), c.first_break, box(c.last_box)});
        const auto fit = total_fit(items, widths, justified);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_EQ(fit->breaks, (Breaks{1, items.size() - 1})) << c.name;
        EXPECT_DOUBLE_EQ(fit->demerits, c.demerits) << c.name;
    }
}

TEST(TotalFit, FlaggedBreaksInARowAndFitnessJumpsCost) {
    const std::vector<Length> widths{1000};
    // Two hyphenated lines in a row: 2 × (100 + 2500) + 10000, then 100 + 5000 for the final
    // hyphen.
    auto items = paragraph({box(1000), penalty(50, true), box(1000), penalty(50, true), box(500)});
    auto fit = total_fit(items, widths, justified);
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->demerits, 2 * 2600 + 10000 + 5100);

    // A loose line (ratio 0.9, class 2) after the start (class 1) costs nothing extra; a very
    // loose one (class 3) after a tight one (class 0) does.
    BreakParams params = justified;
    params.tolerance = 10000;
    items = paragraph({box(900), glue(0, 0, 100), box(200), glue(0), box(700), glue(0, 100, 0),
                       box(100), glue(0), box(1000)});
    // Line one: 900 + 200 shrunk by 100 (ratio −1, tight); line two: 700 + 100 stretched by 200
    // (ratio 2, very loose); line three exactly full (decent).
    fit = total_fit(items, widths, params);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->breaks, (Breaks{3, 7, items.size() - 1}));
    const double tight = (10 + 100) * (10 + 100);
    const double very_loose = (10 + 800) * (10 + 800);
    EXPECT_DOUBLE_EQ(fit->demerits, tight + (very_loose + 10000) + (100 + 10000));
}

TEST(TotalFit, LooseLinesCostTheirUncappedBadness) {
    // One line of 200 ended by force on a measure of 1000: the feasibility test caps the
    // badness at 10000, the demerits do not, so a looser line always costs more.
    struct Case {
        const char* name;
        Length stretch;
        double badness;
    };
    const Case cases[] = {
        {"ratio 4", 200, 6400.0},
        {"ratio 8", 100, 51200.0},
        {"ratio 80", 10, 51200000.0},
        {"no glue", 0, 1e18},
    };
    BreakParams second = justified;
    second.tolerance = 10000;
    const std::vector<Length> widths{1000};
    for (const Case& c : cases) {
        const std::vector<BreakItem> items{box(100), glue(0, c.stretch), box(100),
                                           penalty(forced_break_penalty)};
        const auto fit = total_fit(items, widths, second);
        ASSERT_TRUE(fit) << c.name;
        // The line starts loose after the start (decent): very loose is two classes away.
        EXPECT_DOUBLE_EQ(fit->demerits, (10 + c.badness) * (10 + c.badness) + 10000) << c.name;
        EXPECT_EQ(c.badness <= 200, total_fit(items, widths, justified).has_value()) << c.name;
    }
}

TEST(TotalFit, GlueAfterABreakDoesNotCountOnTheNextLine) {
    // If the two spaces after the break counted, line two would be 1200 wide and infeasible.
    const auto items = paragraph({box(600), glue(300), glue(300), penalty(0), box(600)});
    const std::vector<Length> widths{600};
    EXPECT_EQ(break_total_fit(items, widths, justified), (Breaks{1, items.size() - 1}));
    EXPECT_EQ(break_greedy(items, widths), (Breaks{1, items.size() - 1}));
}

TEST(TotalFit, RaggedStylesGetSixEmsOfStretch) {
    const ParagraphStyle ragged = style(Alignment::Left, LineBreaking::Optimal, 10000);
    EXPECT_EQ(first_pass_params(ragged).extra_stretch, 60000);
    EXPECT_EQ(justified.extra_stretch, 0);
    // A line three ems short: ratio 0.5, badness 12.5, decent.
    const std::vector<BreakItem> items{box(70000), penalty(forced_break_penalty)};
    const std::vector<Length> widths{100000};
    const auto fit = total_fit(items, widths, first_pass_params(ragged));
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->demerits, 22.5 * 22.5);
    // Without the extra stretch the line is infinitely loose.
    EXPECT_FALSE(total_fit(items, widths, justified));
    EXPECT_TRUE(total_fit(items, widths,
                          second_pass_params(style(Alignment::Justify, LineBreaking::Optimal))));
}

TEST(TotalFit, EqualTotalsKeepTheEarlierCandidate) {
    // Breaking at either penalty gives the same lines and the same demerits.
    const auto items = paragraph({box(100), penalty(0), penalty(0), box(100)});
    const std::vector<Length> widths{100};
    EXPECT_EQ(break_total_fit(items, widths, justified), (Breaks{1, items.size() - 1}));
}

TEST(TotalFit, WidthsListTheFirstLinesThenRepeatTheLast) {
    // Three boxes of 500 with rigid spaces: only the exact widths fit.
    const auto items = paragraph({box(500), glue(0), box(500), glue(0), box(500)});
    const std::vector<Length> one{500};
    const std::vector<Length> two{1000, 500};
    EXPECT_EQ(break_total_fit(items, one, justified), (Breaks{1, 3, items.size() - 1}));
    EXPECT_EQ(break_total_fit(items, two, justified), (Breaks{3, items.size() - 1}));
    EXPECT_EQ(break_greedy(items, two), (Breaks{3, items.size() - 1}));
}

TEST(BreakLines, PassesThenFirstFit) {
    const ParagraphStyle optimal = style(Alignment::Justify, LineBreaking::Optimal);
    const std::vector<Length> widths{1000};

    // Line one can only stretch to ratio 3 (badness 2700): the first pass fails, the second
    // sets it.
    const auto loose = paragraph({box(300), glue(100, 100), box(300), glue(100, 100), box(800)});
    EXPECT_FALSE(break_total_fit(loose, widths, first_pass_params(optimal)));
    const auto second = break_total_fit(loose, widths, second_pass_params(optimal));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (Breaks{3, loose.size() - 1}));
    EXPECT_EQ(break_lines(loose, optimal, widths), *second);

    // A word wider than the line defeats both passes: first fit sets it overfull.
    const auto wide = paragraph({box(300), glue(100, 100), box(2000), glue(100, 100), box(300)});
    EXPECT_FALSE(break_total_fit(wide, widths, second_pass_params(optimal)));
    EXPECT_EQ(break_lines(wide, optimal, widths), (Breaks{1, 3, wide.size() - 1}));
    EXPECT_EQ(break_lines(wide, optimal, widths), break_greedy(wide, widths));

    // Greedy styles never try the passes: first fit here keeps two boxes on line one.
    const auto items = paragraph({box(400), glue(100), box(400), glue(100), box(400)});
    EXPECT_EQ(break_lines(items, style(Alignment::Left, LineBreaking::Greedy), widths),
              (Breaks{3, items.size() - 1}));
}

TEST(Greedy, FirstFitOverfullAndForcedBreaks) {
    struct Case {
        const char* name;
        std::vector<BreakItem> items;
        std::vector<Length> widths;
        Breaks breaks;
    };
    const Case cases[] = {
        {"fits", paragraph({box(400), glue(100), box(400)}), {1000}, {5}},
        {"two lines", paragraph({box(600), glue(100), box(600)}), {1000}, {1, 5}},
        {"overfull first item", paragraph({box(1600), glue(100), box(100)}), {1000}, {1, 5}},
        // The hyphen's width counts when the line ends at it.
        // The hyphen's width counts when the line would end at it.
        {"hyphen width",
         paragraph(
             {box(800), glue(10), box(100), penalty(50, true, 150), box(50), glue(10), box(500)}),
         {1000},
         {1, 9}},
        {"forced inside",
         {box(10), penalty(forced_break_penalty), box(10), glue(0), penalty(forced_break_penalty)},
         {1000},
         {1, 4}},
        {"second width",
         paragraph({box(600), glue(100), box(300), glue(100), box(300)}),
         {1000, 400},
         {3, 7}},
        {"empty", {}, {1000}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(break_greedy(c.items, c.widths), c.breaks) << c.name;
}

TEST(TotalFit, EmptyItemsHaveNoBreaks) {
    EXPECT_FALSE(break_total_fit({}, std::vector<Length>{1000}, justified));
}

TEST(BreakLines, SameInputSameBreaks) {
    std::vector<BreakItem> items;
    for (int i = 0; i < 200; ++i) {
        items.push_back(box(1000 + (i * 7919) % 3000));
        items.push_back(glue(800, 400, 200));
        if (i % 5 == 0) items.push_back(penalty(50, true, 300));
    }
    items.pop_back();
    close(items);
    const ParagraphStyle optimal = style(Alignment::Justify, LineBreaking::Optimal);
    const std::vector<Length> widths{30000, 32000};
    const Breaks first = break_lines(items, optimal, widths);
    EXPECT_GT(first.size(), 10u);
    for (int run = 0; run < 3; ++run) EXPECT_EQ(break_lines(items, optimal, widths), first);
}

}  // namespace
}  // namespace qw
