/*
 * Checks how a document turns into text and back, and how bytes on disk become that text. Most
 * tests walk a table of named cases, so a failure prints the case it came from. The format tests
 * write with to_text and read with Document::parse or parse_paragraph_line, often both on the same
 * case, so writer and reader are held to one grammar. The later tests cover decoding, telling text
 * from binary, and reading real files in a temporary directory. The last one joins the steps:
 * read, parse, then migrate.
 */
#include "qw/text_format.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qw/document.hpp"
#include "qw/unicode.hpp"
#include "test_support.hpp"

namespace {

using qw::Document;
using qw::Paragraph;
using qw::ParagraphKind;

using namespace qw_test;
using namespace std::string_literals;

// Sets just these two fields and adds no format key, so a case shows exactly what the writer or
// the migration contributes.
Document doc(qw::Metadata metadata, std::vector<Paragraph> paragraphs) {
    Document d;
    d.metadata = std::move(metadata);
    d.paragraphs = std::move(paragraphs);
    return d;
}

// One sample holding a header, a kind prefix, a style change, both sorts of brace, a leading
// percent, a backslash and a trailing empty paragraph. The round-trip fixtures reuse it.
Document kite() {
    return doc({{"preset", "demy"}, {"title", "The Kite"}},
               {
                   para(ParagraphKind::Chapter, {plain("One")}),
                   body({plain("It was "), italic("very"), plain(" cold.")}),
                   body({plain("{Note} stays")}),
                   body({plain("%100")}),
                   body({plain("a {b} c\\d")}),
                   para(ParagraphKind::SceneBreak, {}),
                   body({}),
               });
}

TEST(TextFormat, TheKiteIsWrittenAsNineLines) {
    const std::string expected =
        "% preset: demy\n"
        "% title: The Kite\n"
        "{Chapter}One\n"
        "It was {i}very{/i} cold.\n"
        "{Note} stays\n"
        "\\%100\n"
        "a \\{b} c\\\\d\n"
        "{Scene}\n"
        "\n";
    EXPECT_EQ(kite().to_text(), expected);
    // The empty last paragraph still gets a line feed of its own. Without the second one, reading
    // back would end at the scene break and lose a paragraph.
    EXPECT_TRUE(expected.ends_with("{Scene}\n\n"));
    EXPECT_EQ(Document::parse(expected), kite());
}

// Each pair must hold in both directions: the paragraph is written as the line, and the line is
// read as the paragraph.
struct LineCase {
    const char* name;
    Paragraph paragraph;
    std::string line;  // without its line feed
};

// Marks are written only where a flag changes, closing ones first. In the first case A turns bold
// on, B adds italic, C drops bold and D drops italic, which gives {b}A{i}B{/b}C{/i}D. A brace
// stays bare only at the start of a body paragraph, and only around a capitalised word of letters
// that is no kind name; elsewhere it takes a backslash. A percent is escaped only as the first
// character of a body, where it would otherwise read as a header line.
TEST(TextFormat, ParagraphLines) {
    const std::vector<LineCase> cases = {
        {"marks need not nest",
         body({bold("A"), styled("B", true, true, false), italic("C"), plain("D")}),
         "{b}A{i}B{/b}C{/i}D"},
        {"closing marks before opening marks", body({styled("x", true, false, true), italic("y")}),
         "{b}{u}x{/b}{/u}{i}y{/i}"},
        {"all three on", body({styled("z", true, true, true)}), "{b}{i}{u}z{/b}{/i}{/u}"},
        {"a kind name is escaped", body({plain("{Chapter} and verse")}), "\\{Chapter} and verse"},
        {"a capital word is bare", body({plain("{Notes}")}), "{Notes}"},
        {"a style mark is escaped", body({plain("{b}old")}), "\\{b}old"},
        {"a lower-case word is escaped", body({plain("{note}")}), "\\{note}"},
        {"not only letters", body({plain("{No te}")}), "\\{No te}"},
        {"nothing between", body({plain("{}")}), "\\{}"},
        {"no closing brace", body({plain("{Note")}), "\\{Note"},
        {"only the first brace is bare", body({plain("{Note} {Aside}")}), "{Note} \\{Aside}"},
        {"bare in bold too", body({bold("{Note}")}), "{b}{Note}{/b}"},
        {"chapter keeps its percent", para(ParagraphKind::Chapter, {plain("%1")}), "{Chapter}%1"},
        {"chapter escapes a note", para(ParagraphKind::Chapter, {plain("{Note}")}),
         "{Chapter}\\{Note}"},
        {"body percent first", body({plain("%x%")}), "\\%x%"},
        {"body percent first in bold", body({bold("%x")}), "{b}\\%x{/b}"},
        {"body percent later", body({plain("50%")}), "50%"},
        {"backslashes always doubled", body({plain("\\{\\")}), "\\\\\\{\\\\"},
        {"closing brace as itself", body({plain("a}b")}), "a}b"},
        {"empty body", body({}), ""},
        {"empty chapter", para(ParagraphKind::Chapter, {}), "{Chapter}"},
        {"verse kind", para(ParagraphKind::VerseIndented, {plain("far")}), "{Indented}far"},
        {"lone carriage return stays", body({plain("a\rb")}), "a\rb"},
    };
    for (const auto& c : cases) {
        const Document d = doc({}, {c.paragraph});
        // A verse kind makes the writer add a format line even with empty metadata: the indented
        // "far" comes out as "% format: 2" and then "{Indented}far".
        const std::string header = qw::is_verse_kind(c.paragraph.kind) ? "% format: 2\n" : "";
        EXPECT_EQ(d.to_text(), header + c.line + "\n") << c.name;
        EXPECT_EQ(qw::parse_paragraph_line(c.line), c.paragraph) << c.name;
    }
}

// These pairs hold for reading only. Many of the lines would be written differently: "a{/b}b"
// reads as "ab" and is written back as "ab".
struct ParseLineCase {
    const char* name;
    std::string line;
    Paragraph paragraph;
};

// Reading a line has no error result: whatever isn't a known prefix, mark or escape stays as text.
// In "{{b}x" the first brace starts no mark and is kept, then {b} turns bold on for the x.
// Redundant marks leave no trace, so "{b}a{b}b" is one bold run, not two. A backslash with nothing
// after it is dropped.
TEST(TextFormat, MalformedMarkupIsText) {
    const std::vector<ParseLineCase> cases = {
        {"unknown kind", "{Unknown}x", body({plain("{Unknown}x")})},
        {"kind names are exact", "{chapter}x", body({plain("{chapter}x")})},
        {"kind prefix", "{Dialogue}Hi", para(ParagraphKind::Dialogue, {plain("Hi")})},
        {"only one prefix", "{Chapter}{Part}x", para(ParagraphKind::Chapter, {plain("{Part}x")})},
        {"unknown mark", "a{x}b", body({plain("a{x}b")})},
        {"marks are lower case", "{B}b", body({plain("{B}b")})},
        {"unterminated brace", "a{b", body({plain("a{b")})},
        {"stray closing brace", "a}b", body({plain("a}b")})},
        {"dangling backslash", "ab\\", body({plain("ab")})},
        {"escaped multibyte", "\\é\\—", body({plain("é—")})},
        {"escaped mark", "\\{b}x", body({plain("{b}x")})},
        {"brace before a mark", "{{b}x", body({plain("{"), bold("x")})},
        {"closing a flag that is off", "a{/b}b", body({plain("ab")})},
        {"opening twice", "{b}a{b}b", body({bold("ab")})},
        {"empty styled stretch", "a{b}{/b}b", body({plain("ab")})},
        {"unclosed at the end", "{i}x", body({italic("x")})},
        {"percent", "%x", body({plain("%x")})},
        {"empty", "", body({})},
        {"prefix then nothing", "{Scene}", para(ParagraphKind::SceneBreak, {})},
        {"Body is no prefix", "{Body}x", body({plain("{Body}x")})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qw::parse_paragraph_line(c.line), c.paragraph) << c.name;
    }
}

// The paragraph count shows where the header stopped, since a line that isn't taken as header
// becomes a paragraph.
struct HeaderCase {
    const char* name;
    std::string text;
    qw::Metadata metadata;
    std::size_t paragraphs;
};

// The header runs while lines start with a percent. The first other line ends it and is itself a
// paragraph, even when empty: "% a: b", an empty line and "% c: d" give one key and two
// paragraphs. The first colon splits key from value, so later colons belong to the value. Trimming
// covers the no-break space too.
TEST(TextFormat, Header) {
    const std::vector<HeaderCase> cases = {
        {"colon in the value", "% title:Snow: a study\n", {{"title", "Snow: a study"}}, 0},
        {"empty key", "%:x\n", {{"", "x"}}, 0},
        {"no colon is skipped", "%note\n% a: b\n", {{"a", "b"}}, 0},
        {"trimmed both ends", "%  key \t:  value\u00A0\n", {{"key", "value"}}, 0},
        {"later wins", "% a: 1\n% a: 2\n", {{"a", "2"}}, 0},
        {"first empty line: no metadata", "\n% a: b\n", {}, 2},
        {"header ends at the first body line", "% a: b\nx\n% c: d\n", {{"a", "b"}}, 2},
        {"empty line ends the header", "% a: b\n\n% c: d\n", {{"a", "b"}}, 2},
        {"byte-order mark dropped", "\xEF\xBB\xBF% a: b\n", {{"a", "b"}}, 0},
        {"no final line feed", "% a: b", {{"a", "b"}}, 0},
        {"empty text", "", {}, 0},
    };
    for (const auto& c : cases) {
        const Document d = Document::parse(c.text);
        EXPECT_EQ(d.metadata, c.metadata) << c.name;
        EXPECT_EQ(d.paragraphs.size(), c.paragraphs) << c.name;
    }
}

// A line feed ends a line rather than starting another, so "a\n" is one paragraph and "a\n\n" is
// two. Just one carriage return goes with the line feed: "a\r\r\n" keeps the first, and a carriage
// return with no line feed after it is text.
TEST(TextFormat, Lines) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"a\r\r\n", {"a\r"}},
    };
    for (const auto& [text, lines] : cases) {
        const Document d = Document::parse(text);
        std::vector<std::string> got;
        for (const auto& p : d.paragraphs) got.push_back(p.text());
        EXPECT_EQ(got, lines) << text;
    }
    // Both line endings must give equal documents in the header, after a kind prefix and in plain
    // body text.
    EXPECT_EQ(Document::parse("% a: b\r\n{Chapter}One\r\nx\r\n"),
              Document::parse("% a: b\n{Chapter}One\nx\n"));
}

