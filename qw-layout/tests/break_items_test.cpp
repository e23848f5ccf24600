/*
 * Checks how paragraph text is turned into the boxes, glue and penalties that the line breaker
 * chooses from. Most tests build a list with build_break_items and compare it either as a string,
 * through dump, or as paragraph offsets, through breaks_of; others look straight at the items and
 * the fragments they index. Some tests go on to layout_paragraph or break_lines, to see that the
 * items lead to sound lines. Styles and features come from two presets, so many expected values
 * depend on those presets as well as on the builder.
 */
#include "qw/break_items.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "qw/breaker.hpp"
#include "qw/hyphen.hpp"
#include "qw/layout.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

const Preset& demy() {
    return *Preset::by_name("demy");
}
const Preset& screenplay() {
    return *Preset::by_name("bbc-screenplay");
}

// Body text of "demy" without its first-line indent: justified and hyphenated.
ParagraphStyle body() {
    // The style is copied, so tests may alter it without touching the preset. With no indent there
    // is no indent box at the front, and items[0] is the first word.
    ParagraphStyle s = demy().style(ParagraphKind::Body);
    s.first_indent = 0;
    return s;
}

// A screenplay cue: upper-cased.
ParagraphStyle screenplay_cue() {
    // Also a copy: the suffix test below adds its suffix to it without changing the preset.
    return screenplay().style(ParagraphKind::Character);
}

// The whole text as one run with default styling, so that a test's breaks come from the text and
// not from a change of style.
std::vector<qw::Run> plain(std::string_view text) {
    return {qw::Run{std::string(text)}};
}

// Items as text: [fragment], [indent W], "_" glue, P<penalty> with "f" when flagged and "-" when
// it carries a hyphen. The three closing items print as "$".
std::string dump(const BreakList& list) {
    // The closing items are dropped by count, without looking at what they are;
    // ClosingItemsAndIndent checks their values. The test for three items also keeps the unsigned
    // subtraction from wrapping round.
    std::string out;
    std::size_t n = list.items.size();
    const bool closed = n >= 3;
    if (closed) n -= 3;
    for (std::size_t i = 0; i < n; ++i) {
        const BreakItem& item = list.items[i];
        if (!out.empty()) out += ' ';
        if (const auto* b = item.box()) {
            // A box without a fragment has no text to show, so its width is printed; that is how
            // an indent is told from a word.
            out += b->fragment ? "[" + list.fragments[*b->fragment].text + "]"
                               : "[indent " + std::to_string(b->width) + "]";
        } else if (item.glue() != nullptr) {
            out += '_';
        } else {
            const auto& p = *item.penalty();
            // For example "P50f-" is a flagged penalty of 50 that sets a hyphen if the line ends
            // there, and "P50f" is one that adds nothing, as after a hyphen already in the text.
            out += "P" + std::to_string(p.penalty) + (p.flagged ? "f" : "") + (p.hyphen ? "-" : "");
        }
    }
    // An empty paragraph prints as "$" alone, without a leading space.
    if (closed) out += out.empty() ? "$" : " $";
    return out;
}

// Builds with no lead-in (its end at offset 0) and no forced break after one.
std::string dump(std::string_view text, const ParagraphStyle& style, FontFeatures features) {
    return dump(build_break_items(plain(text), style, features, 0, false));
}

