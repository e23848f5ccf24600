/*
 * Covers the small rules that turn document metadata and paragraph text into ornaments, drop caps,
 * scene numbers, cues, signatures and measured text. Most cases hand a document holding only
 * metadata, or a few paragraphs, straight to one function, so no pages are laid out. Tables pair
 * each stored value with its result and include malformed values, since a setting that cannot be
 * used falls back or yields no value instead of failing.
 */
#include "qw/ornament.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qw/font.hpp"

namespace qw {
namespace {

Document with(std::initializer_list<std::pair<const std::string, std::string>> meta) {
    Document d;
    d.metadata = meta;
    return d;
}

// The lookup tries the stored id, then the default id, then the fleuron. "Leaves" is unknown and
// gives way to "diamond"; with a default of "bogus" and no key, both steps miss and the fleuron is
// left. "none" is a known id with no glyphs, so it stops the search and does not fall through to
// the default.
TEST(Ornaments, SettingFallsBackToTheDefaultThenFleuron) {
    EXPECT_EQ(ornaments().size(), 7u);
    EXPECT_EQ(ornaments().back().id, "none");
    struct Case {
        const char* value;  // nullptr: key absent
        const char* default_id;
        std::string_view glyphs;
    };
    const std::vector<Case> cases = {
        {"leaves", "none", "\u2619   \u2767"},
        {"Leaves", "diamond", "\u25C6"},  // ids are case-sensitive
        {" rule", "none", ""},            // and untrimmed
        {nullptr, "dots", "\u00B7   \u00B7   \u00B7"},
        {"stars", "bogus", "*   *   *"},
        {nullptr, "bogus", "\u2766"},
        {"none", "fleuron", ""},
    };
    for (const Case& c : cases) {
        const Document d = c.value ? with({{"chapter_ornament", c.value}}) : Document{};
        EXPECT_EQ(ornament_setting(d, "chapter_ornament", c.default_id).glyphs, c.glyphs)
            << (c.value ? c.value : "(absent)");
    }
}

TEST(Ornaments, SceneBreakOrnamentByPreset) {
    const Document none;
    auto ornament = [](const Document& d, const char* id) {
        return scene_break_ornament(d, *Preset::by_name(id));
    };
    EXPECT_EQ(ornament(none, "demy"), "\u2619   \u2767");
    EXPECT_EQ(ornament(none, "b-format"), "\u2619   \u2767");
    EXPECT_EQ(ornament(none, "poetry"), "\u2619   \u2767");
    EXPECT_EQ(ornament(none, "article"), "\u00B7   \u00B7   \u00B7");
    EXPECT_EQ(ornament(none, "journal"), "\u2766");
    // The journal takes its break from chapter_ornament, while the book preset on the next line
    // reads the "breaks" key.
    EXPECT_EQ(ornament(with({{"chapter_ornament", "rule"}}), "journal"), "\u2E3B");
    EXPECT_EQ(ornament(with({{"breaks", "none"}}), "demy"), "");
    for (const char* id : {"a4-manuscript", "bbc-screenplay", "letter", "loveletter",
                           "pocketletter"}) {
        // No value at all differs from the empty string that "none" gives: these presets have no
        // scene-break ornament, and a stored setting does not give them one.
        EXPECT_FALSE(ornament(with({{"breaks", "stars"}}), id)) << id;
    }
}

// The stored text must match exactly. "4" and "0" are out of range and "3 " has a trailing space,
// so all of them give the default of 2.
TEST(SmallRules, DropCapLinesFromTheStoredValue) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"1", 1}, {"3", 3}, {"2", 2}, {"4", 2}, {"0", 2}, {"off", 2}, {"3 ", 2}, {"", 2}};
    for (const auto& [value, lines] : cases) {
        EXPECT_EQ(drop_cap_lines(with({{"dropcaps", value}})), lines) << value;
    }
    EXPECT_EQ(drop_cap_lines(Document{}), 2);
}

