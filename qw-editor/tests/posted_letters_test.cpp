// Posted letters: which letters went, their own folder, and to whom and when they went.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "letters_fixture.hpp"
#include "qw/edit/clock.hpp"
#include "qw/letters/letters.hpp"
#include "qw/storage/open_lock.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::write_file;

// Noon UTC on 3 March 2026, twelve hours after the midnight used further down. The fixed time
// makes 2026 the current year, which decides whether a posted date is shown with its year.
std::chrono::system_clock::time_point in_2026() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772539200));
}

// An empty date leaves the "posted" line out, while one of spaces writes a blank line, so the
// tests can tell a missing value from a blank one.
std::string letter_text(std::string_view preset, std::string_view posted) {
    std::string text = fmt::format("% preset: {}\n", preset);
    if (!posted.empty()) text += fmt::format("% posted: {}\n", posted);
    return text + "\n{Salutation}Dear Ilvane,\nHello.\n";
}

// Each test starts as Corran's copy with the clock fixed in 2026. A test that needs another
// correspondent calls copy_of again itself.
class PostedLetters : public test::LettersTest {
  protected:
    void SetUp() override {
        LettersTest::SetUp();
        // The clock set here outlives the test object, so the one before it is kept and put back
        // in TearDown. Otherwise later tests in the same process would still run in 2026.
        previous_wall = set_wall_clock(&in_2026);
        copy_of("letters:corran", "Corran Smith");
    }
    void TearDown() override {
        set_wall_clock(previous_wall);
        LettersTest::TearDown();
    }
    WallClock previous_wall = nullptr;
};

TEST_F(PostedLetters, OnlyPostedLettersLeftLyingAboutAreFiled) {
    const fs::path posted = writing / "Posted letters";
    // Only this letter meets every condition. Each of the next ones fails a single test: a blank
    // date, no date, a preset that isn't a letter, open here, open in another process, another
    // extension, or lying in a subfolder.
    write_file(writing / "Sent.qw", letter_text("letter", "3 March 2026"));
    write_file(writing / "Blank.qw", letter_text("letter", "   "));
    write_file(writing / "Unposted.qw", letter_text("pocketletter", ""));
    write_file(writing / "Novel.qw", letter_text("a4-manuscript", "3 March 2026"));
    write_file(writing / "Open.qw", letter_text("letter", "3 March 2026"));
    write_file(writing / "Elsewhere.qw", letter_text("letter", "3 March 2026"));
    write_file(writing / "Sent.txt", letter_text("letter", "3 March 2026"));
    write_file(writing / "Drafts" / "Deep.qw", letter_text("letter", "3 March 2026"));
    // The parent process is running and isn't this one, so a lock in its name, with its start
    // time, reads as a piece that's open somewhere else.
    const pid_t other = ::getppid();
    write_file(*open_lock_path(writing / "Elsewhere.qw"),
               fmt::format("{}\n{}\n{}\n7\n", other, (writing / "Elsewhere.qw").string(),
                           process_start_time_utc(other).value_or("")));

    // Nobody's copy files nothing.
    copy_of(nullptr, "Someone Else");
    // The same folder that gives one letter further down gives none here, because the copy belongs
    // to neither correspondent.
    EXPECT_EQ(file_posted_letters({writing}, std::string("Someone Else"), std::nullopt), 0u);
    EXPECT_TRUE(fs::exists(writing / "Sent.qw"));

    copy_of("letters:corran", "Corran Smith");
    EXPECT_EQ(file_posted_letters({}, std::string("Corran Smith"), std::nullopt), 0u);
    // The missing folder is passed over without stopping the search in the next one. The open
    // piece is spelled with an extra "." to show that it's still known as the same file.
    EXPECT_EQ(file_posted_letters({root / "missing", writing}, std::string("Corran Smith"),
                                  writing / "." / "Open.qw"),
              1u);
    EXPECT_TRUE(fs::exists(posted / "Sent.qw"));
    EXPECT_FALSE(fs::exists(writing / "Sent.qw"));
    for (const char* stays : {"Blank.qw", "Unposted.qw", "Novel.qw", "Open.qw", "Elsewhere.qw",
                              "Sent.txt", "Drafts/Deep.qw"})
        EXPECT_TRUE(fs::exists(writing / stays)) << stays;

    // A second letter of the same name goes in beside the first.
    const fs::path open = writing / "Open.qw";
    write_file(writing / "Note.qw", letter_text("note", "4 March 2026"));
    EXPECT_EQ(file_posted_letters({writing}, std::string("Corran Smith"), open), 1u);
    // The first Note.qw has been moved away, so the name is free here but taken in the posted
    // folder. The second letter must become "Note (2).qw" and not overwrite the first.
    write_file(writing / "Note.qw", letter_text("note", "5 March 2026"));
    EXPECT_EQ(file_posted_letters({writing}, std::string("Corran Smith"), open), 1u);
    EXPECT_TRUE(fs::exists(posted / "Note.qw"));
    EXPECT_TRUE(fs::exists(posted / "Note (2).qw"));
}