TEST(BreakItems, ShapesOfTheItemList) {
    struct Case {
        const char* text;
        const char* items;
    };
    // A dash standing alone after a space has P10000 before the glue, which forbids a break there,
    // so it can't begin a line; in "—and" the dash belongs to the next word and the break is
    // allowed. A hyphen inside a word gives a break after it, but one at the word's end gives
    // none, since the glue or the closing items follow. Each space is a glue of its own, so two
    // spaces give two.
    const Case cases[] = {
        {"well-known", "[well-] P50f [known] $"},
        {"said – and", "[said] P10000 _ [–] _ [and] $"},
        {"said —, and", "[said] P10000 _ [—,] _ [and] $"},
        {"said —and", "[said] _ [—and] $"},
        {"—and", "[—and] $"},
        {"ends-", "[ends-] $"},
        {"co-operate", "[co-] P50f [oper] P50f- [ate] $"},
        {"London table tables’", "[London] _ [table] _ [tables’] $"},
        {"two  spaces", "[two] _ _ [spaces] $"},
        {"", "$"},
        {"e.g. 3.14", "[e.] P50f [g.] _ [3.] P50f [14] $"},
        {"mail me@example.com", "[mail] _ [me@example.] P50f [com] $"},
        {"https://example.org/a?b=c",
         "[https:/] P50f [/] P50f [example.] P50f [org/] P50f [a?] P50f [b=] P50f [c] $"},
    };
    const FontFeatures features = demy().features;
    for (const Case& c : cases) EXPECT_EQ(dump(c.text, body(), features), c.items) << c.text;
}

// A row of hyphens and dashes gets a single break, after its last character, even when the row
// mixes kinds or begins the word.
TEST(BreakItems, HyphenRunsBreakOnlyAfterTheirLast) {
    struct Case {
        const char* text;
        const char* items;
    };
    // In the last case the twelfth character is the first of the two dashes. The joint due there
    // is left out and the break comes after the second dash, at 13; the next joint is still at 24,
    // counted from the start of the word, which leaves eight letters.
    const Case cases[] = {
        {"Ford.--Yes", "[Ford.--] P50f [Yes] $"},
        {"a---b", "[a---] P50f [b] $"},
        {"yes\u2013-no", "[yes\u2013-] P50f [no] $"},
        {"yes-\u2014no", "[yes-\u2014] P50f [no] $"},
        {"word--", "[word--] $"},
        {"--and", "[--] P50f [and] $"},
        {"said -- and", "[said] _ [--] _ [and] $"},
        // Every twelfth character of a long string, but not inside its dashes.
        {"abcdefghijk--lmnopqrstuvwxyzabcd",
         "[abcdefghijk--] P50f [lmnopqrstuv] P50f [wxyzabcd] $"},
    };
    // Hyphen points would add penalties of their own to the strings, so they are turned off to
    // leave the explicit breaks and joints.
    ParagraphStyle no_hyphens = body();
    no_hyphens.hyphenate = false;
    for (const Case& c : cases) {
        EXPECT_EQ(dump(c.text, no_hyphens, demy().features), c.items) << c.text;
    }
}

TEST(BreakItems, NoLineEndsInsideADoubleHyphen) {
    // Pasted plain text writes its dashes as "--"; at any measure each stays whole on one line.
    const Paragraph p = Paragraph::make(
        ParagraphKind::Body,
        "Mrs. Ford.--Yes, I said so.--No, she would not.--Then who?--Mr. Knightley--he"
        " came--and went.--Emma--Harriet--Miss Bates--all of them were there.");
    // Small steps of the measure move the line ends through the text, so that many different
    // places come up as candidates for a break.
    for (Length measure = 40000; measure <= 200000; measure += 1500) {
        const std::vector<Line> lines = layout_paragraph(p, body(), demy().features, measure);
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
            // A line may rightly end in "--", so its last character alone proves nothing; a dash
            // was cut only if the next line also begins with a hyphen.
            EXPECT_FALSE(lines[k].text.ends_with("-") && lines[k + 1].text.starts_with("-"))
                << measure << ": " << lines[k].text << " / " << lines[k + 1].text;
        }
    }
}

