// The letter lists built from the data folder: which makers' letters and letters from the
// server are unread or read, in what order, and how the read ones are dated.
#include <gtest/gtest.h>

#include "letters_fixture.hpp"
#include "qw/letters/exchange.hpp"
#include "qw/letters/letters.hpp"
#include "qw/tools/journal.hpp"
#include "qw/whatsnew/release_notes.hpp"

namespace qw {
namespace {

std::vector<std::string> ids_of(const std::vector<Letter>& letters) {
    std::vector<std::string> ids;
    for (const Letter& letter : letters) ids.push_back(letter.id);
    return ids;
}

std::string text_of(const Document& doc, ParagraphKind kind) {
    for (const Paragraph& p : doc.paragraphs)
        if (p.kind == kind) return p.text();
    return "-";
}

std::string opened_of(const Document& doc) {
    const auto it = doc.metadata.find("opened");
    return it == doc.metadata.end() ? "-" : it->second;
}

using Ids = std::vector<std::string>;

class LetterLists : public test::LettersTest {
  protected:
    void letters(std::string_view text) const { test::write_file(data / "letters", text); }
    void record(std::string_view name, std::string_view text) const {
        test::write_file(data / name, text);
    }
    void posted(const std::vector<ReceivedLetter>& received) const {
        std::string text;
        for (const ReceivedLetter& letter : received) text += letter_json_line(letter);
        test::write_file(data / "letters-posted", text);
    }
};

TEST_F(LetterLists, MakersLettersUpToTheRunningVersion) {
    const struct {
        std::string version_line;
        std::string running;
        bool unread;
    } cases[] = {
        {"% version: 1.28.0\n", "1.29.1", true},
        {"% version: 1.29.1\n", "1.29.1", true},
        {"% version: 1.29.1-beta.2\n", "1.29.1", true},
        {"% version: 1.29.1\n", "1.29.1-beta.1+b7", true},
        {"% version: 1.29.0\n", "1.28.0", false},
        {"% version: 1.29.2\n", "1.29.1", false},
        {"", "1.29.1", false},
        {"% version: 1.29\n", "1.29.1", false},
        {"% version: soon\n", "1.29.1", false},
        {"% version: 1.28.0\n", "unknown", false},
    };
    for (const auto& c : cases) {
        letters(c.version_line + "% note: a, b\nDear {name},\n\nThanks.\n");
        const std::vector<Letter> unread = read_letters(c.running, "Ann", false);
        EXPECT_EQ(ids_of(unread), c.unread ? Ids{"a b"} : Ids{}) << c.version_line << c.running;
        if (!unread.empty()) {
            EXPECT_EQ(text_of(unread[0].doc, ParagraphKind::Salutation), "Dear Ann,");
            EXPECT_EQ(text_of(unread[0].doc, ParagraphKind::LetterDate), today_heading());
        }
        // Read, it is in the read list whatever the versions, and no longer unread.
        record("letters-read", "x\na b\n");
        EXPECT_EQ(ids_of(read_letters(c.running, "Ann", true)), Ids{"a b"});
        EXPECT_EQ(ids_of(read_letters(c.running, "Ann", false)), Ids{});
        std::filesystem::remove(data / "letters-read");
    }
}

TEST_F(LetterLists, OnlyWellFormedPartsAreLetters) {
    letters(
        "% version: 1.0.0\n% note: a\nDear {name},\n"
        "===\n% version: 1.0.0\nNo note\n"
        "===\n% version: 1.0.0\n% note: empty\n"
        "===\n% version: 1.0.0\nBody first\n% note: late\n"
        "====\n% version: 1.0.0\n% note: four\nText\n"
        "===\n% version: 1.0.0\n% note: b\n{name}, {note}\n");
    const std::vector<Letter> unread = read_letters("1.29.1", std::nullopt, false);
    ASSERT_EQ(ids_of(unread), (Ids{"a", "b"}));
    EXPECT_EQ(text_of(unread[0].doc, ParagraphKind::Salutation), "Hello,");
    EXPECT_EQ(text_of(unread[1].doc, ParagraphKind::Body), "writer, your note");

    // With "\r\n" line ends only the first part reads.
    letters(
        "% version: 1.0.0\r\n% note: a\r\nHi\r\n===\r\n% version: 1.0.0\r\n% note: b\r\nHo\r\n");
    EXPECT_EQ(ids_of(read_letters("1.29.1", "Ann", false)), Ids{"a"});
}

TEST_F(LetterLists, NotesAreQuoted) {
    letters("% version: 1.0.0\n% note: a, b\nDear {name},\n\n{note} and {note:b}; {note:z}.\n");
    record("sent-notes", "a\tThe page numbers go missing\nb\tMargins\n");
    const std::vector<Letter> unread = read_letters("1.29.1", "Ann", false);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(text_of(unread[0].doc, ParagraphKind::Body),
              "\u201cThe page numbers go missing\u2026\u201d and \u201cMargins\u2026\u201d; "
              "{note:z}.");
}

TEST_F(LetterLists, ReadMakersLettersAreDated) {
    letters(
        "% version: 1.28.0\n% note: a\nHi,\n===\n"
        "% note: b\nHi,\n===\n"
        "% version: 1.28.0\n% note: c\nHi,\n");
    record("letters-read", "a\nb\nc\n");
    record("letters-dates", "a\tTuesday, 3 March 2026\n");
    record("letters-opened", "c\t1772533800\n");
    const std::vector<Letter> read = read_letters("", "Ann", true);
    ASSERT_EQ(ids_of(read), (Ids{"a", "b", "c"}));
    // The date as stored; else the version's release; else today.
    EXPECT_EQ(text_of(read[0].doc, ParagraphKind::LetterDate), "Tuesday, 3 March 2026");
    EXPECT_EQ(text_of(read[1].doc, ParagraphKind::LetterDate), today_heading());
    ASSERT_TRUE(release_date_text("1.28.0"));
    EXPECT_EQ(text_of(read[2].doc, ParagraphKind::LetterDate), *release_date_text("1.28.0"));
    EXPECT_TRUE(opened_of(read[0].doc).starts_with("Opened 3 Mar")) << opened_of(read[0].doc);
    EXPECT_EQ(opened_of(read[1].doc), "-");
    EXPECT_TRUE(opened_of(read[2].doc).starts_with("Opened "));
}

TEST_F(LetterLists, LettersFromTheServer) {
    posted({{"new", "Corran", "New one"},
            {"read", "Corran", "Read one"},
            {"away", "Corran", "Opened on the other copy"},
            {"away-dated", "Corran", "Opened there, dated here"}});
    record("letters-read", "post:read\n");
    record("letters-opened-elsewhere", "away\naway-dated\n");
    record("letters-opened", "post:away-dated\t1772533800\n");
    letters("% version: 1.0.0\n% note: m\nHi,\n===\n% version: 1.0.0\n% note: n\nHo,\n");

    EXPECT_EQ(ids_of(read_letters("1.29.1", "Ann", false)), (Ids{"m", "n", "post:new"}));
    const std::vector<Letter> unread = unread_letters("1.29.1", "Ann");
    EXPECT_EQ(ids_of(unread), (Ids{"post:new", "m", "n"}));
    EXPECT_EQ(unread[0].doc.metadata.at("from"), "Corran");
    // A version that doesn't read keeps the makers' letters out, never the server's.
    EXPECT_EQ(ids_of(unread_letters("unknown", "Ann")), Ids{"post:new"});

    const std::vector<Letter> read = read_letters("", "Ann", true);
    ASSERT_EQ(ids_of(read), (Ids{"post:read", "post:away", "post:away-dated"}));
    EXPECT_EQ(opened_of(read[0].doc), "-");
    EXPECT_EQ(opened_of(read[1].doc), "Opened elsewhere");
    EXPECT_TRUE(opened_of(read[2].doc).starts_with("Opened ")) << opened_of(read[2].doc);
    EXPECT_NE(opened_of(read[2].doc), "Opened elsewhere");

    const std::vector<Document> newest_first = read_letters_newest_first("Ann");
    ASSERT_EQ(newest_first.size(), 3u);
    EXPECT_EQ(newest_first[0].paragraphs[0].text(), "Opened there, dated here");
    EXPECT_EQ(newest_first[2].paragraphs[0].text(), "Read one");
}

TEST_F(LetterLists, NothingWithoutFiles) {
    EXPECT_TRUE(read_letters("1.29.1", "Ann", false).empty());
    EXPECT_TRUE(read_letters("1.29.1", "Ann", true).empty());
    // Unreadable text counts as empty.
    letters("% version: 1.0.0\n% note: a\nHi \xff\n");
    EXPECT_TRUE(read_letters("1.29.1", "Ann", false).empty());
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    EXPECT_TRUE(read_letters_newest_first("Ann").empty());
}

}  // namespace
}  // namespace qw