// The header is given apart from the body, so that it can also be parsed on its own.
struct FormatCase {
    const char* name;
    Document document;
    std::string header;  // the header lines to_text writes
};

// A verse kind or a verse key calls for format 2. Without either, a format key that is already
// there is written as 1, and none is added if it was absent. Format 3 is kept in both situations,
// so a piece in a later format isn't relabelled.
TEST(TextFormat, FormatHeaderLine) {
    const Paragraph verse = para(ParagraphKind::VerseCentred, {plain("v")});
    const Paragraph prose = body({plain("p")});
    const std::vector<FormatCase> cases = {
        {"verse kind adds format 2, sorted", doc({{"preset", "poetry"}, {"author", "A"}}, {verse}),
         "% author: A\n% format: 2\n% preset: poetry\n"},
        {"verse key adds format 2", doc({{"verse", "x"}}, {prose}), "% format: 2\n% verse: x\n"},
        {"format 1 without verse stays 1", doc({{"format", "1"}}, {prose}), "% format: 1\n"},
        {"format 2 without verse becomes 1", doc({{"format", "2"}}, {prose}), "% format: 1\n"},
        {"junk format without verse becomes 1", doc({{"format", "x"}}, {prose}), "% format: 1\n"},
        {"format 2 with verse", doc({{"format", "2"}}, {verse}), "% format: 2\n"},
        {"no format key, no verse: none added", doc({{"title", "T"}}, {prose}), "% title: T\n"},
        {"format 3 left alone", doc({{"format", "3"}, {"verse", "x"}}, {verse}),
         "% format: 3\n% verse: x\n"},
        {"format 3 left alone without verse", doc({{"format", "3"}}, {prose}), "% format: 3\n"},
        {"keys in byte order", doc({{"alpha", "1"}, {"Zeta", "2"}}, {}), "% Zeta: 2\n% alpha: 1\n"},
    };
    for (const auto& c : cases) {
        const std::string text = c.document.to_text();
        EXPECT_TRUE(text.starts_with(c.header)) << c.name << "\n" << text;
        const Document back = Document::parse(text);
        EXPECT_EQ(back.paragraphs, c.document.paragraphs) << c.name;
        // Parsing the header lines alone must give the same metadata as parsing the whole text, so
        // no body line has leaked into the header.
        EXPECT_EQ(Document::parse(c.header).metadata, back.metadata) << c.name;
    }
}