// Uses the preset's own style, because body() has no indent. Even empty text gives the indent box
// and the closing items. The 10000 penalty forbids a break before the glue, the glue's huge
// stretch fills out the last line, and the -10000 penalty forces the final break.
TEST(BreakItems, ClosingItemsAndIndent) {
    const ParagraphStyle style = demy().style(ParagraphKind::Body);
    const BreakList list = build_break_items(plain(""), style, demy().features, 0, false);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0], (BreakItem{BreakItem::Box{std::nullopt, style.first_indent}}));
    EXPECT_EQ(list.items[1], (BreakItem{BreakItem::Penalty{std::nullopt, 0, 10000, false}}));
    EXPECT_EQ(list.items[2], (BreakItem{BreakItem::Glue{0, Length{1} << 40, 0}}));
    EXPECT_EQ(list.items[3], (BreakItem{BreakItem::Penalty{std::nullopt, 0, -10000, false}}));
}

// Paragraph offsets of the hyphen points and of the explicit breaks.
struct WordBreaks {
    // Start of the hyphen's fragment, which takes up no text and so marks the point itself.
    std::vector<std::size_t> hyphens;
    // End of the box before the penalty, as a break without a hyphen has no fragment of its own.
    std::vector<std::size_t> joints;
};

WordBreaks breaks_of(const BreakList& list) {
    WordBreaks out;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const auto* p = list.items[i].penalty();
        // Unflagged penalties are passed over: the closing ones, the one before a lone dash and
        // the forced break after a lead-in are not breaks within a word.
        if (p == nullptr || !p->flagged) continue;
        if (p->hyphen) {
            out.hyphens.push_back(list.fragments[*p->hyphen].start);
        } else {
            // Relies on a flagged penalty coming directly after a box that has a fragment; neither
            // is checked before it is dereferenced.
            out.joints.push_back(list.fragments[*list.items[i - 1].box()->fragment].end);
        }
    }
    return out;
}

TEST(BreakItems, LongWordsGetJointsEveryTwelveCharactersAndHyphenPoints) {
    const std::string word = "internationalisationinternationalisation";  // 40 letters
    const BreakList list = build_break_items(plain(word), body(), demy().features, 0, false);
    const WordBreaks b = breaks_of(list);
    // Joints fall at multiples of twelve short of the end, so the last piece of the 40 letters has
    // four.
    EXPECT_EQ(b.joints, (std::vector<std::size_t>{12, 24, 36}));
    EXPECT_FALSE(b.hyphens.empty());
    for (std::size_t h : b.hyphens) {
        // Where a joint and a hyphen point would meet, the joint stands alone; two penalties at
        // one offset would offer the same break twice.
        EXPECT_TRUE(h != 12 && h != 24 && h != 36) << "one break per offset";
    }
    // Fragments tile the word.
    std::string joined;
    // Hyphen fragments hang on penalties, not boxes, so they stay out of the joined text. Every
    // box has a fragment here because body() has no indent.
    for (const BreakItem& item : list.items) {
        if (const auto* box = item.box()) joined += list.fragments[*box->fragment].text;
    }
    EXPECT_EQ(joined, word);

    // Under 31 characters only the hyphen points.
    const BreakList shorter =
        build_break_items(plain(word.substr(0, 30)), body(), demy().features, 0, false);
    EXPECT_TRUE(breaks_of(shorter).joints.empty());
    EXPECT_FALSE(breaks_of(shorter).hyphens.empty());
}

TEST(BreakItems, HyphenPointsInsideALigatureAreDropped) {
    FontFeatures with = demy().features;
    ASSERT_EQ(with.ligatures, 1);
    FontFeatures without = with;
    without.ligatures = 0;
    // "difficult" may divide as dif-fi-cult, at 3 and 5. Offset 3 lies between the two f's, which
    // the ligature sets as one glyph that can't be cut; with ligatures off the point comes back.
    EXPECT_EQ(breaks_of(build_break_items(plain("difficult"), body(), with, 0, false)).hyphens,
              (std::vector<std::size_t>{5}));
    EXPECT_EQ(breaks_of(build_break_items(plain("difficult"), body(), without, 0, false)).hyphens,
              (std::vector<std::size_t>{3, 5}));

    ParagraphStyle no_hyphens = body();
    no_hyphens.hyphenate = false;
    // Turning hyphenation off removes the points inside "difficult" and "operate", but the break
    // after the hyphen written in "co-operate" stays.
    EXPECT_EQ(dump("difficult co-operate", no_hyphens, with),
              "[difficult] _ [co-] P50f [operate] $");
}