// Numbers start at 1 and count headings with visible text. The two blank headings get no number
// and use none up, so "EXT. GARDEN" is 2, not 4.
TEST(SmallRules, SceneNumbersSkipBlankHeadings) {
    std::vector<Paragraph> ps = {
        Paragraph::make(ParagraphKind::SceneHeading, "INT. HALL \u2013 DAY"),
        Paragraph::make(ParagraphKind::Action, "She waits."),
        Paragraph::make(ParagraphKind::SceneHeading, ""),
        Paragraph::make(ParagraphKind::SceneHeading, "   "),
        Paragraph::make(ParagraphKind::SceneHeading, "EXT. GARDEN"),
    };
    EXPECT_EQ(scene_number(ps, 0), 1u);
    EXPECT_FALSE(scene_number(ps, 1));
    EXPECT_FALSE(scene_number(ps, 2));
    EXPECT_FALSE(scene_number(ps, 3));
    EXPECT_EQ(scene_number(ps, 4), 2u);
}

TEST(SmallRules, AttributionCueAndSignature) {
    // Two conditions must hold: the kind is an epigraph or block quote, and the text, after any
    // leading spaces, starts with an em or en dash. A hyphen does not count.
    EXPECT_TRUE(is_attribution_line(Paragraph::make(ParagraphKind::Epigraph, "  \u2014 Keats")));
    EXPECT_TRUE(is_attribution_line(Paragraph::make(ParagraphKind::BlockQuote, "\u2013 Anon")));
    EXPECT_FALSE(is_attribution_line(Paragraph::make(ParagraphKind::Body, "\u2014 Keats")));
    EXPECT_FALSE(is_attribution_line(Paragraph::make(ParagraphKind::Epigraph, "- Keats")));
    EXPECT_FALSE(is_attribution_line(Paragraph::make(ParagraphKind::Epigraph, "")));

    EXPECT_EQ(strip_cue_extension("Anna (V.O.)"), "Anna");
    EXPECT_EQ(strip_cue_extension("  Anna  "), "Anna");
    EXPECT_EQ(strip_cue_extension("(O.S.)"), "");

    // Surrounding spaces and a plus sign are accepted, but the whole value must be a number: "2x"
    // fails. The number must also be finite and in range, above 0 and with 8 still allowed but 8.5
    // not.
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"2", 2.0},         {" 8 ", 8.0},         {"8.5", std::nullopt}, {"0", std::nullopt},
        {"-1", std::nullopt}, {"two", std::nullopt}, {"1.5", 1.5},        {"+3", 3.0},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"2x", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(signature_setting(with({{"signature", value}})), expected) << value;
    }
    EXPECT_FALSE(signature_setting(Document{}));
}

TEST(SmallRules, TextWidthTakesItalicFromTheRuns) {
    const Preset& letter = *Preset::by_name("letter");
    Paragraph p = Paragraph::make(ParagraphKind::SenderAddress, "1 High Street");
    const Length upright = text_width(FontFamily::EbGaramond, false, false, letter, p, 12500);
    const Length italic = text_width(FontFamily::EbGaramond, false, true, letter, p, 12500);
    EXPECT_GT(upright, 0);
    EXPECT_NE(upright, italic);
    p.runs[0].italic = true;
    // Italic on the run gives the same width as italic passed as an argument, so either source is
    // enough.
    EXPECT_EQ(text_width(FontFamily::EbGaramond, false, false, letter, p, 12500), italic);
    EXPECT_EQ(text_width(FontFamily::EbGaramond, false, false, letter, Paragraph{}, 12500), 0);
}

TEST(SmallRules, PlainTextIsOneCentredItalicLine) {
    const auto set = layout_plain_text("  Jane Austen  ");
    ASSERT_TRUE(set);
    const auto& [measure, line] = *set;
    EXPECT_EQ(measure, 396850);
    EXPECT_EQ(line.text, "Jane Austen");
    ASSERT_FALSE(line.runs.empty());
    EXPECT_TRUE(line.runs[0].italic);
    EXPECT_EQ(line.runs[0].size, 17000);
    const Length n = line.runs.back().x + line.runs.back().width;
    // The text is trimmed first, so n covers "Jane Austen" alone and the outer spaces do not push
    // the line off centre.
    EXPECT_EQ(line.x, (396850 - n) / 2);
    EXPECT_EQ(line.leading, line_height(FontKey{FontFamily::EbGaramond, false, true}, 17000));
}

}  // namespace
}  // namespace qw