// The value is trimmed, may have one plus sign, and must otherwise be digits that fit in 32 bits.
// Anything else counts as version 1, as does a missing key: 4294967295 is accepted and 4294967296
// falls back to 1. Zero is a valid number and is not turned into 1.
TEST(TextFormat, FormatVersion) {
    const std::vector<std::pair<std::optional<std::string>, std::uint32_t>> cases = {
        {std::nullopt, 1}, {"", 1},
        {"1", 1},          {"2", 2},
        {" 2 ", 2},        {"+3", 3},
        {"007", 7},        {"0", 0},
        {"x", 1},          {"2a", 1},
        {"-1", 1},         {"+", 1},
        {"1.5", 1},        {"4294967295", 4294967295u},
        {"4294967296", 1}, {"+ 2", 1},
    };
    for (const auto& [value, version] : cases) {
        Document d;
        // A missing key and an empty value are separate cases, so the key is set only when the
        // case has a value.
        if (value) d.metadata["format"] = *value;
        EXPECT_EQ(d.format_version(), version) << value.value_or("(absent)");
    }
}

struct MigrateCase {
    const char* name;
    Document before;
    bool migrated;
    Document after;
};

// Any document at format 1 is marked as format 2 and reported as migrated, even if no paragraph
// changes. Under the poetry preset, a marker that opens a body paragraph within its first run
// becomes the kind and is cut out: bold "{Prose}" before plain "c" leaves only the "c". A verse
// key of "centred" works under other presets as well; it turns non-empty body paragraphs into
// centred verse and is then removed. At format 2 or 5 nothing is touched and the result is false.
TEST(TextFormat, MigrateVerseMarkers) {
    const std::vector<MigrateCase> cases = {
        {"poetry marker", doc({{"preset", "poetry"}}, {body({plain("{Right}Far off")})}), true,
         doc({{"preset", "poetry"}, {"format", "2"}},
             {para(ParagraphKind::VerseRight, {plain("Far off")})})},
        {"every marker",
         doc({{"preset", "poetry"}, {"format", "1"}},
             {body({plain("{Centred}a")}), body({plain("{Indented}b")}),
              body({bold("{Prose}"), plain("c")}), body({plain("{Dedication}")}),
              body({plain("{Left}e")}), para(ParagraphKind::Dialogue, {plain("{Right}f")}),
              body({})}),
         true,
         doc({{"preset", "poetry"}, {"format", "2"}},
             {para(ParagraphKind::VerseCentred, {plain("a")}),
              para(ParagraphKind::VerseIndented, {plain("b")}),
              para(ParagraphKind::ProsePoem, {plain("c")}), para(ParagraphKind::Dedication, {}),
              body({plain("{Left}e")}), para(ParagraphKind::Dialogue, {plain("{Right}f")}),
              body({})})},
        {"marker split over runs is no marker",
         doc({{"preset", "poetry"}}, {body({plain("{Ri"), bold("ght}x")})}), true,
         doc({{"preset", "poetry"}, {"format", "2"}}, {body({plain("{Ri"), bold("ght}x")})})},
        {"markers only under poetry", doc({{"preset", "demy"}}, {body({plain("{Right}x")})}), true,
         doc({{"preset", "demy"}, {"format", "2"}}, {body({plain("{Right}x")})})},
        {"verse centred, any preset",
         doc({{"preset", "demy"}, {"verse", "centred"}},
             {body({plain("a")}), body({}), para(ParagraphKind::Chapter, {plain("c")})}),
         true,
         doc({{"preset", "demy"}, {"format", "2"}},
             {para(ParagraphKind::VerseCentred, {plain("a")}), body({}),
              para(ParagraphKind::Chapter, {plain("c")})})},
        {"other verse value stays", doc({{"verse", "left"}}, {body({plain("a")})}), true,
         doc({{"verse", "left"}, {"format", "2"}}, {body({plain("a")})})},
        {"a plain novel is migrated too", doc({{"preset", "demy"}}, {body({plain("a")})}), true,
         doc({{"preset", "demy"}, {"format", "2"}}, {body({plain("a")})})},
        {"format 2 is left alone",
         doc({{"preset", "poetry"}, {"format", "2"}}, {body({plain("{Right}x")})}), false,
         doc({{"preset", "poetry"}, {"format", "2"}}, {body({plain("{Right}x")})})},
        {"format 5 is left alone",
         doc({{"format", "5"}, {"verse", "centred"}}, {body({plain("x")})}), false,
         doc({{"format", "5"}, {"verse", "centred"}}, {body({plain("x")})})},
    };
    for (const auto& c : cases) {
        // The migration changes the document in place, so it works on a copy of the constant case.
        Document d = c.before;
        EXPECT_EQ(d.migrate_verse_markers(), c.migrated) << c.name;
        EXPECT_EQ(d, c.after) << c.name;
    }

    // The plain novel then saves with "% format: 1", as intended.
    Document novel = doc({{"preset", "demy"}}, {body({plain("a")})});
    // In memory the key is now 2. The writer lowers it because the novel has neither a verse kind
    // nor a verse key.
    novel.migrate_verse_markers();
    EXPECT_EQ(novel.to_text(), "% format: 1\n% preset: demy\na\n");
}