TEST(BreakItems, HyphenFragmentsAndFragmentGlyphs) {
    const FontFeatures features = demy().features;
    const BreakList list = build_break_items(plain("operate"), body(), features, 0, false);
    ASSERT_EQ(dump(list), "[oper] P50f- [ate] $");
    const auto& pen = *list.items[1].penalty();
    const Fragment& hyphen = list.fragments[*pen.hyphen];
    EXPECT_EQ(hyphen.text, "-");
    // Start and end are both 4: the hyphen stands between "oper" and "ate" and covers none of the
    // paragraph's text.
    EXPECT_EQ(hyphen.start, 4u);
    EXPECT_EQ(hyphen.end, 4u);
    EXPECT_EQ(pen.width, hyphen.width);
    // The family here and the size 11500 below must match the body style of "demy"; if the preset
    // changes, these expected glyphs must change with it.
    const FontKey key{FontFamily::EbGaramond, false, false};
    EXPECT_EQ(hyphen.glyphs, shape_cached("-", key, 11500, features));

    // The word is shaped whole and cut: clusters restart in each fragment.
    const auto whole = shape_cached("operate", key, 11500, features);
    const Fragment& ate = list.fragments[*list.items[2].box()->fragment];
    EXPECT_EQ(ate.start, 4u);
    EXPECT_EQ(ate.end, 7u);
    ASSERT_EQ(ate.glyphs.size(), 3u);
    EXPECT_EQ(ate.glyphs[0].cluster, 0u);
    // The "a" is glyph 4 of the whole word and glyph 0 of its fragment. The glyph is the same but
    // its cluster is counted from the fragment's start, so adding the fragment's offset gives its
    // place in the paragraph.
    EXPECT_EQ(ate.glyphs[0].glyph_id, whole[4].glyph_id);
    EXPECT_EQ(list.items[2].box()->width, ate.width);
}

TEST(BreakItems, GlueOfJustifiedAndRaggedStyles) {
    const FontFeatures features = demy().features;
    const Length space =
        shape_cached(" ", FontKey{FontFamily::EbGaramond, false, false}, 11500, features)[0]
            .advance;
    const BreakList justified = build_break_items(plain("a b"), body(), features, 0, false);
    // The fields are width, stretch and shrink: a justified space may grow by half and shrink by a
    // quarter, while a ragged one, below, keeps its natural width.
    EXPECT_EQ(justified.items[1], (BreakItem{BreakItem::Glue{space, space / 2, space / 4}}));
    ParagraphStyle ragged = body();
    ragged.alignment = Alignment::Left;
    const BreakList left = build_break_items(plain("a b"), ragged, features, 0, false);
    EXPECT_EQ(left.items[1], (BreakItem{BreakItem::Glue{space, 0, 0}}));
}

// A run's italic flips the style's own slant, unless the style underlines emphasis; then the run's
// italic turns into an underline and the slant stays as the style has it.
TEST(BreakItems, FaceOfEachWord) {
    struct Case {
        bool style_italic;
        bool emphasis_underlined;
        bool run_italic;
        bool italic;
        bool underline;
    };
    const Case cases[] = {
        {false, false, true, true, false},
        {true, false, true, false, false},  // italic inside italic is upright
        {true, false, false, true, false},
        {false, true, true, false, true},  // emphasis underlined instead
        {false, true, false, false, false},
    };
    for (const Case& c : cases) {
        ParagraphStyle style = body();
        style.italic = c.style_italic;
        style.emphasis_underlined = c.emphasis_underlined;
        // The flags after the text are bold, italic and underline, in that order.
        const std::vector<qw::Run> runs{qw::Run{"word", false, c.run_italic, false}};
        const BreakList list = build_break_items(runs, style, demy().features, 0, false);
        const Fragment& f = list.fragments[0];
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
    }
}