TEST_F(PostedLetters, APieceWithoutAFolderIsFiledBesideItInTheCurrentOne) {
    write_file(writing / "Loose.qw", letter_text("letter", "3 March 2026"));
    const fs::path before = fs::current_path();
    fs::current_path(writing);
    const auto moved = posted_letters_path("Loose.qw");
    // The old directory is restored before anything is asserted, since a failed ASSERT leaves the
    // test at once and would strand later tests in the wrong folder.
    fs::current_path(before);
    ASSERT_TRUE(moved) << moved.error();
    // A bare file name has an empty parent path. The result starts with "." so that it still names
    // a folder, relative to the directory of that moment.
    EXPECT_EQ(*moved, fs::path(".") / "Posted letters" / "Loose.qw");
    EXPECT_TRUE(fs::exists(writing / "Posted letters" / "Loose.qw"));

    write_file(writing / "Blocked" / "Stuck.qw", "");
    // A regular file already has the folder's name, so the folder can't be made. The call must
    // fail and leave the piece where it was.
    write_file(writing / "Blocked" / "Posted letters", "a file in the way");
    EXPECT_FALSE(posted_letters_path(writing / "Blocked" / "Stuck.qw"));
    EXPECT_TRUE(fs::exists(writing / "Blocked" / "Stuck.qw"));
}

TEST(UnpostedLetterTo, ReadsTheFirstWordAfterDear) {
    struct Case {
        std::string salutation;  // empty: no salutation paragraph
        std::string name;
        bool addressed;
    };
    // Only first names are compared, so "Ilvane Rose" matches "Ilvane Smith", and case, extra
    // spaces and trailing commas don't matter. A salutation that names nobody, or doesn't begin
    // with "Dear", fits anyone. "Dearest Ilvane" does begin with those four letters, but what
    // follows them isn't the name, so it gives false.
    const Case cases[] = {
        {"Dear Ilvane,", "Ilvane", true},
        {"Dear Ilvane,", "ilvane", true},
        {"Dear Ilvane,", "Corran", false},
        {"Dear  Ilvane Rose,,,", "ILVANE", true},
        {"  Dear  Ilvane Rose,,,  ", "Ilvane Smith", true},
        {"Dear,,,", "Corran", true},
        {"Dear", "Corran", true},
        {"Dea", "Corran", true},
        {"dear Ilvane", "Corran", true},  // not "Dear": anyone
        {"My dear Ilvane", "Corran", true},
        {"Dearest Ilvane", "Ilvane", false},
        {"Dear ÉLODIE,", "élodie", true},  // full Unicode lower case
        {"", "Corran", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.salutation + " / " + c.name);
        std::string text = "% preset: letter\n\n";
        // Only the first salutation counts.
        if (!c.salutation.empty())
            text += "{Salutation}" + c.salutation + "\nBody\n{Salutation}Dear Corran,\n";
        // The second salutation is to Corran, so the case that asks for Corran under "Dear
        // Ilvane," would come out true if later ones were read as well.
        EXPECT_EQ(unposted_letter_to(Document::parse(text), c.name), c.addressed);
    }
    // Posted letters and pieces that aren't letters are never under way.
    EXPECT_FALSE(unposted_letter_to(
        Document::parse("% preset: letter\n% posted: 3 March 2026\n\nDear Ilvane,\n"), "Ilvane"));
    EXPECT_FALSE(unposted_letter_to(Document::parse("% preset: a4-manuscript\n\nx\n"), "Ilvane"));
    EXPECT_FALSE(unposted_letter_to(Document::parse("x\n"), "Ilvane"));
    // An unposted note without a salutation could be for anyone, so it counts as on its way.
    EXPECT_TRUE(unposted_letter_to(Document::parse("% preset: note\n\n"), "Ilvane"));
}