// A raw line feed would split a paragraph or break a header line in two, so LF and CRLF each
// become one space. The pair is recognised even across runs: a bold "cr\r" before a plain "\nlf"
// gives a single space, placed after the closing mark. In "\n%x" the space comes first, so the
// percent no longer leads the line and needs no escape.
TEST(TextFormat, LineBreaksAreWrittenAsOneSpace) {
    const Document d = doc({{"sender\nname", "Ann\r\nLee"}, {"note", "a\rb"}},
                           {body({plain("one\ntwo\r\nthree")}), body({bold("cr\r"), plain("\nlf")}),
                            body({plain("\n%x")}), body({plain("keep\rthis")})});
    const std::string text = d.to_text();
    EXPECT_EQ(text,
              "% note: a\rb\n"
              "% sender name: Ann Lee\n"
              "one two three\n"
              "{b}cr{/b} lf\n"
              " %x\n"
              "keep\rthis\n");
    const Document back = Document::parse(text);
    // Four paragraphs in, four out: no replaced break has started a paragraph of its own.
    EXPECT_EQ(back.paragraphs.size(), 4u);
    EXPECT_EQ(back.metadata.at("sender name"), "Ann Lee");
    EXPECT_EQ(back.metadata.at("note"), "a\rb");
    EXPECT_EQ(back.paragraphs[0].text(), "one two three");
    EXPECT_EQ(back.paragraphs[3].text(), "keep\rthis");
}