TEST(BreakItems, RunsSplitWordsWithoutABreak) {
    // A change of style inside a word: two boxes, nothing between them.
    const std::vector<qw::Run> runs{qw::Run{"un", false, false, false},
                                    qw::Run{"break", true, false, false},
                                    qw::Run{"able words", false, false, true}};
    const BreakList list = build_break_items(runs, body(), demy().features, 0, false);
    EXPECT_EQ(dump(list), "[un] [break] [able] _ [words] $");
    EXPECT_FALSE(list.fragments[0].bold);
    EXPECT_TRUE(list.fragments[1].bold);
    EXPECT_TRUE(list.fragments[3].underline);
    // Offsets run on through the runs: "un" ends at 2, "break" at 7 and "able" at 11, so after the
    // space "words" starts at 12 although it is at 5 in its own run.
    EXPECT_EQ(list.fragments[3].start, 12u);

    ParagraphStyle bold = body();
    bold.bold = true;
    // The first run is not bold itself, so its weight here comes from the style.
    EXPECT_TRUE(build_break_items(runs, bold, demy().features, 0, false).fragments[0].bold);
}

// A word runs from space to space whatever its styles: it is classified, and its joints counted,
// as a whole; a joint where one style meets the next is the penalty between their boxes.
TEST(BreakItems, AWordIsJudgedWholeAcrossItsStyles) {
    const std::vector<qw::Run> link{qw::Run{"www."}, qw::Run{"example", false, true, false},
                                    qw::Run{".com"}};
    EXPECT_EQ(dump(build_break_items(link, body(), demy().features, 0, false)),
              "[www.] P50f [example] [.] P50f [com] $")
        << "a link is never hyphenated, even in part";
    // The hyphen ends the first run, so its break depends on seeing that the word goes on in the
    // next; "operate" still gets its own hyphen point.
    const std::vector<qw::Run> dashed{qw::Run{"co-", false, true, false}, qw::Run{"operate"}};
    EXPECT_EQ(dump(build_break_items(dashed, body(), demy().features, 0, false)),
              "[co-] P50f [oper] P50f- [ate] $");

    // "{i}abcd{/i}abcd…", 600 letters: before, each part of four letters was a short word of its
    // own and the whole set as one line far past the measure.
    std::vector<qw::Run> styled;
    std::string letters;
    for (int i = 0; i < 150; ++i) {
        styled.push_back(qw::Run{"abcd", false, i % 2 == 0, false});
        letters += "abcd";
    }
    const BreakList items = build_break_items(styled, body(), demy().features, 0, false);
    std::vector<std::size_t> joints;
    // Gives 12, 24 and so on to 588; 600 is left out as the end of the word. Each of these is also
    // a multiple of four, so every joint falls between two runs and none inside one.
    for (std::size_t at = 12; at < 600; at += 12) joints.push_back(at);
    EXPECT_EQ(breaks_of(items).joints, joints);
    // The same letters in one run must give the same joints, which shows that the count does not
    // start again at each run.
    EXPECT_EQ(breaks_of(items).joints,
              breaks_of(build_break_items(plain(letters), body(), demy().features, 0, false)).joints);

    const Preset& preset = demy();
    // The width of the text block: the page less its inner and outer margins.
    const Length measure = preset.width - preset.margin_inner - preset.margin_outer;
    Paragraph in_styles;
    in_styles.runs = styled;
    Paragraph in_one_run;
    in_one_run.runs = plain(letters);
    // Four letters a part leave no hyphen points, so the one run is set without them too.
    ParagraphStyle style = preset.style(ParagraphKind::Body);
    style.hyphenate = false;
    const std::vector<Line> lines = layout_paragraph(in_styles, style, preset.features, measure);
    const std::vector<Line> plain_lines =
        layout_paragraph(in_one_run, style, preset.features, measure);
    ASSERT_GT(lines.size(), 1u);
    std::vector<std::size_t> ends, plain_ends;
    for (const Line& line : lines) {
        Length right = line.x;
        // Run positions count from the line's own x, so both are added to get the right edge. The
        // maximum is taken over all runs, without relying on their order.
        for (const GlyphRun& run : line.runs) right = std::max(right, line.x + run.x + run.width);
        EXPECT_LE(right, measure) << line.text;
        ends.push_back(line.end);
    }
    for (const Line& line : plain_lines) plain_ends.push_back(line.end);
    // Both paragraphs hold the same 600 letters, so their end offsets can be compared directly.
    EXPECT_EQ(ends, plain_ends);
}

