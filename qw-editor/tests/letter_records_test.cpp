// The letter record files: what marking a letter read or opened and sending a note leave behind,
// how they are read back, and the letters shown in this run.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "letters_fixture.hpp"
#include "qw/edit/clock.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/letters_text.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/letters/records.hpp"
#include "qw/storage/labels.hpp"
#include "qw/tools/journal.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMoment = 1772533800;  // Tuesday 3 March 2026, 10:30 UTC

std::chrono::system_clock::time_point fixed_wall_clock() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kMoment));
}

class LetterRecords : public test::LettersTest {
  protected:
    void SetUp() override {
        LettersTest::SetUp();
        previous_clock = set_wall_clock(fixed_wall_clock);
    }
    void TearDown() override {
        set_wall_clock(previous_clock);
        LettersTest::TearDown();
    }
    std::string file(std::string_view name) const { return test::read_file(data / name); }
    bool exists(const fs::path& path) const { return fs::exists(path); }

    WallClock previous_clock = nullptr;
};

TEST_F(LetterRecords, ReadOnceWithItsDate) {
    mark_letter_read("a b");
    mark_letter_read("a b");
    mark_letter_read("");
    EXPECT_EQ(file("letters-read"), "a b\n");
    EXPECT_EQ(file("letters-dates"), "a b\t" + date_heading(kMoment, local_utc_offset()) + "\n");
    // A cut-short last line keeps its own line.
    test::write_file(data / "letters-read", "a b\nc");
    mark_letter_read("d");
    EXPECT_EQ(file("letters-read"), "a b\nc\nd\n");
}

TEST_F(LetterRecords, OpenedOnceWithOneReceipt) {
    for (const auto& [flags, author, reader] : {std::tuple{"letters:corran", "Ann", "corran"},
                                                {"letters", "Corran Smith", "corran"},
                                                {"letters", "Ilvane", "ilvane"},
                                                {nullptr, "Ann", "ilvane"}}) {
        fs::remove_all(data);
        copy_of(flags, author);
        mark_letter_opened("post:x");
        mark_letter_opened("post:x");
        EXPECT_EQ(file("letters-opened"), fmt::format("post:x\t{}\n", kMoment));
        const std::vector<fs::path> receipts = json_files_in(data / "letters-opened-out");
        ASSERT_EQ(receipts.size(), 1u) << author;
        EXPECT_EQ(receipts[0].filename(), "x.json");
        EXPECT_NE(test::read_file(receipts[0]).find(fmt::format(R"("opened":{},)", kMoment)),
                  std::string::npos);
        EXPECT_NE(test::read_file(receipts[0]).find(fmt::format(R"("who":"{}")", reader)),
                  std::string::npos)
            << author;
    }
    // A makers' letter has no one to tell.
    fs::remove_all(data);
    mark_letter_opened("a b");
    mark_letter_opened("");
    EXPECT_EQ(file("letters-opened"), fmt::format("a b\t{}\n", kMoment));
    EXPECT_FALSE(exists(data / "letters-opened-out"));
}

TEST_F(LetterRecords, SentNotesKeepTheirOpeningWords) {
    const std::string long_note(200, 'x');
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\u00e9";
    record_sent_note("n1", long_note);
    record_sent_note("n2", "  Line one\nline\ttwo   and\r\nthree  ");
    record_sent_note("n3", accents);
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += "\u00e9";
    EXPECT_EQ(file("sent-notes"), "n1\t" + std::string(80, 'x') +
                                      "\nn2\tLine one line two and three\n"
                                      "n3\t" +
                                      eighty + "\n");

    // A last line without its line feed doesn't swallow the next note's key.
    test::write_file(data / "sent-notes", "n\tan old note");
    record_sent_note("m", "the page numbers");
    EXPECT_EQ(file("sent-notes"), "n\tan old note\nm\tthe page numbers\n");
    EXPECT_EQ(quoted_note(file("sent-notes"), "m"), "\u201cthe page numbers\u2026\u201d");
}

TEST_F(LetterRecords, NothingIsRecordedWithoutADataFolder) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    mark_letter_read("a");
    mark_letter_opened("post:x");
    record_sent_note("n", "text");
    EXPECT_FALSE(letters_seen_before());
    EXPECT_EQ(seen_letters_text(), "");
    EXPECT_FALSE(exists(data));
}

TEST_F(LetterRecords, TabRecordLookups) {
    const std::string text = "a\n b\tno\na\t first \na\tsecond\nc\td\te\n";
    EXPECT_EQ(tab_record_value("a", text), "first");
    EXPECT_EQ(first_tab_record("a", text), " first ");
    EXPECT_EQ(tab_record_value("c", text), "d\te");
    EXPECT_EQ(tab_record_value("b", text), std::nullopt);
    EXPECT_EQ(tab_record_value("x", text), std::nullopt);
}

TEST_F(LetterRecords, SeenBefore) {
    EXPECT_FALSE(letters_seen_before());
    test::write_file(data / "letters-opened", " \n\t\n");
    test::write_file(data / "letters-read", "\n");
    EXPECT_FALSE(letters_seen_before());
    test::write_file(data / "letters-read", "a\n");
    EXPECT_TRUE(letters_seen_before());
    fs::remove(data / "letters-read");
    test::write_file(data / "letters-opened", "post:x\t1\n");
    EXPECT_TRUE(letters_seen_before());
}

TEST_F(LetterRecords, SeenLettersText) {
    EXPECT_EQ(seen_letters_text(), "");
    test::write_file(data / "letters-opened-elsewhere", "c\nd\n");
    EXPECT_EQ(seen_letters_text(), "post:c\npost:d");
    test::write_file(data / "letters-read", "b\n");
    EXPECT_EQ(seen_letters_text(), "b\n\npost:c\npost:d");
    test::write_file(data / "letters-opened", "post:a\t1\n");
    EXPECT_EQ(seen_letters_text(), "post:a\t1\n\nb\n\npost:c\npost:d");
    // An empty file that reads still gives its (empty) line; one that doesn't read gives none.
    test::write_file(data / "letters-read", "");
    test::write_file(data / "letters-opened", "\xff");
    EXPECT_EQ(seen_letters_text(), "\npost:c\npost:d");
}

TEST(SeenThisRun, HoldsEachIdOnce) {
    const std::size_t before = [] {
        SeenLetters& seen = letters_seen_this_run();
        std::lock_guard guard(seen.mutex);
        return seen.ids.size();
    }();
    note_seen_this_run("");
    EXPECT_FALSE(seen_this_run(""));
    EXPECT_FALSE(seen_this_run("post:seen-once"));
    note_seen_this_run("post:seen-once");
    note_seen_this_run("post:seen-once");
    EXPECT_TRUE(seen_this_run("post:seen-once"));
    SeenLetters& seen = letters_seen_this_run();
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.ids.size(), before + 1);
}

}  // namespace
}  // namespace qw