TEST(TextFormat, AZeroIsWrittenAsTheReplacementCharacter) {
    // The s suffix matters here: a plain literal would convert to a string that stops at its first
    // zero, and the case would test nothing.
    const Document d = doc({{"no\0te"s, "a\0b"s}}, {body({plain("x\0"s), bold("\0y"s)})});
    const std::string text = d.to_text();
    EXPECT_EQ(text, "% no\uFFFDte: a\uFFFDb\nx\uFFFD{b}\uFFFDy{/b}\n");
    // A zero byte left in the output could make looks_like_text refuse the saved file when it is
    // next opened.
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

// Documents within the round-trip conditions: paragraphs in normal form, no line feed in a
// text, keys without colons, keys and values without line breaks and without white space at
// either end.
std::vector<Document> fixtures() {
    // Besides the sample, these are the smallest documents: nothing at all, one empty paragraph, a
    // header alone, and an empty key with an empty value.
    std::vector<Document> out = {kite(), Document{}, doc({}, {body({})}), doc({{"a", "b"}}, {}),
                                 doc({{"", ""}}, {body({})})};

    // Every kind, with texts that look like markup.
    const std::vector<std::string> tricky = {
        "",         "%",     "%100",           "{Chapter}",  "{Capital}",
        "{Note} x", "{b}",   "{/i}",           "{",          "}",
        "\\",       "\\{",   "{Cap}{Chapter}", "a {b} c\\d", "{Scene} more",
        "x\ry",     "é — ’", "{Notes}",        "{ABC}",      "{A1}",
        "%{Note}"};
    // And texts ending in a carriage return, which the line's end must not take with it.
    const std::vector<std::string> returns = {"x\r", "\r", "\r\r", "a\rb\r"};
    // Kinds are made by casting 0 to 27, and the random documents below draw from the same range
    // with next(28). A kind numbered above 27 is covered only when both bounds are raised.
    for (int k = 0; k <= 27; ++k) {
        Document d;
        for (const auto& t : tricky) d.paragraphs.push_back(Paragraph::make(ParagraphKind(k), t));
        for (const auto& t : returns) d.paragraphs.push_back(Paragraph::make(ParagraphKind(k), t));
        out.push_back(d);
    }

    // Every style combination, alone and next to every other.
    for (int a = 0; a < 8; ++a) {
        Document d;
        // The bits of a stand for bold (1), italic (2) and underline (4), so 5 is bold with
        // underline. The two texts put a bare brace and an escaped percent right after the opening
        // marks.
        d.paragraphs.push_back(body({styled("{Note}x", a & 1, a & 2, a & 4)}));
        d.paragraphs.push_back(body({styled("%y", a & 1, a & 2, a & 4)}));
        for (int b = 0; b < 8; ++b) {
            // Equal neighbours are not in normal form. Reading would merge them into one run, and
            // the comparison with three runs would fail.
            if (a == b) continue;
            // Going from a to b and back to a exercises the marks for both directions of a style
            // change in one line.
            d.paragraphs.push_back(
                body({styled("x", a & 1, a & 2, a & 4), styled("{y}", b & 1, b & 2, b & 4),
                      styled("z", a & 1, a & 2, a & 4)}));
        }
        out.push_back(d);
    }

    // A deterministic stream of mixed-up pieces over an alphabet of awkward characters.
    const std::vector<std::string> alphabet = {"a", "B", "C", "b",  "i",    "u",
                                               "/", "{", "}", "\\", "%",    ":",
                                               " ", "é", "—", "\r", "Note", "Chapter"};
    // The seed is fixed, so a failing document turns up again on the next run.
    std::uint64_t state = 12345;
    auto next = [&](std::uint64_t n) {
        // The multiplication wraps modulo 2^64, which is well defined for unsigned integers. The
        // result uses the high bits because the low bits of such a generator repeat with short
        // periods. The argument n must not be zero.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    // The length counts pieces, not characters: "Chapter" is one piece, and a word may also come
    // out empty.
    auto word = [&](std::size_t max_len) {
        std::string s;
        const std::size_t len = next(max_len + 1);
        for (std::size_t i = 0; i < len; ++i) s += alphabet[next(alphabet.size())];
        return s;
    };
    for (int n = 0; n < 300; ++n) {
        Document d;
        const std::size_t keys = next(4);
        for (std::size_t k = 0; k < keys; ++k) {
            std::string key = word(4), value = word(6);
            // Colons go before the trimming, not after. With "a :" the other order would leave "a
            // " as the key, which reads back as "a" and no longer matches. Values may keep their
            // colons.
            std::erase(key, ':');
            d.metadata[std::string(qw::trim_white_space(key))] =
                std::string(qw::trim_white_space(value));
        }
        const std::size_t paragraphs = next(6);
        for (std::size_t i = 0; i < paragraphs; ++i) {
            Paragraph p;
            p.kind = ParagraphKind(next(28));
            const std::size_t runs = next(4);
            for (std::size_t r = 0; r < runs; ++r) {
                p.runs.push_back(styled(word(5), next(2), next(2), next(2)));
            }
            // Random runs can be empty or share a style with their neighbour. Reading gives runs
            // in normal form, so the original has to be brought into it before the two can be
            // compared.
            p.normalize_runs();
            d.paragraphs.push_back(p);
        }
        out.push_back(d);
    }
    return out;
}

TEST(TextFormat, RoundTrips) {
    for (const Document& d : fixtures()) {
        const std::string text = d.to_text();
        const Document back = Document::parse(text);
        EXPECT_EQ(back.paragraphs, d.paragraphs) << text;
        qw::Metadata expected = d.metadata, got = back.metadata;
        // The writer may add or change the format key, as it does for a verse kind, so that key is
        // left out of the comparison on both sides.
        expected.erase("format");
        got.erase("format");
        EXPECT_EQ(got, expected) << text;
        // Writing what was read must reproduce the text exactly, format line included, so repeated
        // saving doesn't alter a piece.
        EXPECT_EQ(back.to_text(), text);
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

// A byte-order mark selects UTF-16. There the bytes 3D D8 00 DE are the units D83D and DE00, which
// join to U+1F600, while a lone surrogate becomes U+FFFD without swallowing the character after
// it. Bytes that aren't well-formed UTF-8 are read as Windows-1252: the encoded surrogate ED A0 80
// gives í, a no-break space and €. The five bytes that code page leaves undefined keep their value
// as the code point.
TEST(TextFormat, DecodeText) {
    const std::vector<DecodeCase> cases = {
        {"UTF-16LE", "\xFF\xFE\x48\x00\x69\x00"s, "Hi"},
        {"UTF-16BE", "\xFE\xFF\x00\x48\x00\x69"s, "Hi"},
        {"UTF-16 odd last byte ignored", "\xFF\xFE\x48\x00\x69"s, "H"},
        {"UTF-16 surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\U0001F600"},
        {"UTF-16 lone high surrogate", "\xFF\xFE\x3D\xD8\x41\x00"s, "\uFFFDA"},
        {"UTF-16 lone low surrogate", "\xFE\xFF\xDE\x00\x00\x41"s, "\uFFFDA"},
        {"UTF-16 high surrogate last", "\xFF\xFE\x41\x00\x3D\xD8"s, "A\uFFFD"},
        {"UTF-16 mark only", "\xFF\xFE"s, ""},
        {"UTF-16 keeps CRLF", "\xFF\xFE\x61\x00\x0D\x00\x0A\x00"s, "a\r\n"},
        {"lone E9", "caf\xE9!"s, "café!"},
        {"lone 93", "\x93quoted\x94"s, "“quoted”"},
        {"Windows-1252 table", "\x80\x85\x8A\x96\x97\x99\x9F"s, "€…Š–—™Ÿ"},
        {"Windows-1252 holes", "\x81\x8D\x8F\x90\x9D"s, "\u0081\u008D\u008F\u0090\u009D"},
        {"Latin-1 range", "\xA0\xFF"s, "\u00A0\u00FF"},
        {"well-formed UTF-8 unchanged", "é — ’ \U0001F600"s, "é — ’ \U0001F600"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFhi"s, "hi"},
        {"cut-short sequence", "\xE2\x80"s, "â€"},
        {"overlong", "\xC0\xAF"s, "\u00C0\u00AF"},
        {"surrogate in UTF-8", "\xED\xA0\x80"s, "\u00ED\u00A0\u20AC"},
        {"empty", ""s, ""},
        // A zero would make the piece read as binary once it is written back.
        {"zero in UTF-8", "a\0b"s, "a\uFFFDb"},
        {"zero in UTF-16LE", "\xFF\xFE\x61\x00\x00\x00\x62\x00"s, "a\uFFFDb"},
        {"zero in UTF-16BE", "\xFE\xFF\x00\x00"s, "\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(qw::decode_text(c.bytes), c.text) << c.name;
}

// Refusal comes from a known signature at the start or from a zero among the first 8192 bytes.
// After 8191 letters the zero is the last byte looked at; after 8192 it goes unnoticed. A
// signature cut short, such as "%PD", still counts as text.
TEST(TextFormat, LooksLikeText) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain", true},
        {"%PDF-1.7\n", false},
        {"%PD", true},
        {"PK\x03\x04rest"s, false},
        {"\x89PNG\r\n"s, false},
        {"\xFF\xD8\xFF\xE0"s, false},
        {"\xFF\xD8\xFF"s, false},
        {"\xFF\xD8"s, true},
        {"GIF89a", false},
        {"\xD0\xCF\x11\xE0\xA1"s, false},
        {"\xFF\xFE\x00\x00"s, true},  // UTF-16 holds zero bytes
        {"\xFE\xFF"s, true},
        {"a\0b"s, false},
        {std::string(8191, 'a') + '\0', false},
        {std::string(8192, 'a') + '\0', true},
    };
    for (const auto& [bytes, text] : cases) {
        // Some cases are over 8000 bytes long, so the message shows only the start.
        EXPECT_EQ(qw::looks_like_text(bytes), text) << bytes.substr(0, 16);
    }
}

// Without a UTF-16 mark the answer is true, even for bytes that aren't UTF-8. With one, the length
// must be even and each surrogate paired. Byte order matters: 00 DE is a lone low surrogate in
// little-endian order but the ordinary U+00DE in big-endian. decode_text accepts the malformed
// inputs and repairs them, so this check is the way to notice them.
TEST(TextFormat, Utf16IsWellFormed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"\xFF"s, true},
        {"plain text", true},
        {"caf\xE9"s, true},
        {"\xFF\xFE"s, true},
        {"\xFF\xFE\x48\x00\x69\x00"s, true},
        {"\xFF\xFE\x48\x00\x69"s, false},  // odd length
        {"\xFE\xFF\x00\x48\x00"s, false},
        {"\xFF\xFE\x3D\xD8\x00\xDE"s, true},
        {"\xFE\xFF\xD8\x3D\xDE\x00"s, true},
        {"\xFF\xFE\x3D\xD8\x41\x00"s, false},
        {"\xFF\xFE\x41\x00\x3D\xD8"s, false},
        {"\xFF\xFE\x00\xDE"s, false},
        {"\xFE\xFF\x00\xDE"s, true},  // big-endian: U+00DE
    };
    for (const auto& [bytes, ok] : cases) EXPECT_EQ(qw::utf16_is_well_formed(bytes), ok);
}

// Gives each test its own new directory and deletes it afterwards, so fixed file names can't clash
// between tests or runs.
class ReadTextFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qw-doc-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so it needs a writable string, and
        // the real path is known only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // remove_all deletes a symbolic link itself and doesn't follow it, so the links to devices
    // made below are harmless here.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir_;
};

// Goes through the text check and the decoding together. A zero at offset 8192 passes the check
// and is then decoded to U+FFFD. CRLF comes back unchanged, because splitting lines is left to the
// parser.
TEST_F(ReadTextFile, ReadsAndRefuses) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;  // none: refused as not text
    };
    const std::vector<Case> cases = {
        {"utf16", "\xFF\xFE\x48\x00\x69\x00"s, "Hi"},
        {"cp1252", "\x93Hi\x94"s, "“Hi”"},
        {"pdf", "%PDF-1.4 ...", std::nullopt},
        {"jpeg alone", "\xFF\xD8\xFF"s, std::nullopt},
        {"zero at 8191", std::string(8191, 'a') + '\0', std::nullopt},
        {"zero at 8192", std::string(8192, 'a') + '\0', std::string(8192, 'a') + "\uFFFD"},
        {"empty", "", ""},
        {"piece", "% a: b\r\nx\r\n", "% a: b\r\nx\r\n"},
    };
    for (const auto& c : cases) {
        const auto got = qw::read_text_file(write(c.name, c.bytes));
        if (c.text) {
            // A fatal assertion, because the next line dereferences the result. The message is
            // built only on failure, when error() is there to read.
            ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
            EXPECT_EQ(*got, *c.text) << c.name;
        } else {
            ASSERT_FALSE(got.has_value()) << c.name;
            EXPECT_EQ(got.error(), "it isn't a text document") << c.name;
        }
    }
}