TEST(BreakItems, SmallCapitalsAreTracked) {
    const FontFeatures features = demy().features;
    ParagraphStyle style = body();
    style.all_small_caps = true;
    // The tracking is in thousandths of the type size. Multiplying before dividing keeps the
    // fraction that integer division would otherwise lose too early.
    const Length tracking = Length{style.small_caps_tracking} * style.size / 1000;
    const BreakList list = build_break_items(plain("operate now"), style, features, 0, false);
    ASSERT_EQ(dump(list), "[oper] P50f- [ate] _ [now] $");
    EXPECT_TRUE(list.tracked);

    const FontKey key{FontFamily::EbGaramond, false, false};
    FontFeatures caps = features;
    caps.small_caps = 1;
    caps.all_small_caps = 1;
    auto expected = shape_cached("now", key, style.size, caps);
    // Every glyph is widened, the last one included, so a tracked word also ends with the extra
    // space.
    for (Glyph& g : expected) g.advance += tracking;
    const Fragment& now = list.fragments[*list.items[4].box()->fragment];
    EXPECT_TRUE(now.tracked);
    EXPECT_EQ(now.glyphs, expected);
    // The space after a tracked word is widened; the hyphen is not letter-spaced.
    const Length space = shape_cached(" ", key, style.size, features)[0].advance;
    // The space itself is shaped with the ordinary features and gets the tracking as an addition
    // to its width.
    EXPECT_EQ(list.items[3].glue()->width, space + tracking);
    const Fragment& hyphen = list.fragments[*list.items[1].penalty()->hyphen];
    EXPECT_FALSE(hyphen.tracked);
    EXPECT_EQ(hyphen.glyphs, shape_cached("-", key, style.size, features));

    // Italic words stay out of small capitals.
    const std::vector<qw::Run> runs{qw::Run{"word", false, true, false}};
    // The style asks for small capitals throughout, but an italic run is set without them and so
    // without the tracking.
    EXPECT_FALSE(build_break_items(runs, style, features, 0, false).fragments[0].tracked);
}

TEST(BreakItems, LeadInAndItsForcedBreak) {
    const FontFeatures features = demy().features;
    // "It was" is the lead-in: it ends at the space at offset 6.
    const auto text = plain("It was the day");
    const BreakList soft = build_break_items(text, body(), features, 6, false);
    EXPECT_EQ(dump(soft), "[It] _ [was] _ [the] _ [day] $");
    // Tracking is noted on each fragment. The list's own flag stays false because only part of the
    // paragraph is tracked, unlike the small-capitals style above, which sets it.
    EXPECT_TRUE(soft.fragments[0].tracked);
    EXPECT_TRUE(soft.fragments[1].tracked);
    EXPECT_FALSE(soft.fragments[2].tracked);
    EXPECT_FALSE(soft.tracked);
    // Item 3 is the space after "was" and item 5 the one after "the"; the first is wider because
    // it follows a tracked word.
    EXPECT_GT(soft.items[3].glue()->width, soft.items[5].glue()->width);

    const BreakList forced = build_break_items(text, body(), features, 6, true);
    // The forced break comes before the glue, so the line ends right after "was". It is not
    // flagged and prints without "f".
    EXPECT_EQ(dump(forced), "[It] _ [was] P-10000 _ [the] _ [day] $");
    EXPECT_EQ(forced.lead_in, 6u);
}

