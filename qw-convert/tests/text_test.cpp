/*
 * Checks import_text and export_text by comparing whole results with literal strings. Most import
 * tests go through dump, which flattens a Document so that one comparison covers the order, kinds
 * and text of its paragraphs. The digit that starts each expected line is the numeric value of a
 * ParagraphKind, so renumbering that enum breaks these strings. Two tests load fixtures with
 * read_file from directories set by macros at build time; the rest carry their input inline.
 */
#include "qw/text.hpp"

#include <gtest/gtest.h>

#include "test_files.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include "qw/headings.hpp"

namespace qw {
namespace {

using test::read_file;

// "Kind:text" per paragraph, italic runs in underscores: easy to read in a failure.
std::string dump(const Document& d) {
    std::string out;
    for (const auto& p : d.paragraphs) {
        out += std::to_string(static_cast<int>(p.kind)) + ":";
        // An italic run and literal underscores in the text print alike, so dump cannot tell them
        // apart; UnderscoreRunsAndWordHelpers looks at the runs themselves. A paragraph without
        // runs still gets its line, as in "3:".
        for (const auto& r : p.runs) out += r.italic ? "_" + r.text + "_" : r.text;
        out += "\n";
    }
    return out;
}

TEST(ImportText, GutenbergFileGivesTheBookAloneWithItsHeaderFields) {
    // The macro has to expand to a string literal, since the path is built by joining adjacent
    // literals.
    const Document d = import_text(read_file(QW_CONVERT_TEST_DATA "/gutenberg-small.txt"));
    EXPECT_EQ(d.metadata.at("title"), "The Quiet Harbour");
    EXPECT_EQ(d.metadata.at("author"), "Ann Mary Smith");
    EXPECT_EQ(d.metadata.size(), 2u);
    // Repeated title and byline gone, the contents list gone but its last entry kept as the
    // book's first heading; the letter set off by two spaces comes as Quote lines.
    EXPECT_EQ(dump(d),
              "0:Preface\n"
              "0:A short word before the book begins.\n"
              "2:Chapter I\n"
              "0:The boats came in at dusk, and the harbour was _very_ quiet.\n"
              "3:\n"
              "5:Dear Sir,\n"
              "5:Yours faithfully,\n"
              "5:The Harbourmaster\n"
              "2:Chapter II\n"
              "0:Nobody spoke of the snake_case sign above the door.\n");
}

TEST(ImportText, LineEndsAndFormFeeds) {
    const std::string lf = "Title: A\n\nOne line\nwrapped here.\n\nChapter 2\n\nMore.\n";
    std::string crlf;
    // std::string(1, c) gives both branches of the conditional the same type.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(import_text(crlf), import_text(lf));
    EXPECT_EQ(dump(import_text(lf)),
              "0:Title: A\n0:One line wrapped here.\n2:Chapter 2\n0:More.\n");
    EXPECT_EQ(dump(import_text("first\fsecond")), "0:first\n0:second\n");
    // A lone carriage return counts as a line end: one joins wrapped lines with a space, two in a
    // row make the blank line that parts paragraphs.
    EXPECT_EQ(dump(import_text("old\rmac\r\rends")), "0:old mac\n0:ends\n");
}

TEST(ImportText, RepeatedTitleAndAuthorBlocksAreDropped) {
    const Document d = import_text(
        "Title: Harbour Lights\nAuthor: Ann Smith\n\nHARBOUR LIGHTS\n\nBy\nAnn Smith\n\nChapter "
        "1\n\n"
        "HARBOUR LIGHTS\n");
    EXPECT_EQ(dump(d),
              "0:Title: Harbour Lights Author: Ann Smith\n0:HARBOUR LIGHTS\n0:By Ann Smith\n"
              "2:Chapter 1\n0:HARBOUR LIGHTS\n");
    // Without a START marker the header lines are part of the body; the block holding them is
    // not a repeat, so the blocks after it stay too. Inside a Gutenberg body they go.
    const Document g = import_text(
        "Title: Harbour Lights\nAuthor: Ann Smith\n*** START OF IT\nHARBOUR LIGHTS\n\nBy\nAnn "
        "Smith\n\n"
        "Chapter 1\n\nHARBOUR LIGHTS\n");
    // The title matches despite its capitals and the byline despite its line break. The same title
    // after "Chapter 1" stays, because dropping stops at the first block that is not a repeat.
    EXPECT_EQ(dump(g), "2:Chapter 1\n0:HARBOUR LIGHTS\n");
}

TEST(ImportText, ContentsLists) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // In the first case three chapter blocks follow CONTENTS before the prose. The first two go as
    // entries; the third, right before "It began.", is the real heading and loses its full stop.
    const Case cases[] = {
        {"CONTENTS\n\nChapter I. The Start\n\nChapter II. The End\n\nChapter I.\n\nIt began.",
         "2:Chapter I\n0:It began.\n"},
        // One block of lines counts as one entry.
        {"Contents\n\nPreface\nChapter 1\nChapter 2\n\nThe story starts.", "0:The story starts.\n"},
        // A Part before the kept Chapter stays with it.
        {"Table of Contents\n\nPart I\n\nChapter 1\n\nPart I\n\nChapter 1\n\nIt began.",
         "1:Part I\n2:Chapter 1\n0:It began.\n"},
        // A heading with no entries after it stays as a paragraph.
        {"Contents\n\nNo list here at all, just prose.",
         "0:Contents\n0:No list here at all, just prose.\n"},
        // Entries that run to the end are all removed.
        {"Contents\n\nChapter 1\n\nChapter 2", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(import_text(c.text)), c.expected) << c.text;
}

TEST(ImportText, BlocksByTheirShape) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Long enough to keep an indented block from being read as Quote lines; the same shape with
    // short lines gives kind 5.
    const std::string long_line(70, 'a');
    // In a run of headings with no text between them only the last keeps its heading kind, along
    // with a Part directly before it. Indented short lines become Quote lines unless they are
    // numbered, all capitals or spaced out inside; then they are joined as body text.
    const Case cases[] = {
        {"He was _very_ sorry", "0:He was _very_ sorry\n"},
        {"snake_case", "0:snake_case\n"},
        {"* * *\n\n❦", "3:\n3:\n"},
        {"Chapter One.", "2:Chapter One\n"},
        {"[Illustration: CHAPTER IV.]", "2:CHAPTER IV\n"},
        {"[Illustration: a ship]\n\nText.", "0:Text.\n"},
        {"Chapter 1\n\nChapter 2\n\nChapter 3\n\nChapter 4",
         "0:Chapter 1\n0:Chapter 2\n0:Chapter 3\n2:Chapter 4\n"},
        {"Chapter 1\n\nChapter 2\n\nPart II\n\nChapter 3",
         "0:Chapter 1\n0:Chapter 2\n1:Part II\n2:Chapter 3\n"},
        {"  Roses are red,\n  Violets are blue", "5:Roses are red,\n5:Violets are blue\n"},
        {"Roses are red,\nViolets are blue", "0:Roses are red, Violets are blue\n"},
        {"  " + long_line + "\n  Then the end", "0:" + long_line + " Then the end\n"},
        {"  1. First item\n  2. Second item", "0:1. First item 2. Second item\n"},
        {"  ROSES ARE RED\n  VIOLETS ARE BLUE", "0:ROSES ARE RED VIOLETS ARE BLUE\n"},
        {"  Roses   are red\n  Violets are blue", "0:Roses are red Violets are blue\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(import_text(c.text)), c.expected) << c.text;
}

TEST(ImportText, UnderscoreRunsAndWordHelpers) {
    const auto runs = underscore_runs("a _quiet_ day");
    // ASSERT rather than EXPECT, because the next check indexes into runs. The three are "a ",
    // "quiet" and " day".
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1], (qw::Run{"quiet", false, true, false}));
    // No empty runs are left before or after the underscores.
    EXPECT_EQ(underscore_runs("_all_").size(), 1u);
    EXPECT_EQ(normalize_words("CHAPTER I."), "chapter i");
    EXPECT_EQ(normalize_words("* * *"), "");
    // Ä must become ä while ß stays, so lowering only ASCII letters would fail here.
    EXPECT_EQ(normalize_words("Ärger  über\nStraße"), "ärger über straße");
    EXPECT_EQ(collapse_spaces("  a \n b\t"), "a b");
    EXPECT_TRUE(is_matter_line("The Epilogue"));
    // Starting with a matter word is not enough: this line of 69 characters is refused.
    EXPECT_FALSE(is_matter_line("Epilogue" + std::string(60, ' ') + "x"));
}

TEST(ExportText, SpeechKeepsItsLinesTogether) {
    Document d;
    d.paragraphs = {Paragraph::make(ParagraphKind::Character, "JOHN"),
                    Paragraph::make(ParagraphKind::Parenthetical, "(quietly)"),
                    Paragraph::make(ParagraphKind::Dialogue, "Hello."),
                    Paragraph::make(ParagraphKind::Action, "He leaves."),
                    Paragraph::make(ParagraphKind::SceneBreak, "#"),
                    Paragraph::make(ParagraphKind::PullQuote, "Left out"),
                    Paragraph::make(ParagraphKind::Body, "   "),
                    Paragraph::make(ParagraphKind::Body, "  The end.  ")};
    d.metadata["title"] = "Not written";
    // The three speech paragraphs are parted by single line ends, the others by a blank line. The
    // scene break's own "#" is replaced, and the skipped PullQuote and blank Body leave no extra
    // gap.
    EXPECT_EQ(export_text(d), "JOHN\n(quietly)\nHello.\n\nHe leaves.\n\n* * *\n\nThe end.\n");

    Document nothing;
    nothing.paragraphs = {Paragraph::make(ParagraphKind::PullQuote, "x"), Paragraph{}};
    // With nothing to write there is not even a final line end.
    EXPECT_EQ(export_text(nothing), "");
}

TEST(ImportText, PrideAndPrejudiceKeepsEveryWordAndItsChapters) {
    const std::string text = read_file(QW_BENCH_DATA_DIR "/pride-and-prejudice.txt");
    // read_file returns an empty string for a file it cannot open, so a missing fixture stops the
    // test here.
    ASSERT_FALSE(text.empty());
    const Document d = import_text(text);
    int chapters = 0;
    std::string words;
    for (const auto& p : d.paragraphs) {
        if (p.kind == ParagraphKind::Chapter) {
            ++chapters;
            EXPECT_TRUE(p.text().starts_with("Chapter ")) << p.text();
        }
        // The line end keeps the last word of one paragraph from fusing with the first word of the
        // next.
        words += p.text() + "\n";
    }
    EXPECT_EQ(chapters, 61);
    // Both sides lose case, punctuation and line breaks, so only lost, added or reordered words
    // fail. import_text leaves out Gutenberg headers and contents lists, so the fixture must have
    // neither.
    EXPECT_EQ(normalize_words(words), normalize_words(text));
}

}  // namespace
}  // namespace qw