TEST_F(PostedLetters, ToWhomAndWhenItWent) {
    struct Case {
        std::string posted;  // empty: no "posted"
        std::string posted_to;
        const char* writer;
        std::string to;
        std::optional<std::string> when;
    };
    // The year is left out when it matches the clock's, so 2026 gives "Tuesday 3 March" and 2025
    // keeps its year. The day loses its leading zero, and the month stays as the writer typed it.
    // A misspelled month, a sign before the day or a missing day gives no date at all, but the
    // name is still returned.
    const Case cases[] = {
        {"3 March 2026", "Ilvane", "Corran Smith", "Ilvane", "Tuesday 3 March"},
        {"03 March 2025", "Ilvane", "Corran Smith", "Ilvane", "Monday 3 March 2025"},
        {"Tuesday, 3 march, 2026", " Ilvane ", "Corran Smith", "Ilvane", "Tuesday 3 march"},
        {"3 Marchh 2026", "Ilvane", "Corran Smith", "Ilvane", std::nullopt},
        {"+3 March 2026", "Ilvane", "Corran Smith", "Ilvane", std::nullopt},
        {"March 2026", "Ilvane", "Corran Smith", "Ilvane", std::nullopt},
        {"", "", "Corran Smith", "Ilvane", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        Document doc;
        if (!c.posted.empty()) doc.metadata["posted"] = c.posted;
        if (!c.posted_to.empty()) doc.metadata["posted-to"] = c.posted_to;
        const auto [to, when] = posted_to_and_when(doc, std::string(c.writer));
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(when, c.when);
    }
    // A blank "posted-to" on Ilvane's copy falls back to the other correspondent.
    copy_of("letters", "Ilvane Rose");
    Document doc;
    doc.metadata["posted-to"] = "  ";
    // Spaces alone count as no name. The fallback is the other person's first name, so Ilvane's
    // copy gives "Corran", as Corran's gave "Ilvane" in the last case above.
    EXPECT_EQ(posted_to_and_when(doc, std::string("Ilvane Rose")).first, "Corran");
}

TEST_F(PostedLetters, AReadPostedLetterCarriesItsDayAndTime) {
    EXPECT_FALSE(read_posted_letter(writing / "missing.qw"));
    // A folder can carry the .qw ending too, so the name alone must not be enough for it to be
    // read as a letter.
    fs::create_directories(writing / "folder.qw");
    EXPECT_FALSE(read_posted_letter(writing / "folder.qw"));

    write_file(writing / "Undated.qw", letter_text("letter", ""));
    const auto undated = read_posted_letter(writing / "Undated.qw");
    ASSERT_TRUE(undated);
    // Here 0 stands for no date, while posted_date gives an empty result for the same letter, so
    // callers have to test the two differently.
    EXPECT_EQ(undated->posted, 0);
    EXPECT_GT(undated->modified_seconds, 0);
    EXPECT_EQ(undated->doc.metadata.at("preset"), "letter");

    write_file(writing / "Dated.qw", letter_text("letter", "3 March 2026"));
    const auto dated = read_posted_letter(writing / "Dated.qw");
    ASSERT_TRUE(dated);
    // Dates are counted in whole days since 1 January 1970: 1772496000 seconds is midnight UTC on
    // 3 March 2026, and divided by 86400 that gives day 20515.
    EXPECT_EQ(dated->posted, 1772496000 / 86400);
    EXPECT_EQ(posted_date(dated->doc), 1772496000 / 86400);
    EXPECT_FALSE(posted_date(undated->doc));
}

TEST(LetterIsPosted, NeedsALetterPresetAndSomethingInPosted) {
    // The value needn't be a date: "x" is enough to count as posted, although no day could be read
    // from it.
    EXPECT_TRUE(letter_is_posted(Document::parse("% preset: loveletter\n% posted: x\n\n")));
    EXPECT_TRUE(letter_is_posted(Document::parse("% preset: note\n% posted: x\n\n")));
    EXPECT_FALSE(letter_is_posted(Document::parse("% preset: letter\n\n")));
    EXPECT_FALSE(letter_is_posted(Document::parse("% preset: poetry\n% posted: x\n\n")));
    // Without a preset the piece isn't known to be a letter, so the posted line alone doesn't
    // count.
    EXPECT_FALSE(letter_is_posted(Document::parse("% posted: x\n\n")));
}

}  // namespace
}  // namespace qw