// For a missing path or a folder the caller gets the system's own wording, not the "text document"
// refusal.
TEST_F(ReadTextFile, FileSystemErrorsPassThrough) {
    const auto missing = qw::read_text_file(dir_ / "missing.qw");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");

    const auto folder = qw::read_text_file(dir_);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), "Is a directory");
}

// The limit is inclusive: 100 bytes pass a limit of 100 and 101 don't. read_file_bytes reports an
// errno value, while read_text_file reports a sentence for the user.
TEST_F(ReadTextFile, ALargestSizeRefusesBiggerFilesUnread) {
    const auto hundred = write("hundred", std::string(100, 'a'));
    const auto more = write("more", std::string(101, 'a'));
    EXPECT_EQ(qw::read_text_file(hundred, 100), std::string(100, 'a'));
    const auto refused = qw::read_text_file(more, 100);
    ASSERT_FALSE(refused);
    EXPECT_EQ(qw::read_file_bytes(more, 100).error(), EFBIG);
    EXPECT_EQ(qw::read_file_bytes(more), std::string(101, 'a')) << "no limit, no refusal";

    // A sparse file is refused by its size, before a byte of it is read.
    struct Sparse {
        const char* name;
        std::uint64_t size;
        const char* error;
    };
    for (const Sparse& c :
         {Sparse{"4 GiB", std::uint64_t{4} << 30,
                 "it's 4096 MB, more than the 10 MB a piece can hold, so it's left as it is"},
          Sparse{"one byte over", qw::largest_piece_bytes + 1,
                 "it's 11 MB, more than the 10 MB a piece can hold, so it's left as it is"}}) {
        const auto path = dir_ / c.name;
        // resize_file needs an existing file, so an empty one is created first. The braces matter:
        // with parentheses the statement would declare a variable named path.
        std::ofstream{path};
        // Growing the file this way writes no data, so even 4 GiB needs hardly any disk space.
        // Sizes are shown rounded up: one byte over 10 MB is reported as 11 MB, so the message
        // never claims that 10 is more than 10.
        std::filesystem::resize_file(path, c.size);
        const auto big = qw::read_text_file(path, qw::largest_piece_bytes);
        ASSERT_FALSE(big) << c.name;
        EXPECT_EQ(big.error(), c.error);
    }
    const auto exactly = dir_ / "exactly";
    std::ofstream{exactly};
    std::filesystem::resize_file(exactly, qw::largest_piece_bytes);
    // Reads the bytes rather than the text, because a file made only of zeros would be refused as
    // binary whatever its size.
    EXPECT_TRUE(qw::read_file_bytes(exactly, qw::largest_piece_bytes));
    EXPECT_EQ(qw::megabytes_rounded_up(0), 0u);
    EXPECT_EQ(qw::megabytes_rounded_up(1), 1u);
    EXPECT_EQ(qw::megabytes_rounded_up(1 << 20), 1u);
}

