/*
 * Checks the built-in presets in three layers: the table of page settings and texts, the paragraph
 * styles each preset builds for a kind, and equality and hashing of those styles. Most checks
 * fetch a preset by its id, ask it for a style and compare the result with numbers written out by
 * hand, so a deliberate change to a preset must be made here as well. Nothing is shared between
 * the tests except the lookup helper, and a style that a test alters is its own copy.
 */
#include "qw/preset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using qw::Alignment;
using qw::FontFamily;
using qw::LineSpacing;
using qw::PageNumbers;
using qw::ParagraphKind;
using qw::Preset;

// Returns a reference, so the id must be one that by_name finds. The expectation is there to put
// the id into the failure message.
const Preset& preset(std::string_view id) {
    const Preset* p = Preset::by_name(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

// Order matters as well as content, because row i is compared with entry i of all(). A preset that
// is added, removed or moved needs the same change here.
TEST(Preset, TableHoldsTheTenInOrderWithTheirPages) {
    struct Row {
        std::string_view id;
        // Lengths are thousandths of a point. Demy's 138 mm width gives 138 / 25.4 × 72 = 391.181
        // points, hence 391181, and its 216 mm height gives 612283.
        qw::Length width, height, top, bottom, inner, outer;
        bool two_sided;
        PageNumbers numbers;
        bool kern_and_ligatures, screenplay, drop_caps, letter, article;
    };
    // The rows are filled by position and the six lengths share one type, so two swapped margins
    // would compile and show up only as a failed comparison.
    const std::vector<Row> rows{
        {"pocketletter", 272126, 487559, 34016, 34016, 25512, 25512, false, PageNumbers::Letter,
         true, false, true, true, false},
        {"a4-manuscript", 595276, 841890, 72000, 72000, 72000, 72000, false,
         PageNumbers::Manuscript, false, false, false, false, false},
        {"demy", 391181, 612283, 53858, 62362, 56693, 48189, true, PageNumbers::Book, true, false,
         true, false, false},
        {"b-format", 365669, 561260, 42520, 51024, 51024, 39685, true, PageNumbers::Book, true,
         false, true, false, false},
        {"bbc-screenplay", 595276, 841890, 72000, 72000, 108000, 72000, false, PageNumbers::Script,
         false, true, false, false, false},
        {"letter", 595276, 841890, 85039, 70866, 99213, 99213, false, PageNumbers::Letter, true,
         false, true, true, false},
        {"loveletter", 419528, 595276, 59528, 49606, 62362, 62362, false, PageNumbers::Letter, true,
         false, true, true, false},
        {"article", 595276, 841890, 70866, 70866, 134646, 134646, false, PageNumbers::Script, true,
         false, true, false, true},
        {"journal", 419528, 595276, 59528, 65197, 56693, 51024, true, PageNumbers::Book, true,
         false, false, false, false},
        {"poetry", 391181, 612283, 53858, 62362, 56693, 48189, true, PageNumbers::Book, true, false,
         false, false, false},
    };
    // Must stop the test on a mismatch: the loop below uses one index for both lists and would run
    // past the end of the shorter one.
    ASSERT_EQ(Preset::all().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Preset& p = Preset::all()[i];
        const Row& r = rows[i];
        // Adds the id to every failure in this pass of the loop, since the comparisons below print
        // only values.
        SCOPED_TRACE(std::string(r.id));
        EXPECT_EQ(p.id, r.id);
        // Compares addresses, not contents: by_name has to hand out the table's own entry, so
        // pointers from the two routes can be compared with each other.
        EXPECT_EQ(&p, Preset::by_name(r.id));
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
        EXPECT_EQ(p.margin_top, r.top);
        EXPECT_EQ(p.margin_bottom, r.bottom);
        EXPECT_EQ(p.margin_inner, r.inner);
        EXPECT_EQ(p.margin_outer, r.outer);
        EXPECT_EQ(p.two_sided, r.two_sided);
        EXPECT_EQ(p.page_numbers, r.numbers);
        // One flag in the row stands for the first two feature values, which are switched
        // together. The last two are expected to be zero in every preset.
        const std::uint8_t on = r.kern_and_ligatures ? 1 : 0;
        EXPECT_EQ(p.features, (qw::FontFeatures{on, on, 0, 0}));
        EXPECT_EQ(p.screenplay, r.screenplay);
        EXPECT_EQ(p.drop_caps, r.drop_caps);
        EXPECT_EQ(p.letter, r.letter);
        EXPECT_EQ(p.article, r.article);
        // These two limits have no column in Row because the same value, 2, is expected of every
        // preset.
        EXPECT_EQ(p.orphans, 2u);
        EXPECT_EQ(p.widows, 2u);
    }
    // The default is the second entry of the table, so code that wants it can't simply take the
    // first.
    EXPECT_EQ(qw::default_preset().id, "a4-manuscript");
}

// The comparisons are byte for byte, so a changed space, comma or sign in a text fails here even
// when it looks the same on screen.
TEST(Preset, TextsAreTheWritersToTheByte) {
    const Preset& demy = preset("demy");
    EXPECT_EQ(demy.label, "Hardback (Demy)");
    // The multiplication sign is U+00D7, two bytes in UTF-8.
    EXPECT_EQ(demy.summary,
              "UK Demy paperback/hardback (138\xc3\x97"
              "216mm): EB Garamond 11.5/15, justified, hyphenated");
    // The literal is split after \x97 because a hex escape swallows every hex digit that follows.
    // Joined up, it would read \x97198 as a single escape instead of the sign's last byte and the
    // digits 198.
    EXPECT_EQ(preset("b-format").description,
              "The classic UK paperback (129\xc3\x97"
              "198mm), the size of most novels in a bookshop. Justified, hyphenated EB Garamond.");
    EXPECT_EQ(preset("pocketletter").label, "Letter (phone)");
    EXPECT_EQ(preset("journal").summary,
              "A5 journal in EB Garamond 12/16.5, justified, an entry to a page");
}

TEST(Preset, ByNameIsExactAndTakesNoteAsLetter) {
    // The alias yields the very same entry, so a preset fetched as "note" reports its id as
    // "letter" and the name asked for is lost.
    EXPECT_EQ(Preset::by_name("note"), Preset::by_name("letter"));
    EXPECT_EQ(Preset::by_name("note")->id, "letter");
    // Near misses are refused, not repaired: no change of case, trimming or prefix matching takes
    // place. The alias is as strict as the ids, so "Note" fails just as "Demy" does.
    for (std::string_view id : {"Demy", "demy ", "", "Note", "letters"})
        EXPECT_EQ(Preset::by_name(id), nullptr) << '"' << id << '"';
}

// The style builders' numbers, one row per style checked.
TEST(Preset, TitlePageContactAndRunningHeads) {
    // Neither answer follows from one table field alone. Journal is two-sided with Book page
    // numbers like demy, yet expects head kind 0 where demy expects 2; article shares Script page
    // numbers with bbc-screenplay but has no contact.
    struct Case {
        std::string_view id;
        bool contact;
        std::uint8_t heads;
    } const cases[] = {
        {"pocketletter", false, 0}, {"a4-manuscript", true, 1}, {"demy", false, 2},
        {"b-format", false, 2},     {"bbc-screenplay", true, 0}, {"letter", false, 0},
        {"loveletter", false, 0},   {"article", false, 0},       {"journal", false, 0},
        {"poetry", false, 2},
    };
    // Ties the number of cases to the size of the table, so a new preset fails here until its
    // expected values are added.
    ASSERT_EQ(std::size(cases), Preset::all().size());
    for (const Case& c : cases) {
        // This local hides the helper of the same name, so the lookup is made directly. ASSERT_NE
        // then ends the test before a null pointer could be dereferenced.
        const Preset* preset = Preset::by_name(c.id);
        ASSERT_NE(preset, nullptr) << c.id;
        // Called without qw:: and not named in the using list above: the compiler finds both
        // functions through the namespace of their Preset argument.
        EXPECT_EQ(title_page_has_contact(*preset), c.contact) << c.id;
        EXPECT_EQ(running_head_kind(*preset), c.heads) << c.id;
    }
}

// Many expected values are multiples of the body's line spacing. In demy that is 16000, so Chapter
// sinks six lines (96000) and Part ten (160000); in article it is 17000, so Headline is set on
// 34000 with 8500, half a line, after it.
TEST(Preset, StylesCarryTheBuildersNumbers) {
    struct Row {
        std::string_view preset;
        ParagraphKind kind;
        FontFamily family;
        // Derived sizes are cut to whole units, not rounded. Demy's Headline matches 26/11 of the
        // 11500 body size: 27181.8 becomes 27181, and rounding would give 27182.
        qw::Length size;
        LineSpacing spacing;
        Alignment alignment;
        // Seven columns of the same type close each row when size is counted in, and mostly hold
        // zeros, so count positions carefully when editing: the last is sink, and the two before
        // it are the space before and after.
        qw::Length first_indent, left_indent, right_indent, space_before, space_after, sink;
    };
    using K = ParagraphKind;
    // Holds the callable itself, so Ex(16000) in a row is a call to LineSpacing::Exact. The short
    // names here exist only to keep a row readable.
    constexpr auto Ex = LineSpacing::Exact;
    constexpr auto EB = FontFamily::EbGaramond;
    constexpr auto LS = FontFamily::LiberationSerif;
    constexpr auto CP = FontFamily::CourierPrime;
    constexpr auto J = Alignment::Justify;
    constexpr auto L = Alignment::Left;
    constexpr auto C = Alignment::Centre;
    constexpr auto R = Alignment::Right;
    const std::vector<Row> rows{
        {"demy", K::Body, EB, 11500, Ex(16000), J, 11500, 0, 0, 0, 0, 0},
        {"demy", K::Part, EB, 15681, Ex(32000), C, 0, 0, 0, 0, 32000, 160000},
        {"demy", K::Chapter, EB, 12545, Ex(16000), C, 0, 0, 0, 0, 32000, 96000},
        {"b-format", K::Chapter, EB, 11454, Ex(14000), C, 0, 0, 0, 0, 28000, 84000},
        {"demy", K::SceneBreak, EB, 11500, Ex(16000), C, 0, 0, 0, 16000, 16000, 0},
        {"demy", K::Epigraph, EB, 10454, Ex(16000), L, 0, 34016, 34016, 0, 32000, 0},
        {"demy", K::BlockQuote, EB, 10454, Ex(14545), J, 0, 22677, 22677, 10666, 10666, 0},
        {"demy", K::Character, EB, 11500, Ex(16000), C, 0, 0, 0, 0, 0, 0},
        {"demy", K::Dialogue, EB, 11500, Ex(16000), J, 0, 46000, 46000, 0, 0, 0},
        {"demy", K::Parenthetical, EB, 11500, Ex(16000), J, 0, 46000, 46000, 0, 0, 0},
        {"demy", K::Transition, EB, 11500, Ex(16000), R, 0, 0, 0, 0, 0, 0},
        {"demy", K::Salutation, EB, 11500, Ex(16000), J, 0, 0, 0, 0, 0, 0},
        {"demy", K::Headline, EB, 27181, Ex(32000), L, 0, 0, 0, 0, 8000, 0},
        {"demy", K::Standfirst, EB, 14636, Ex(20000), L, 0, 0, 0, 0, 8000, 0},
        {"demy", K::PullQuote, EB, 15681, Ex(24000), C, 0, 34500, 34500, 16000, 16000, 0},
        {"article", K::Body, EB, 11500, Ex(17000), J, 11500, 0, 0, 0, 0, 0},
        {"article", K::Headline, EB, 27181, Ex(34000), L, 0, 0, 0, 0, 8500, 0},
        {"article", K::Standfirst, EB, 14636, Ex(21250), L, 0, 0, 0, 0, 8500, 0},
        {"article", K::Byline, EB, 11500, Ex(17000), L, 0, 0, 0, 0, 17000, 0},
        {"article", K::PullQuote, EB, 15681, Ex(25500), C, 0, 34500, 34500, 17000, 17000, 0},
        {"article", K::BlockQuote, EB, 10454, Ex(17000), J, 0, 22677, 22677, 8500, 8500, 0},
        {"a4-manuscript", K::Body, LS, 12000, LineSpacing::Percent(200), L, 36000, 0, 0, 0, 0, 0},
        {"a4-manuscript", K::VerseIndented, LS, 12000, LineSpacing::Percent(200), L, 36000, 0, 0, 0,
         0, 0},
        {"a4-manuscript", K::Part, LS, 12000, LineSpacing::Percent(200), C, 0, 0, 0, 0, 24000,
         255118},
        {"a4-manuscript", K::Chapter, LS, 12000, LineSpacing::Percent(200), C, 0, 0, 0, 0, 24000,
         198425},
        {"a4-manuscript", K::Dialogue, LS, 12000, LineSpacing::Percent(200), L, 0, 48000, 48000, 0,
         0, 0},
        {"a4-manuscript", K::Headline, LS, 28363, Ex(48000), L, 0, 0, 0, 0, 12000, 0},
        {"a4-manuscript", K::Crosshead, LS, 12000, LineSpacing::Percent(200), L, 0, 0, 0, 24000, 0,
         0},
        {"a4-manuscript", K::PullQuote, LS, 16363, Ex(36000), C, 0, 36000, 36000, 24000, 24000, 0},
        {"bbc-screenplay", K::Body, CP, 12000, Ex(12000), L, 0, 0, 0, 12000, 0, 0},
        {"bbc-screenplay", K::Headline, CP, 28363, Ex(24000), L, 0, 0, 0, 12000, 6000, 0},
        {"bbc-screenplay", K::Standfirst, CP, 15272, Ex(15000), L, 0, 0, 0, 12000, 6000, 0},
        {"bbc-screenplay", K::PullQuote, CP, 16363, Ex(18000), C, 0, 36000, 36000, 12000, 12000, 0},
        {"bbc-screenplay", K::SceneHeading, CP, 12000, Ex(12000), L, 0, 0, 0, 24000, 0, 0},
        {"bbc-screenplay", K::Character, CP, 12000, Ex(12000), L, 0, 158400, 40876, 12000, 0, 0},
        {"bbc-screenplay", K::Parenthetical, CP, 12000, Ex(12000), L, 0, 115200, 156076, 0, 0, 0},
        {"bbc-screenplay", K::Dialogue, CP, 12000, Ex(12000), L, 0, 72000, 91276, 0, 0, 0},
        {"bbc-screenplay", K::Epigraph, CP, 12000, Ex(12000), L, 0, 72000, 91276, 12000, 0, 0},
        {"bbc-screenplay", K::Transition, CP, 12000, Ex(12000), R, 0, 0, 0, 12000, 0, 0},
        {"letter", K::Body, EB, 12500, Ex(17000), L, 19000, 0, 0, 0, 0, 0},
        {"letter", K::Chapter, EB, 12500, Ex(17000), C, 0, 0, 0, 17000, 17000, 0},
        {"letter", K::SenderAddress, EB, 12500, Ex(17000), L, 0, 226772, 0, 0, 0, 0},
        {"letter", K::Salutation, EB, 12500, Ex(17000), L, 0, 0, 0, 34000, 17000, 0},
        {"letter", K::Signature, EB, 12500, Ex(17000), L, 0, 226772, 0, 70866, 0, 0},
        {"loveletter", K::Closing, EB, 12500, Ex(17000), L, 0, 226772, 0, 17000, 0, 0},
        {"pocketletter", K::Signature, EB, 12500, Ex(17000), L, 0, 96378, 0, 51024, 0, 0},
        {"pocketletter", K::Epigraph, EB, 12500, Ex(17000), L, 0, 28346, 28346, 8500, 8500, 0},
        {"journal", K::Body, EB, 12000, Ex(17000), J, 12000, 0, 0, 0, 0, 0},
        {"journal", K::Chapter, EB, 12000, Ex(17000), R, 0, 0, 0, 51000, 17000, 17000},
        {"journal", K::Dialogue, EB, 12000, Ex(17000), J, 0, 48000, 48000, 0, 0, 0},
        {"poetry", K::Body, EB, 11500, Ex(15000), L, 0, 0, 0, 0, 0, 0},
        {"poetry", K::Part, EB, 11500, Ex(15000), C, 0, 0, 0, 0, 30000, 120000},
        {"poetry", K::Chapter, EB, 11500, Ex(15000), C, 0, 0, 0, 45000, 30000, 0},
        {"poetry", K::LetterDate, EB, 10454, Ex(15000), R, 0, 0, 0, 15000, 0, 0},
        {"poetry", K::VerseRight, EB, 11500, Ex(15000), R, 0, 0, 0, 0, 0, 0},
        {"poetry", K::VerseIndented, EB, 11500, Ex(15000), L, 0, 34500, 0, 0, 0, 0},
        {"poetry", K::Dedication, EB, 10454, Ex(15000), C, 0, 0, 0, 0, 22500, 0},
    };
    for (const Row& r : rows) {
        const qw::ParagraphStyle s = preset(r.preset).style(r.kind);
        // The kind is printed as its number in the enumeration, so a failure has to be matched to
        // its row by counting enumerators.
        SCOPED_TRACE(std::string(r.preset) + " kind " + std::to_string(static_cast<int>(r.kind)));
        EXPECT_EQ(s.family, r.family);
        EXPECT_EQ(s.size, r.size);
        // The mode counts as well as the number: Exact(16000) and Percent(16000) are different
        // spacings. In a4-manuscript Body expects Percent(200) while Headline expects an exact
        // 48000.
        EXPECT_EQ(s.line_spacing, r.spacing);
        EXPECT_EQ(s.alignment, r.alignment);
        EXPECT_EQ(s.first_indent, r.first_indent);
        EXPECT_EQ(s.left_indent, r.left_indent);
        // The screenplay's uneven right indents leave round column widths. The page less its side
        // margins is 595276 - 108000 - 72000 = 415276; Dialogue takes off 72000 and 91276, which
        // leaves 252000, and Character is left with 216000.
        EXPECT_EQ(s.right_indent, r.right_indent);
        EXPECT_EQ(s.space_before, r.space_before);
        EXPECT_EQ(s.space_after, r.space_after);
        EXPECT_EQ(s.sink, r.sink);
    }
}

// Covers fields that the table of numbers above has no column for. Several flags are joined in one
// expectation, so a failure there says that one of them is wrong but not which.
TEST(Preset, StylesCarryTheirFlags) {
    using K = ParagraphKind;
    const qw::ParagraphStyle chapter = preset("demy").style(K::Chapter);
    EXPECT_TRUE(chapter.page_break_before && chapter.keep_with_next && chapter.all_small_caps);
    EXPECT_FALSE(chapter.hyphenate);
    EXPECT_EQ(chapter.small_caps_tracking, 150);
    EXPECT_EQ(preset("demy").style(K::Part).small_caps_tracking, 200);

    const qw::ParagraphStyle body = preset("demy").style(K::Body);
    EXPECT_TRUE(body.hyphenate);
    EXPECT_EQ(body.line_breaking, qw::LineBreaking::Optimal);
    // Body carries a tracking value although its text as a whole isn't in small caps, so the field
    // can't be used to tell whether a style is all small caps.
    EXPECT_EQ(body.small_caps_tracking, 60);
    // Both fields are tested for being set at all. Body must leave them unset, which is also what
    // lets the equality test below make a variant by setting one.
    EXPECT_FALSE(body.replacement || body.suffix);

    // In journal the Chapter kind doesn't start a page by style, unlike demy's, so
    // page_break_before can't be assumed from the kind.
    const qw::ParagraphStyle date = preset("journal").style(K::Chapter);
    EXPECT_TRUE(date.bold && date.all_small_caps && date.keep_with_next);
    EXPECT_FALSE(date.page_break_before);
    EXPECT_EQ(date.small_caps_tracking, 120);

    // The mark drawn for a scene break belongs to the preset, and its inner spaces count: demy
    // puts three between the stars, the screenplay one.
    EXPECT_EQ(preset("demy").style(K::SceneBreak).replacement, "*   *   *");
    EXPECT_EQ(preset("a4-manuscript").style(K::SceneBreak).replacement, "#");
    EXPECT_EQ(preset("bbc-screenplay").style(K::SceneBreak).replacement, "* * *");
    EXPECT_EQ(preset("letter").style(K::SceneBreak).replacement, "*");

    const qw::ParagraphStyle heading = preset("bbc-screenplay").style(K::SceneHeading);
    EXPECT_TRUE(heading.upper_case && heading.bold && heading.keep_with_next);
    EXPECT_FALSE(preset("bbc-screenplay").style(K::Headline).hyphenate);

    // A pull quote is the one article kind that lets the next paragraph go.
    EXPECT_FALSE(preset("demy").style(K::PullQuote).keep_with_next);
    EXPECT_TRUE(preset("demy").style(K::PullQuote).italic);
    EXPECT_TRUE(preset("demy").style(K::Byline).all_small_caps);
    EXPECT_EQ(preset("demy").style(K::Byline).small_caps_tracking, 100);
    EXPECT_TRUE(preset("article").style(K::Epigraph).italic);
    EXPECT_FALSE(preset("article").style(K::BlockQuote).italic);

    // The turnover is twice the body size, 2 × 11500 = 23000, and stays the same for indented
    // verse, whose own left indent is three times the size, 34500. Centred verse has none.
    EXPECT_EQ(preset("poetry").style(K::Body).turnover_indent, 23000);
    EXPECT_EQ(preset("poetry").style(K::VerseIndented).turnover_indent, 23000);
    EXPECT_EQ(preset("poetry").style(K::VerseCentred).turnover_indent, 0);
    EXPECT_TRUE(preset("poetry").style(K::ProsePoem).hyphenate);
}

TEST(Preset, VerseKindsAreBodyOutsidePoetry) {
    using K = ParagraphKind;
    // Runs over the whole table, so a new preset is held to the fallback at once: unless its id is
    // "poetry", these kinds must equal its Body style in every compared field.
    for (const Preset& p : Preset::all()) {
        for (K kind :
             {K::VerseCentred, K::VerseRight, K::VerseIndented, K::ProsePoem, K::Dedication}) {
            if (p.id == "poetry")
                EXPECT_NE(p.style(kind), p.style(K::Body)) << static_cast<int>(kind);
            else
                EXPECT_EQ(p.style(kind), p.style(K::Body)) << p.id << static_cast<int>(kind);
        }
    }
    // The inequality above would pass on a difference in any field, so this pins down one that
    // matters.
    EXPECT_EQ(preset("poetry").style(K::VerseRight).alignment, Alignment::Right);
}

TEST(ParagraphStyle, LineSpacingResolvesPercentOfTheNaturalHeight) {
    // The natural height of this font at this size is 13799, and 200 percent of it is 27598. The
    // demy case beside it is an exact spacing, which comes back unchanged.
    EXPECT_EQ(qw::line_spacing(preset("a4-manuscript").style(ParagraphKind::Body)), 27598);
    EXPECT_EQ(qw::line_spacing(preset("demy").style(ParagraphKind::Body)), 16000);
    qw::ParagraphStyle odd = preset("a4-manuscript").style(ParagraphKind::Body);
    odd.line_spacing = LineSpacing::Percent(115);  // 13799 × 115 / 100 = 15868.85, truncated
    EXPECT_EQ(qw::line_spacing(odd), 15868);
}

TEST(ParagraphStyle, EqualityAndHashingSeeEveryField) {
    const qw::ParagraphStyle base = preset("demy").style(ParagraphKind::Body);
    // Each copy is changed in one field only, so an equality or hash that ignores that field fails
    // for that copy alone. A new field needs its own variant here to be covered.
    std::vector<qw::ParagraphStyle> variants(9, base);
    variants[0].turnover_indent = 1;
    variants[1].small_caps_tracking = 61;
    variants[2].suffix = "";
    variants[3].replacement = "";
    // Keeps the number of the base's Exact(16000) and changes only the mode, which a comparison of
    // bare numbers would miss.
    variants[4].line_spacing = LineSpacing::Percent(16000);
    variants[5].scene_number = 1;
    variants[6].lead_in_words = true;
    variants[7].sink = 1;
    variants[8].family = FontFamily::CourierPrime;

    std::unordered_set<qw::ParagraphStyle> set{base};
    for (const qw::ParagraphStyle& v : variants) {
        EXPECT_NE(v, base);
        // Stricter than a hash has to be, since unequal values may collide in general. It is asked
        // of these near-identical pairs because a collision here would point to a field left out
        // of the hash.
        EXPECT_NE(qw::hash_paragraph_style(v), qw::hash_paragraph_style(base));
        set.insert(v);
    }
    // Nine variants and the base make ten entries; fewer would mean that two styles were taken for
    // equal.
    EXPECT_EQ(set.size(), variants.size() + 1);
    // The second style is built afresh, so the hash must depend on the values and not on where an
    // object lives.
    EXPECT_EQ(qw::hash_paragraph_style(base),
              qw::hash_paragraph_style(preset("demy").style(ParagraphKind::Body)));
    // The same value in two different fields is two different styles.
    EXPECT_NE(qw::hash_paragraph_style(variants[2]), qw::hash_paragraph_style(variants[3]));
}

}  // namespace
