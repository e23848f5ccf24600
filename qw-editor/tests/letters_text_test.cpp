// The makers' letters text: its parts, placeholders, quotations, the letter piece and its
// "opened" label, as plain functions of texts; and keeping the text in the data folder.
#include "qw/letters/letters_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "letters_fixture.hpp"
#include "qw/letters/letters_loop.hpp"
#include "qw/storage/files.hpp"
#include "qw/tools/journal.hpp"

namespace qw {
namespace {

TEST(LettersParts, HeadersCountOnlyBeforeTheFirstBodyLine) {
    const std::vector<LettersPart> parts = letters_parts(
        "% version: 1.0.0\n% version:  1.28.0 \n% note: a, b\n% notes:c,,d  e\n%x: y\n"
        "Dear {name},\n% note: z\n\n"
        "===\n"
        "Hello\n% note: late\n"
        "====\n% note: q\nText\n"
        "=== \n% note: r\nText\n");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].version, "1.28.0");  // the later line wins, trimmed
    EXPECT_EQ(parts[0].note_ids, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(parts[0].body, "%x: y\nDear {name},\n% note: z");
    EXPECT_TRUE(is_letter_part(parts[0]));
    // A note line after a body line is body text: no note, no letter.
    EXPECT_TRUE(parts[1].note_ids.empty());
    EXPECT_FALSE(is_letter_part(parts[1]));
    // What follows "===" on its line opens the next part, so its headers are body text.
    EXPECT_EQ(parts[2].body, "=\n% note: q\nText");
    EXPECT_FALSE(is_letter_part(parts[2]));
    EXPECT_EQ(parts[3].body, "% note: r\nText");
    EXPECT_FALSE(is_letter_part(parts[3]));
}

TEST(LettersParts, EdgesOfTheText) {
    // Only a line feed before "===" cuts: a text that begins with it keeps it as body.
    std::vector<LettersPart> parts = letters_parts("===\n% note: a\nHi");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].body, "===\n% note: a\nHi");

    // With "\r\n" line ends the "\r" left after a separator is a blank first body line.
    parts = letters_parts("% note: a\r\nFirst\r\n===\r\n% note: b\r\nSecond\r\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].note_ids, std::vector<std::string>{"a"});
    EXPECT_EQ(parts[0].body, "First");
    EXPECT_FALSE(is_letter_part(parts[1]));

    // Line feeds at a part's ends go; a header-only part has no body.
    parts = letters_parts("\n\n% note: a\n\n\nBody\n\n\n===\n% note: b\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].body, "Body");  // the blank line ends the header, the body is trimmed
    EXPECT_FALSE(is_letter_part(parts[1]));
    EXPECT_EQ(letters_parts("").size(), 1u);
}

TEST(QuotedNote, Table) {
    const std::string long_word(46, 'x');
    const struct {
        std::string sent_notes;
        std::string quoted;
    } cases[] = {
        {"n\tThis is a long note about the page numbers that go missing\n",
         "\u201cThis is a long note about the page numbers\u2026\u201d"},
        {"n\t" + long_word + " more\n", "\u201c\u2026\u201d"},
        {"n\t   \n", "\u201c\u2026\u201d"},
        {"n\t\n", "your note"},
        {"", "your note"},
        {"n\n", "your note"},  // no tab: no key
        {"nn\tother\nn\tfirst\tpart\nn\tlater\n", "\u201cfirst part\u2026\u201d"},  // first line
        // 41 characters and a word of 4: the space before it isn't weighed, so 46 in all.
        {"n\t" + std::string(41, 'a') + " bcde fg\n",
         "\u201c" + std::string(41, 'a') + " bcde\u2026\u201d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_note(c.sent_notes, "n"), c.quoted) << c.sent_notes;
    }
    // Characters, not bytes: 45 two-byte letters fit, 46 don't.
    std::string accents;
    for (int i = 0; i < 45; ++i) accents += "\u00e9";
    EXPECT_EQ(quoted_note("n\t" + accents + "\n", "n"), "\u201c" + accents + "\u2026\u201d");
    EXPECT_EQ(quoted_note("n\t" + accents + "\u00e9\n", "n"), "\u201c\u2026\u201d");
}

TEST(FilledLetterBody, NamesAndNotes) {
    LettersPart part{{"a", "b"}, "1.0.0", "Dear {name}, {name}\n{note} {note:b} {note:z} {note:a}"};
    const std::string sent = "a\tthe pages\nb\tthe margins\n";
    EXPECT_EQ(filled_letter_body(part, "Ann", sent),
              "Dear Ann, Ann\n\u201cthe pages\u2026\u201d \u201cthe margins\u2026\u201d {note:z} "
              "\u201cthe pages\u2026\u201d");
    EXPECT_EQ(filled_letter_body(part, std::nullopt, ""),
              "Hello, writer\nyour note your note {note:z} your note");
}

TEST(LetterPieceText, Shapes) {
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        {"Dear Ann,",
         "% preset: letter\n{Date}D\n{Salutation}Dear Ann,\n{Closing}With love,\n"
         "{Signature}Corran\n"},
        {"Dear Ann,\n\nTwo lines\n  of   text.\n\nYours,\nIlvane",
         "% preset: letter\n{Date}D\n{Salutation}Dear Ann,\nTwo lines of text.\n"
         "{Closing}Yours,\n{Signature}Ilvane\n"},
        {"Hi,\n\nText.\n\nWith thanks,\nCorran\nThe makers",
         "% preset: letter\n{Date}D\n{Salutation}Hi,\nText.\n{Closing}With thanks,\n"
         "{Signature}Corran\n{Signature}{i}The makers{/i}\n"},
        // Four lines are no closing: one body paragraph, then the default closing.
        {"Hi,\n\nYours,\nA\nB\nC",
         "% preset: letter\n{Date}D\n{Salutation}Hi,\nYours, A B C\n"
         "{Closing}With love,\n{Signature}Corran\n"},
        // A greeting of two lines is a paragraph, not a salutation.
        {"Dear\nAnn,\n\nText.",
         "% preset: letter\n{Date}D\nDear Ann,\nText.\n{Closing}With love,\n"
         "{Signature}Corran\n"},
    };
    // Compared as the piece text: kind prefixes, a body paragraph without one.
    for (const auto& c : cases) {
        const Document got = letter_piece_text(c.body, "D");
        EXPECT_EQ(got.to_text(), c.text) << c.body;
    }
    // The makers' markup takes effect.
    const Document marked = letter_piece_text("Dear Ann,\n\nA {b}bold{/b} word.", "D");
    ASSERT_EQ(marked.paragraphs.size(), 5u);
    EXPECT_TRUE(marked.paragraphs[2].runs[1].bold);
    EXPECT_EQ(marked.paragraphs[0].kind, ParagraphKind::LetterDate);
    EXPECT_EQ(marked.metadata.at("preset"), "letter");
}

TEST(AddOpenedLabel, FromTheOpeningOrTheDayRead) {
    const std::int64_t day = *days_since_epoch(2026, "March", 3);  // a Tuesday
    const std::int64_t ten_thirty = day * 86400 + 10 * 3600 + 30 * 60;
    const auto label = [](std::string_view opened, std::string_view dates, std::int64_t now) {
        Document doc;
        add_opened_label(doc, "a", opened, dates, now, 0);
        const auto it = doc.metadata.find("opened");
        return it == doc.metadata.end() ? std::string("-") : it->second;
    };
    const std::string opened = "b\t1\na\t" + std::to_string(ten_thirty) + " \n";
    EXPECT_EQ(label(opened, "", ten_thirty + 3600), "Opened 10:30am");
    EXPECT_EQ(label(opened, "", ten_thirty + 86400), "Opened yesterday, 10:30am");
    EXPECT_EQ(label("a\t+" + std::to_string(ten_thirty), "", ten_thirty), "Opened 10:30am");

    const std::string dates = "a\tTuesday, 3 March 2026\n";
    EXPECT_EQ(label("", dates, ten_thirty), "Opened today");
    EXPECT_EQ(label("", dates, ten_thirty + 86400), "Opened yesterday");
    EXPECT_EQ(label("", "a\tMonday, 3 March 2025\n", ten_thirty), "Opened 3 Mar '25");
    // An opening that doesn't read falls back to the day read.
    EXPECT_EQ(label("a\t12x\n", dates, ten_thirty), "Opened today");
    EXPECT_EQ(label("a\t+-5\n", dates, ten_thirty), "Opened today");
    for (std::string_view bad :
         {"a\t3 March\n", "a\tx March 2026\n", "a\t3 Marsh 2026\n", "a\t3 March year\n", "a\n", ""})
        EXPECT_EQ(label("", bad, ten_thirty), "-") << bad;
}

class StoreLettersText : public test::LettersTest {};

TEST_F(StoreLettersText, TellsWhetherTheTextChanged) {
    EXPECT_TRUE(store_letters_text("% note: a\nHello"));
    EXPECT_FALSE(store_letters_text("% note: a\nHello"));
    EXPECT_EQ(test::read_file(data / "letters"), "% note: a\nHello");

    // A write that fails changes nothing, and says so.
    inject_atomic_write_failure(AtomicWriteStep::Rename, ENOSPC);
    const bool stored = store_letters_text("new");
    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    EXPECT_FALSE(stored);
    EXPECT_EQ(test::read_file(data / "letters"), "% note: a\nHello");
    EXPECT_TRUE(store_letters_text("new"));

    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_FALSE(store_letters_text("newer"));
}

}  // namespace
}  // namespace qw