// Reading these hung or never ended; the child dies of its alarm if one still does.
TEST_F(ReadTextFile, OnlyRegularFilesAreRead) {
    // Opening a FIFO for reading waits for a writer that never comes, /dev/zero has no end, and
    // /dev/null would pass for an empty file.
    const auto fifo = dir_ / "fifo.qw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir_ / "zero.qw");
    std::filesystem::create_symlink("/dev/null", dir_ / "null.qw");
    // The reads happen in a child process, so a hang costs only the child. Assertions that fail
    // there wouldn't reach this process, so the child gathers its results in one flag and reports
    // through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        bool all = true;
        for (const char* name : {"fifo.qw", "zero.qw", "null.qw"}) {
            const auto got = qw::read_text_file(dir_ / name, qw::largest_piece_bytes);
            // error() may be read only when there is no value, hence the order of the tests. The
            // text reader gives the same sentence as for binary content; the byte reader has a
            // separate code for these files.
            all = all && !got && got.error() == "it isn't a text document";
            all = all && qw::read_file_bytes(dir_ / name).error() == qw::not_a_regular_file;
        }
        ::_exit(all ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child exited by itself, so that is tested first.
    // Death by signal gets its own message, which tells a hang from a wrong answer.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "the watchdog ended a read that never finished" : "refused");
}

// The steps must run in this order, since migration works on a parsed document. The text has no
// format line, so it counts as version 1 and the migration has to report a change.
TEST_F(ReadTextFile, OpeningAPiece) {
    const auto text = qw::read_text_file(write("poem.qw", "% preset: poetry\n{Right}Far off\n"));
    ASSERT_TRUE(text.has_value());
    Document d = Document::parse(*text);
    EXPECT_TRUE(d.migrate_verse_markers());
    EXPECT_EQ(d, doc({{"preset", "poetry"}, {"format", "2"}},
                     {para(ParagraphKind::VerseRight, {plain("Far off")})}));
}

}  // namespace