// Every offset a fragment hands out lies on a character boundary of the paragraph.
void expect_boundaries(const BreakList& list, std::string_view paragraph) {
    for (const Fragment& f : list.fragments) {
        EXPECT_TRUE(is_char_boundary(paragraph, f.start)) << f.text;
        EXPECT_TRUE(is_char_boundary(paragraph, f.end)) << f.text;
        for (const Glyph& g : f.glyphs) {
            EXPECT_TRUE(is_char_boundary(paragraph, f.paragraph_offset(g.cluster))) << f.text;
        }
        // The loop includes the size itself, so the end of the fragment is mapped too. Positions
        // inside a multi-byte character of the set text are skipped, as they need not map to a
        // boundary.
        for (std::size_t i = 0; i <= f.text.size(); ++i) {
            if (is_char_boundary(f.text, i)) {
                EXPECT_TRUE(is_char_boundary(paragraph, f.paragraph_offset(i))) << f.text << i;
            }
        }
    }
}

TEST(BreakItems, UpperCasedTextKeepsParagraphOffsets) {
    const ParagraphStyle cue = screenplay_cue();
    ASSERT_TRUE(cue.upper_case);
    struct Case {
        const char* text;
        const char* set;
        std::size_t end;
        // One paragraph offset for each byte of the set text and one for its end; empty where
        // upper-casing leaves every offset as it was. In "IŞIK" the "K" is at byte 4 but comes
        // from offset 5, since "ı" took two bytes. In "STRASSE" both capitals from "ß" map to its
        // start, 4.
        std::vector<std::size_t> source_offsets;
    };
    const Case cases[] = {
        // "ı" is two bytes, "I" one.
        {"Işık", "IŞIK", 6, {0, 1, 2, 3, 5, 6}},
        // The same byte length, but the second "S" begins inside "ß".
        {"straße", "STRASSE", 7, {0, 1, 2, 3, 4, 4, 6, 7}},
        {"ﬁnal", "FINAL", 6, {0, 0, 3, 4, 5, 6}},
        {"jane", "JANE", 4, {}},
        {"élan", "ÉLAN", 5, {}},
    };
    for (const Case& c : cases) {
        const BreakList list =
            build_break_items(plain(c.text), cue, screenplay().features, 0, false);
        ASSERT_EQ(list.fragments.size(), 1u) << c.text;
        const Fragment& f = list.fragments[0];
        EXPECT_EQ(f.text, c.set);
        EXPECT_EQ(f.start, 0u);
        EXPECT_EQ(f.end, c.end) << c.text;
        EXPECT_EQ(f.source_offsets, c.source_offsets) << c.text;
        expect_boundaries(list, c.text);
    }

    // Later words keep paragraph offsets too; a joint between the two capitals of "ß" is dropped.
    const std::string text = "Işık aaaaaaaaaaaß" + std::string(27, 'a');
    const BreakList list = build_break_items(plain(text), cue, screenplay().features, 0, false);
    expect_boundaries(list, text);
    EXPECT_EQ(list.fragments[1].start, 7u);
    // The second word is set as 40 capitals, with joints due at 12, 24 and 36. The one at 12 would
    // fall between the two "S" of "ß", which have no boundary between them in the paragraph. "ß"
    // and "SS" are both two bytes, so the others need no shift.
    EXPECT_EQ(breaks_of(list).joints, (std::vector<std::size_t>{7 + 24, 7 + 36}));
}

