/*
 * Checks the two steps that prepare a shaped run for the PDF, using glyphs made by hand so that no
 * font is needed. pdf_glyphs turns a run into records with measures relative to the font size and
 * a byte range of the text for each glyph. pdf_clusters then groups those records into pairs of
 * byte count and glyph count. The cases concentrate on cluster orders that a simple left-to-right
 * reading would get wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/pdf.hpp"

namespace qw {
namespace {

// Every glyph advances 6000, half the default size, and ids count up from 10. Clusters are byte
// offsets into the text and are taken as given, even when they lie beyond its end.
GlyphRun run_with_clusters(std::string text, std::vector<std::uint64_t> clusters, Length size = 12000) {
    GlyphRun run;
    run.size = size;
    std::vector<Glyph> glyphs;
    std::uint16_t id = 10;
    for (std::uint64_t cluster : clusters) glyphs.push_back({cluster, 6000, 0, 0, id++});
    run.set_shape(std::move(text), std::move(glyphs));
    return run;
}

struct RangeCase {
    const char* name;
    std::string text;
    std::vector<std::uint64_t> clusters;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

// A glyph's range runs from its own cluster to the next different one, or to the end of the text.
// If the next one is lower, the range is empty: clusters 4, 2, 0 over five bytes give 4-4, 2-2 and
// 0-5, so no end comes before its start.
TEST(PdfGlyphs, TextRangesFollowTheClusters) {
    const std::vector<RangeCase> cases{
        {"shared cluster then a later one", "abcde", {0, 0, 2}, {{0, 2}, {0, 2}, {2, 5}}},
        {"one glyph per byte", "abc", {0, 1, 2}, {{0, 1}, {1, 2}, {2, 3}}},
        {"ligature covering the whole text", "fi", {0}, {{0, 2}}},
        {"right to left never reverses", "abcde", {4, 2, 0}, {{4, 4}, {2, 2}, {0, 5}}},
        {"right to left with a shared cluster", "abcd", {2, 2, 0}, {{2, 2}, {2, 2}, {0, 4}}},
    };
    for (const RangeCase& c : cases) {
        const auto records = pdf_glyphs(run_with_clusters(c.text, c.clusters));
        ASSERT_EQ(records.size(), c.ranges.size()) << c.name;
        for (std::size_t j = 0; j < records.size(); ++j) {
            EXPECT_EQ(records[j].text_start, c.ranges[j].first) << c.name << " glyph " << j;
            EXPECT_EQ(records[j].text_end, c.ranges[j].second) << c.name << " glyph " << j;
        }
    }
}

TEST(PdfGlyphs, MeasuresAreInUnitsOfTheSizeWithYPointingDown) {
    GlyphRun run = run_with_clusters("ab", {0, 1});
    // The new shape keeps the run's size of 12000, so 6000 becomes 0.5 and 1200 becomes 0.1. The
    // vertical offset also changes sign: 300 up becomes -0.025.
    run.set_shape("ab", {{0, 6000, 1200, 300, 77}, {1, 3000, -600, -1200, 78}});
    const auto records = pdf_glyphs(run);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].glyph_id, 77);
    EXPECT_FLOAT_EQ(records[0].x_advance, 0.5f);
    EXPECT_FLOAT_EQ(records[0].x_offset, 0.1f);
    EXPECT_FLOAT_EQ(records[0].y_offset, -0.025f);
    EXPECT_EQ(records[0].y_advance, 0.0f);
    EXPECT_FLOAT_EQ(records[1].x_advance, 0.25f);
    EXPECT_FLOAT_EQ(records[1].x_offset, -0.05f);
    EXPECT_FLOAT_EQ(records[1].y_offset, 0.1f);
    EXPECT_TRUE(pdf_glyphs(run_with_clusters("", {})).empty());
}

struct ClusterCase {
    const char* name;
    std::string text;
    std::vector<std::uint64_t> clusters;
    std::vector<PdfCluster> expected;
};

// In each result the byte counts add up to the text length and the glyph counts to the number of
// glyphs, except for invalid UTF-8, which gives no clusters. Starts that go backwards, pass the
// end or fall inside a character collapse the run into one cluster: "\xC3\xA9z" with starts 0 and
// 1 gives 3 bytes and 2 glyphs, as byte 1 is the middle of a letter.
TEST(PdfClusters, AlwaysCoverTheTextAndEveryGlyph) {
    const std::vector<ClusterCase> cases{
        {"ligature parts share a cluster", "abcde", {0, 0, 2}, {{2, 2}, {3, 1}}},
        {"one glyph per character", "abc", {0, 1, 2}, {{1, 1}, {1, 1}, {1, 1}}},
        {"bytes before the first glyph join the first cluster", "abc", {1, 2}, {{2, 1}, {1, 1}}},
        {"a letter with its mark", "e\xCC\x81x", {0, 0, 3}, {{3, 2}, {1, 1}}},
        {"two-byte letters", "\xC3\xA9\xC3\xA9", {0, 2}, {{2, 1}, {2, 1}}},
        {"right to left: one cluster for the run", "\xD7\xA9\xD7\x9C", {2, 0}, {{4, 2}}},
        {"starts going backwards midway", "abcd", {0, 2, 1}, {{4, 3}}},
        {"a start beyond the text", "ab", {0, 5}, {{2, 2}}},
        {"a start inside a character", "\xC3\xA9z", {0, 1}, {{3, 2}}},
        {"glyphs of an empty text", "", {0, 0}, {{0, 2}}},
        {"a last glyph at the very end", "ab", {0, 2}, {{2, 1}, {0, 1}}},
        {"text that is not UTF-8 is left out", "a\xFF", {0, 1}, {}},
    };
    for (const ClusterCase& c : cases) {
        const auto records = pdf_glyphs(run_with_clusters(c.text, c.clusters));
        EXPECT_EQ(pdf_clusters(records, c.text), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qw
