/*
 * Tests the paragraph and document model, mostly by comparing whole run lists, so that both the
 * text and the places where its style changes are pinned. The editing tests walk tables of cases
 * that hold the runs before, the arguments and the runs after, and they print the case name on
 * failure. Runs and paragraphs come from small helpers such as plain, bold and body. Offsets are
 * bytes into the joined text of the runs, and a death test expects the process to end when one
 * falls inside a character. The remaining tests cover kind names, word counts, verse mode and
 * hashes.
 */
#include "qw/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "qw/fnv1a.hpp"
#include "test_support.hpp"

namespace {

using qw::Paragraph;
using qw::ParagraphKind;
using namespace qw_test;

// Makes kinds from raw numbers, including ones without a name such as 28 or 255, which the range
// tests need.
ParagraphKind kind_of(int n) {
    return static_cast<ParagraphKind>(n);
}

TEST(ParagraphKind, NameTable) {
    // Ties a kind's number, its text format name and its enumerator name together. The number is
    // not stored: it is the row's place plus one, so the order of the rows is part of the test.
    struct Row {
        ParagraphKind kind;
        std::string name;             // in the piece text format
        std::string enumerator_name;  // as commands print it
    };
    const std::vector<Row> table = {
        {ParagraphKind::Part, "Part", "Part"},
        {ParagraphKind::Chapter, "Chapter", "Chapter"},
        {ParagraphKind::SceneBreak, "Scene", "SceneBreak"},
        {ParagraphKind::Epigraph, "Epigraph", "Epigraph"},
        {ParagraphKind::BlockQuote, "Quote", "BlockQuote"},
        {ParagraphKind::SceneHeading, "SceneHeading", "SceneHeading"},
        {ParagraphKind::Action, "Action", "Action"},
        {ParagraphKind::Character, "Character", "Character"},
        {ParagraphKind::Parenthetical, "Parenthetical", "Parenthetical"},
        {ParagraphKind::Dialogue, "Dialogue", "Dialogue"},
        {ParagraphKind::Transition, "Transition", "Transition"},
        {ParagraphKind::SenderAddress, "From", "SenderAddress"},
        {ParagraphKind::LetterDate, "Date", "LetterDate"},
        {ParagraphKind::InsideAddress, "To", "InsideAddress"},
        {ParagraphKind::Salutation, "Salutation", "Salutation"},
        {ParagraphKind::Closing, "Closing", "Closing"},
        {ParagraphKind::Signature, "Signature", "Signature"},
        {ParagraphKind::Headline, "Headline", "Headline"},
        {ParagraphKind::Standfirst, "Standfirst", "Standfirst"},
        {ParagraphKind::Byline, "Byline", "Byline"},
        {ParagraphKind::Crosshead, "Crosshead", "Crosshead"},
        {ParagraphKind::PullQuote, "PullQuote", "PullQuote"},
        {ParagraphKind::VerseCentred, "Centred", "VerseCentred"},
        {ParagraphKind::VerseRight, "Right", "VerseRight"},
        {ParagraphKind::VerseIndented, "Indented", "VerseIndented"},
        {ParagraphKind::ProsePoem, "Prose", "ProsePoem"},
        {ParagraphKind::Dedication, "Dedication", "Dedication"},
    };
    // Stops at once if a row was added or dropped, before the numbering is checked row by row.
    ASSERT_EQ(table.size(), 27u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [kind, name, enumerator_name] = table[i];
        // Part in row 0 must be 1, and VerseCentred in row 22 must be 23, the first of the verse
        // kinds. Moving an enumerator breaks this even when its names still match.
        EXPECT_EQ(static_cast<std::size_t>(kind), i + 1);
        EXPECT_EQ(qw::kind_name(kind), name);
        EXPECT_EQ(qw::kind_from_name(name), kind) << name;
        EXPECT_EQ(qw::kind_enumerator_name(kind), enumerator_name);
    }
    // Body has an enumerator name but no name in the text format, so it can't be a row of the
    // table.
    EXPECT_EQ(qw::kind_enumerator_name(ParagraphKind::Body), "Body");
}

// Tries the numbers just outside the named range, 0 and 28, and the largest byte value, 255. They
// must give an empty answer and not a made-up name.
TEST(ParagraphKind, NoNameOutsideOneTo27) {
    for (int n : {0, 28, 29, 100, 255}) {
        EXPECT_FALSE(qw::kind_name(kind_of(n)).has_value()) << n;
    }
    for (int n : {28, 29, 100, 255}) {
        EXPECT_FALSE(qw::kind_enumerator_name(kind_of(n)).has_value()) << n;
    }
}

// Case and surrounding spaces matter, and an enumerator name is refused where the format uses
// another word: "SceneBreak" fails because the format says "Scene".
TEST(ParagraphKind, FromNameIsExact) {
    EXPECT_EQ(qw::kind_from_name("Scene"), ParagraphKind::SceneBreak);
    for (const char* name : {"scene", "SceneBreak", "Body", "", "Scene ", " Scene", "CHAPTER",
                             "BlockQuote", "VerseCentred"}) {
        EXPECT_FALSE(qw::kind_from_name(name).has_value()) << name;
    }
}

// Tries all 256 byte values, so the rule is a plain lower bound: numbers from 28 up, which have no
// name, count as verse too.
TEST(ParagraphKind, VerseKindsAre23AndAbove) {
    for (int n = 0; n < 256; ++n) EXPECT_EQ(qw::is_verse_kind(kind_of(n)), n >= 23) << n;
}

// Empty text must give no runs at all, not one empty run; otherwise two empty paragraphs could
// compare unequal.
TEST(Paragraph, MakeHoldsOnePlainRunOrNone) {
    for (int n : {0, 2, 10, 27}) {
        const Paragraph empty = Paragraph::make(kind_of(n), "");
        EXPECT_EQ(empty.kind, kind_of(n));
        EXPECT_TRUE(empty.runs.empty());
        EXPECT_EQ(empty.len(), 0u);
        EXPECT_EQ(empty.text(), "");
    }
    const Paragraph p = Paragraph::make(ParagraphKind::Dialogue, "Hello");
    EXPECT_EQ(p, para(ParagraphKind::Dialogue, {plain("Hello")}));
}

TEST(Paragraph, TextAndLenJoinTheRuns) {
    const Paragraph p = body({plain("It was "), italic("very"), plain(" cold. é")});
    EXPECT_EQ(p.text(), "It was very cold. é");
    // The length is in bytes, not characters: this text has 19 characters but 20 bytes, since é
    // takes two.
    EXPECT_EQ(p.len(), p.text().size());
}

// The offset counts bytes over all the runs together, so 1 in {a, bold c} is the boundary between
// them.
struct InsertCase {
    const char* name;
    std::vector<qw::Run> before;
    std::size_t offset;
    qw::Run inserted;  // its text and flags
    std::vector<qw::Run> after;
};

// Inserted text keeps its own style, merges with an equal neighbour on either side and never
// leaves an empty run. At the boundary of {a, bold c}, a plain b gives {ab, bold c}, a bold b
// gives {a, bold bc}, and an italic b stays a run of its own. An offset past the end, such as 9 in
// a text of 3 bytes, appends.
TEST(Paragraph, InsertText) {
    const std::vector<InsertCase> cases = {
        {"bold at start", {plain("abc")}, 0, bold("x"), {bold("x"), plain("abc")}},
        {"plain after bold", {bold("x"), plain("abc")}, 1, plain("y"), {bold("x"), plain("yabc")}},
        {"at the end appends", {plain("abc")}, 3, italic("d"), {plain("abc"), italic("d")}},
        {"past the end appends", {plain("abc")}, 9, plain("d"), {plain("abcd")}},
        {"same style merges", {plain("ac")}, 1, plain("b"), {plain("abc")}},
        {"inside a run", {plain("ac")}, 1, bold("b"), {plain("a"), bold("b"), plain("c")}},
        {"at a run boundary",
         {plain("a"), bold("c")},
         1,
         italic("b"),
         {plain("a"), italic("b"), bold("c")}},
        {"boundary, joins the left",
         {plain("a"), bold("c")},
         1,
         plain("b"),
         {plain("ab"), bold("c")}},
        {"boundary, joins the right",
         {plain("a"), bold("c")},
         1,
         bold("b"),
         {plain("a"), bold("bc")}},
        {"empty text changes nothing",
         {plain("a"), bold("c")},
         1,
         underline(""),
         {plain("a"), bold("c")}},
        {"into an empty paragraph", {}, 0, underline("u"), {underline("u")}},
        {"empty into empty", {}, 0, plain(""), {}},
        {"after a multibyte char",
         {plain("éa")},
         2,
         bold("x"),
         {plain("é"), bold("x"), plain("a")}},
        {"never inherits the style",
         {bold("ab")},
         1,
         plain("x"),
         {bold("a"), plain("x"), bold("b")}},
    };
    for (const auto& c : cases) {
        Paragraph p = body(c.before);
        // The three flags are passed in the order bold, italic, underline. They are plain bools,
        // so the compiler would not notice a swap; the bold, italic and underline cases would.
        p.insert_text(c.offset, c.inserted.text, c.inserted.bold, c.inserted.italic,
                      c.inserted.underline);
        EXPECT_EQ(p.runs, c.after) << c.name;
    }
}

// The range is half open: start is removed and end is not.
struct DeleteCase {
    const char* name;
    std::vector<qw::Run> before;
    std::size_t start, end;
    std::vector<qw::Run> after;
};

// Removing bytes 1 to 5 from {ab, bold cd, italic ef} takes b, cd and e, leaving {a, italic f}. An
// end past the text is clamped, and a range that is empty, reversed or wholly past the text
// removes nothing. Even an empty range tidies the runs: 0 to 0 turns {a, "", b} into {ab}.
TEST(Paragraph, DeleteRange) {
    const std::vector<DeleteCase> cases = {
        {"whole text leaves no runs", {plain("ab"), bold("cd")}, 0, 4, {}},
        {"one run merges its neighbours", {plain("a"), bold("b"), plain("c")}, 1, 2, {plain("ac")}},
        {"start not before end", {plain("abc")}, 2, 2, {plain("abc")}},
        {"start after end", {plain("abc")}, 2, 1, {plain("abc")}},
        {"end beyond the text", {plain("abc"), bold("de")}, 1, 99, {plain("a")}},
        {"start beyond the text", {plain("abc")}, 5, 9, {plain("abc")}},
        {"inside one run", {plain("abcd")}, 1, 3, {plain("ad")}},
        {"across runs", {plain("ab"), bold("cd"), italic("ef")}, 1, 5, {plain("a"), italic("f")}},
        {"multibyte", {plain("aéb")}, 1, 3, {plain("ab")}},
        {"restores normal form", {plain("a"), plain(""), plain("b")}, 0, 0, {plain("ab")}},
    };
    for (const auto& c : cases) {
        Paragraph p = body(c.before);
        p.delete_range(c.start, c.end);
        EXPECT_EQ(p.runs, c.after) << c.name;
    }
}

// kept is what stays in the paragraph that was split, and moved is what the returned paragraph
// holds.
struct SplitCase {
    const char* name;
    std::vector<qw::Run> before;
    std::size_t offset;
    std::vector<qw::Run> kept, moved;
};

// A cut inside a run leaves both halves with its style: {He, bold "llo world"} at 5 gives bold
// "llo" and bold " world". A cut at either end must give an empty run list on that side, not a
// list with one empty run.
TEST(Paragraph, SplitAt) {
    const std::vector<SplitCase> cases = {
        {"hello world", {plain("Hello world")}, 5, {plain("Hello")}, {plain(" world")}},
        {"keeps the cut run's style",
         {plain("He"), bold("llo world")},
         5,
         {plain("He"), bold("llo")},
         {bold(" world")}},
        {"at 0 leaves the old empty", {plain("ab"), bold("c")}, 0, {}, {plain("ab"), bold("c")}},
        {"at the end gives an empty new",
         {plain("ab"), bold("c")},
         3,
         {plain("ab"), bold("c")},
         {}},
        {"at a run boundary", {plain("ab"), bold("c")}, 2, {plain("ab")}, {bold("c")}},
    };
    for (const auto& c : cases) {
        Paragraph p = para(ParagraphKind::Chapter, c.before);
        // The two kinds differ on purpose, to show that the old paragraph keeps Chapter while the
        // new one takes the kind passed in.
        const Paragraph next = p.split_at(c.offset, ParagraphKind::Dialogue);
        EXPECT_EQ(p.kind, ParagraphKind::Chapter) << c.name;
        EXPECT_EQ(p.runs, c.kept) << c.name;
        EXPECT_EQ(next.kind, ParagraphKind::Dialogue) << c.name;
        EXPECT_EQ(next.runs, c.moved) << c.name;
    }
}

// Unlike split_at, this lower-level cut does not restore normal form, so a caller that needs it
// has to call normalize_runs afterwards.
TEST(Paragraph, SplitRunsAtLeavesRunsAsTheyFall) {
    Paragraph p = body({plain("ab"), bold("cd")});
    EXPECT_EQ(p.split_runs_at(2), (std::vector<qw::Run>{bold("cd")}));
    // Offset 2 is the boundary, yet the bold run is the one that is cut: its first half stays
    // behind with no text, and its second half moves.
    EXPECT_EQ(p.runs, (std::vector<qw::Run>{plain("ab"), bold("")}));

    Paragraph q = body({plain("ab"), bold("cd")});
    EXPECT_EQ(q.split_runs_at(3), (std::vector<qw::Run>{bold("d")}));
    // Offset 3 is one byte into the bold run, so both halves have text and no empty run appears.
    EXPECT_EQ(q.runs, (std::vector<qw::Run>{plain("ab"), bold("c")}));

    // At the total length, 4, or beyond it nothing moves, and no empty run is left behind either.
    for (std::size_t at_or_past_end : {4u, 5u, 100u}) {
        Paragraph r = body({plain("ab"), bold("cd")});
        EXPECT_TRUE(r.split_runs_at(at_or_past_end).empty());
        EXPECT_EQ(r.runs, (std::vector<qw::Run>{plain("ab"), bold("cd")}));
    }
}

// Each statement runs in a process of its own, so p is unchanged from one check to the next.
TEST(ParagraphDeathTest, OffsetInsideACharacterIsAnInternalFault) {
    Paragraph p = body({plain("aé")});  // é is two bytes, 1 and 2
    EXPECT_DEATH(p.split_runs_at(2), "inside a character");
    EXPECT_DEATH(p.insert_text(2, "x", false, false, false), "inside a character");
    // The start is a valid offset here, which shows that the end of the range is checked as well.
    EXPECT_DEATH(p.delete_range(0, 2), "inside a character");
    EXPECT_DEATH((void)p.split_at(2, ParagraphKind::Body), "inside a character");
}

// Dropping an empty run can bring two equal styles together, and they must then merge: {a, bold
// "", b} becomes {ab}. Only neighbours merge, so two bold runs with an italic one between them
// stay apart.
TEST(Paragraph, NormalizeRuns) {
    const std::vector<std::pair<std::vector<qw::Run>, std::vector<qw::Run>>> cases = {
        {{}, {}},
        {{plain("")}, {}},
        {{plain("a"), plain("b")}, {plain("ab")}},
        {{plain("a"), bold(""), plain("b")}, {plain("ab")}},
        {{bold("a"), italic("b"), bold("c")}, {bold("a"), italic("b"), bold("c")}},
        {{underline(""), underline("x"), underline("")}, {underline("x")}},
    };
    for (const auto& [before, after] : cases) {
        Paragraph p = body(before);
        p.normalize_runs();
        EXPECT_EQ(p.runs, after);
    }
}

TEST(Paragraph, AppendRunsJoinsParagraphs) {
    Paragraph a = body({plain("one "), bold("two")});
    Paragraph b = body({bold(" three"), plain(" four")});
    // The last run of a and the first run of b are both bold, so they must become one run at the
    // seam. b's runs are moved away and not used again.
    a.append_runs(std::move(b.runs));
    EXPECT_EQ(a.runs, (std::vector<qw::Run>{plain("one "), bold("two three"), plain(" four")}));
}

struct WordCase {
    ParagraphKind kind;
    std::vector<qw::Run> runs;
    std::size_t words;
};

// Part, Chapter and SceneBreak paragraphs count 0 whatever they hold. Elsewhere a word is a
// stretch between white space with at least one letter or number in it, so the lone dashes in the
// first Body case add nothing and 6 words remain. Runs are joined before counting: {col, italic d,
// " night"} is 2 words, not 3.
TEST(Paragraph, WordCount) {
    const std::vector<WordCase> cases = {
        {ParagraphKind::Chapter, {plain("Chapter One")}, 0},
        {ParagraphKind::Part, {plain("Part the First")}, 0},
        {ParagraphKind::SceneBreak, {plain("* * *")}, 0},
        {ParagraphKind::Body, {plain("  — It was, as ever, 2 o’clock. —  ")}, 6},
        {ParagraphKind::Body, {}, 0},
        {ParagraphKind::Body, {plain("— ... *")}, 0},
        {ParagraphKind::Body, {plain("it's 1984 ½")}, 3},
        {ParagraphKind::Body, {plain("col"), italic("d"), plain(" night")}, 2},
        {ParagraphKind::Body, {plain("a\u00A0b\u2003c\u3000d\u202Fe\u0085f\tg\nh")}, 8},
        {ParagraphKind::Body, {plain("Ⅻ roman")}, 2},         // Nl
        {ParagraphKind::Body, {plain("٣ arabic-indic")}, 2},  // Nd
        {ParagraphKind::Body, {plain("日本語 テキスト")}, 2},
        // U+001C is not White_Space (though some libraries call it a space).
        {ParagraphKind::Body, {plain("a\u001Cb")}, 1},
        {ParagraphKind::Dialogue, {plain("Yes.")}, 1},
        {ParagraphKind::VerseCentred, {plain("The owl and the pussycat")}, 5},
    };
    for (const auto& c : cases) {
        const Paragraph p = para(c.kind, c.runs);
        EXPECT_EQ(p.word_count(), c.words) << p.text();
    }
}

TEST(Document, WordCountSumsParagraphs) {
    qw::Document d;
    d.paragraphs = {para(ParagraphKind::Chapter, {plain("One")}), body({plain("a b c")}),
                    para(ParagraphKind::Dialogue, {plain("d e")})};
    // The chapter adds 0, then 3 and 2 make 5.
    EXPECT_EQ(d.word_count(), 5u);
}

// The mode is 1 unless a verse kind or the metadata key turns it to 2, and a document with no
// paragraphs has mode 1.
TEST(Document, VerseMode) {
    qw::Document empty;
    EXPECT_EQ(empty.verse_mode(), 1u);

    qw::Document keyed;
    keyed.metadata["verse"] = "";
    // The paragraph is plain Body, so the metadata entry alone must switch the mode.
    keyed.paragraphs = {body({plain("x")})};
    EXPECT_EQ(keyed.verse_mode(), 2u);

    // The kind under test sits in the second paragraph, so a check of the first one alone would
    // fail. The loop runs past 27 to show that unnamed numbers count as verse here as they do in
    // is_verse_kind.
    for (int n = 0; n <= 30; ++n) {
        qw::Document d;
        d.paragraphs = {body({plain("x")}), para(kind_of(n), {plain("y")})};
        EXPECT_EQ(d.verse_mode(), n >= 23 ? 2u : 1u) << n;
    }
}

TEST(Hashing, FieldByField) {
    const Paragraph base = body({plain("ab"), bold("c")});
    // Each variant changes the kind, the split of the text, a style flag or the runs present, so a
    // field left out of the hash would make two of them collide.
    const std::vector<Paragraph> different = {
        para(ParagraphKind::Chapter, {plain("ab"), bold("c")}),
        body({plain("a"), plain("bc")}),  // same joined text, other runs
        body({plain("ab"), italic("c")}),
        body({plain("ab"), underline("c")}),
        body({plain("ab"), styled("c", true, true, false)}),
        body({plain("ab")}),
        body({}),
    };
    // The set starts with the base hash and insert reports repeats, so the variants must differ
    // from one another as well as from the base.
    std::unordered_set<std::uint64_t> seen = {qw::hash_paragraph(base)};
    for (const auto& p : different) {
        EXPECT_TRUE(seen.insert(qw::hash_paragraph(p)).second) << p.text();
    }
    // Equal content built separately must hash alike, or lookups in unordered containers would
    // miss it.
    EXPECT_EQ(qw::hash_paragraph(base), qw::hash_paragraph(body({plain("ab"), bold("c")})));
    EXPECT_EQ(std::hash<Paragraph>{}(base), qw::hash_paragraph(base));
    // The second argument must reach the result, so the same paragraph hashes differently under 1
    // and 2.
    EXPECT_NE(qw::hash_paragraph(base, 1), qw::hash_paragraph(base, 2));

    EXPECT_EQ(qw::hash_run(bold("x")), qw::hash_run(bold("x")));
    EXPECT_NE(qw::hash_run(bold("x")), qw::hash_run(italic("x")));
    EXPECT_NE(qw::hash_run(bold("x")), qw::hash_run(bold("y")));
    EXPECT_EQ(std::hash<qw::Run>{}(bold("x")), qw::hash_run(bold("x")));
}

// Fixed values catch a change of constants or of the order of xor and multiply. Empty input gives
// the starting value itself, because no byte is mixed in.
TEST(Hashing, Fnv1aIsTheStandardOne) {
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
    };
    for (const auto& [input, value] : cases) {
        qw::Fnv1a h;
        h.bytes(input);
        EXPECT_EQ(h.value(), value) << input;
    }
}

}  // namespace