TEST(BreakItems, SuffixStandsPastTheTextAndReplacementReplacesIt) {
    ParagraphStyle cue = screenplay_cue();
    cue.suffix = " (cont’d)";
    const BreakList list = build_break_items(plain("mary"), cue, screenplay().features, 0, false);
    EXPECT_EQ(dump(list), "[MARY] _ [(cont’d)] $");
    // "mary" ends at 4 and the suffix begins with a space, so its word starts at 5. Such offsets
    // lie beyond the paragraph's text and can't be used to index it. The suffix also keeps its
    // lower case.
    EXPECT_EQ(list.fragments[1].start, 5u);
    EXPECT_EQ(list.fragments[1].end, 5u + std::string("(cont’d)").size());

    const ParagraphStyle scene = demy().style(ParagraphKind::SceneBreak);
    // The scene break prints the style's own stars, and nothing of the given text reaches the
    // items.
    EXPECT_EQ(dump(build_break_items(plain("ignored"), scene, demy().features, 0, false)),
              "[*] _ _ _ [*] _ _ _ [*] $");
}

TEST(BreakItems, WordListHyphenPointsKeepTheirDistance) {
    std::ifstream list("/usr/share/dict/british-english");
    // Without the word list the test stops here as failed; it is not skipped.
    ASSERT_TRUE(list) << "the word list comes with Debian's wbritish";
    const FontFeatures features = demy().features;
    const ParagraphStyle style = body();
    std::size_t words = 0;
    std::size_t hyphenated = 0;
    std::string word;
    while (std::getline(list, word)) {
        if (word.empty()) continue;
        ++words;
        const BreakList items = build_break_items(plain(word), style, features, 0, false);
        const std::vector<std::size_t> points = breaks_of(items).hyphens;
        if (points.empty()) continue;
        ++hyphenated;
        const std::size_t chars = char_count(word);
        // At least three characters must stand on each side of a point, so a word with any point
        // has six or more. Lengths are counted in characters, as bytes would credit accented
        // letters twice.
        EXPECT_GE(chars, 6u) << word;
        EXPECT_FALSE(u_isUUppercase(static_cast<UChar32>(decode_utf8_at(word, 0).code_point)))
            << word;
        for (std::size_t p : points) {
            // Stops at a point inside a character, since the substrings cut there below would not
            // be valid text to count.
            ASSERT_TRUE(is_char_boundary(word, p)) << word << " " << p;
            EXPECT_GE(char_count(std::string_view(word).substr(0, p)), 3u) << word;
            EXPECT_GE(char_count(std::string_view(word).substr(p)), 3u) << word;
        }
    }
    // These floors keep the loop from passing on a list that is nearly empty or with hyphenation
    // that finds next to nothing.
    EXPECT_GT(words, 50000u);
    EXPECT_GT(hyphenated, words / 4);

    // The offsets are bytes: "é" takes two, so the point at 5 comes after the four letters of
    // "élab".
    EXPECT_EQ(breaks_of(build_break_items(plain("élaboration"), style, features, 0, false)).hyphens,
              (std::vector<std::size_t>{5, 7, 8}));
}

TEST(BreakItems, LinesFromRealItems) {
    // A justified paragraph breaks into lines that each end at a legal break.
    const std::string text =
        "It is a truth universally acknowledged, that a single man in possession of a good "
        "fortune, must be in want of a wife.";
    const ParagraphStyle style = demy().style(ParagraphKind::Body);
    const BreakList list = build_break_items(plain(text), style, demy().features, 0, false);
    // One width has to serve all the lines, as at least three breaks are expected below.
    const std::vector<Length> widths{100000};
    const auto breaks = break_lines(list.items, style, widths);
    ASSERT_GE(breaks.size(), 3u);
    // Breaks are indexes into the items, and the last must be the closing forced penalty, or the
    // end of the text would be left out. The second call checks that the same input gives the same
    // breaks.
    EXPECT_EQ(breaks.back(), list.items.size() - 1);
    EXPECT_EQ(breaks, break_lines(list.items, style, widths));
}

}  // namespace
}  // namespace qw
