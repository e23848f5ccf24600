/*
 * Follows the kept versions of a piece from files on disk to menu rows, and from a chosen row to
 * going back to it or reading it. The row tests build version entries with chosen moments, word
 * counts and bytes and pass them to history_rows with a pinned present, so the labels don't depend
 * on the day of the run. The tests on an App either let show_history fill version_list or set that
 * list themselves, because restoring, reading and the choices menu take an index into it. An
 * injected save failure outlasts the call that sets it, so it has to be cleared again.
 */
#include "qw/storage/history.hpp"

#include <cerrno>

#include "key_press.hpp"
#include "lists_fixture.hpp"
#include "qw/edit/protocol.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/save.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::kAt1405;
using test::kPinnedNow;
using test::piece_text;
using test::read_file;
using test::write_file;

class History : public test::ListsTest {
  protected:
    // The failure is cleared here as well as in the test that sets it, so a fatal assertion in
    // between can't leave later saves failing.
    void TearDown() override {
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        ListsTest::TearDown();
    }

    // A version file of the bytes, kept at the moment with its word count.
    VersionEntry version(std::int64_t seconds, std::uint64_t words, std::string_view bytes) {
        // The running number keeps file names apart when two versions share their second and word
        // count, as several tests need; without it the second file would overwrite the first.
        const fs::path file = root / "kept" / fmt::format("{}-{}w-{}.qw", seconds, words, ++made);
        write_file(file, bytes);
        // The word count is taken on trust from the caller and not counted from the bytes, so a
        // test can vary length and content separately.
        return VersionEntry{file, format_date_time(seconds, offset),
                            static_cast<std::uint64_t>(seconds), words};
    }

    std::vector<std::string> labels(const std::vector<VersionEntry>& versions,
                                    std::optional<std::size_t> opened = std::nullopt,
                                    std::uint64_t words_now = 3) {
        std::vector<std::string> out;
        // The same offset that version() used for the time text is passed on here, so a test that
        // changes it must do so before making its versions.
        for (const MenuEntry& row : history_rows(versions, opened, words_now, kPinnedNow, offset))
            out.push_back(row.label);
        return out;
    }

    // Seconds to add to UTC to get local time; negative is west.
    std::int64_t offset = 0;
    int made = 0;
};

using Labels = std::vector<std::string>;

// The pinned moment is 14:05:09 at offset 0, so adding 20 gives the 14:05:29 expected below.
TEST_F(History, RowsOfTheVersions) {
    // Newest first, as the versions are listed.
    // Identical neighbours of one minute show once, with the seconds that tell them apart.
    EXPECT_EQ(labels({version(kAt1405 + 20, 3, "same"), version(kAt1405 + 10, 3, "same"),
                      version(kAt1405, 3, "same")}),
              Labels{"Today 14:05:29"});
    // 9 + 43 is second 52 and 9 - 2 is second 7: one minute still, but the bytes differ, so both
    // rows stay and need their seconds.
    EXPECT_EQ(labels({version(kAt1405 + 43, 3, "two"), version(kAt1405 - 2, 3, "one")}),
              (Labels{"Today 14:05:52", "Today 14:05:07"}));
    // Index 1 is the version that was there at opening. It keeps its own row although its bytes
    // match its neighbour's, or the mark would have nowhere to go.
    EXPECT_EQ(labels({version(kAt1405 + 20, 3, "same"), version(kAt1405, 3, "same")}, 1),
              (Labels{"Today 14:05:29", "Today 14:05:09 (when you opened it)"}));
    // Other minutes, other lengths, or one file gone all show.
    EXPECT_EQ(labels({version(kAt1405 + 60, 3, "a"), version(kAt1405, 3, "a")}).size(), 2u);
    // The bytes are equal and the minute is shared, so the word counts of 4 and 3 alone keep these
    // apart.
    EXPECT_EQ(labels({version(kAt1405 + 5, 4, "a"), version(kAt1405, 3, "a")}).size(), 2u);
    std::vector<VersionEntry> one_gone = {version(kAt1405 + 5, 3, "a"), version(kAt1405, 3, "a")};
    // With one file missing the two can't be shown to be identical, so neither row may be dropped.
    fs::remove(one_gone[1].path);
    EXPECT_EQ(labels(one_gone).size(), 2u);
    // With both missing, the same minute and word count are enough to fold them into one row.
    fs::remove(one_gone[0].path);
    EXPECT_EQ(labels(one_gone).size(), 1u);
    // A version alone in its minute is labelled without seconds.
    EXPECT_EQ(labels({version(kAt1405 - 86400, 3, "y")}), Labels{"Yesterday 14:05"});

    // Second 0 west of UTC: a floor modulo, never negative.
    offset = -30;
    // Taking off 9 reaches 14:05:00 UTC, and adding 30 makes up for the offset of -30.
    const std::int64_t minute = kAt1405 - 9 + 30;  // local 14:05:00 at that offset
    EXPECT_EQ(labels({version(minute + 7, 3, "b"), version(minute, 3, "a")}),
              (Labels{"Today 14:05:07", "Today 14:05:00"}));
}

// The present length is 1,200 words, so 1,234 reads as 34 more and 1,190 as 10 fewer. The moments
// lie a minute apart, so no rows are folded.
TEST_F(History, DetailsCompareWithTheWordsNow) {
    const std::vector<VersionEntry> versions = {version(kAt1405 + 120, 1234, "a"),
                                                version(kAt1405 + 60, 1200, "b"),
                                                version(kAt1405, 1190, "c")};
    const std::vector<MenuEntry> rows = history_rows(versions, std::nullopt, 1200, kPinnedNow, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].detail, "1,234 words · 34 more than now");
    EXPECT_EQ(rows[1].detail, "1,200 words · same length as now");
    EXPECT_EQ(rows[2].detail, "1,190 words · 10 fewer than now");
    // The command carries the index of the version, which here is also the row's own place.
    EXPECT_EQ(rows[2].command, Command::with_index(Command::Tag::VersionChoice, 2));
    EXPECT_TRUE(rows[0].keys.empty() && rows[0].section.empty() && !rows[0].disabled);
}

TEST_F(History, MenuOfThePiece) {
    // Without a path there is nowhere to look for versions, so the writer gets a status and no
    // menu.
    App untitled(Document{}, std::nullopt);
    untitled.show_history();
    EXPECT_EQ(untitled.status, "Save it first (Ctrl+S)");
    EXPECT_FALSE(untitled.menu);

    const fs::path file = writing / "Empty.qw";
    // No file has been written at this path: having a path is enough for the menu to open, with
    // its explanation in place of rows.
    App app(Document{}, file);
    app.show_history();
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "History");
    EXPECT_EQ(app.menu->empty_text,
              "No saved versions yet. A version is kept every time you save.");
    EXPECT_TRUE(app.menu->entries.empty());

    // Two versions, the older one from before the piece was opened.
    const fs::path kept = writing / "Kept.qw";
    const std::int64_t t = unix_seconds_now().value_or(0);
    // Here the listing itself is tested, so the moment and the word count are given in the file
    // name, as in 100 seconds ago with 2w.
    write_file(*versions_dir(kept) / fmt::format("{}-2w.qw", t - 100), piece_text({"One two"}));
    write_file(*versions_dir(kept) / fmt::format("{}-3w.qw", t), piece_text({"One two three"}));
    App opened(Document{}, kept);
    // Opening falls between the two versions. The list runs newest first, so the older one at
    // index 1 is the version that was current then.
    opened.opened_at = t - 50;
    opened.show_history();
    ASSERT_EQ(opened.version_list.size(), 2u);
    EXPECT_EQ(opened.opened_version, 1u);
    ASSERT_EQ(opened.menu->entries.size(), 2u);
    EXPECT_TRUE(opened.menu->entries[1].label.ends_with(" (when you opened it)"));

    // This replaces the history menu with the choices for one version, and relies on the list that
    // show_history has just filled.
    opened.version_choices(1);
    EXPECT_EQ(opened.menu->title, "This version");
    ASSERT_EQ(opened.menu->entries.size(), 2u);
    EXPECT_EQ(opened.menu->entries[0].label, "Look through it (" +
                                                 version_time_text(opened.version_list[1]) +
                                                 ") and copy pieces from it");
    EXPECT_EQ(opened.menu->entries[0].command, Command::with_index(Command::Tag::LookAtVersion, 1));
    EXPECT_EQ(opened.menu->entries[1].label, "Go back to it entirely");
    EXPECT_EQ(opened.menu->entries[1].command,
              Command::with_index(Command::Tag::RestoreVersion, 1));
}

// Only the paragraphs go back. The title and preset set here must survive, even though the version
// file has the title "Then".
TEST_F(History, GoingBackIsOneUndoableEditOfTheParagraphs) {
    Document now_doc;
    for (auto t : {"First", "Second", "Third"})
        now_doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, t));
    now_doc.metadata["title"] = "Now";
    now_doc.metadata["preset"] = "demy";
    const fs::path file = writing / "Piece.qw";
    write_file(file, now_doc.to_text());
    App app = open(file);
    // The version has two paragraphs, so paragraph 2 will be gone and the cursor must move to
    // paragraph 1. There byte 2 of "aé" falls within the two bytes of "é", which start at 1, so
    // the offset has to drop to 1.
    app.set_cursor(2, 2);
    const std::int64_t at = unix_seconds_now().value_or(0) - 60;
    const VersionEntry earlier = version(at, 2, piece_text({"Old one", "aé"}, "Then"));
    app.version_list = {earlier};

    app.restore_version(0);
    ASSERT_EQ(app.doc.paragraphs.size(), 2u);
    EXPECT_EQ(app.doc.paragraphs[1].text(), "aé");
    EXPECT_EQ(app.doc.metadata["title"], "Now");
    EXPECT_EQ(app.doc.metadata["preset"], "demy");
    EXPECT_EQ(app.cursor, (Position{1, 1}));  // inside "é": at its start
    EXPECT_EQ(app.status, "Back to how it was " + version_time_text(earlier) +
                              ". What you had is kept too  ·  Bring it straight back (Ctrl+Z)");
    EXPECT_TRUE(app.modified);
    ASSERT_FALSE(app.undo_stack.empty());
    // The undo step starts at the first paragraph and holds no metadata, so undoing it can't
    // disturb the title or preset.
    EXPECT_EQ(app.undo_stack.back().first, 0u);
    EXPECT_EQ(app.undo_stack.back().kind, UndoKind::Other);
    EXPECT_FALSE(app.undo_stack.back().metadata);

    undo(app);
    ASSERT_EQ(app.doc.paragraphs.size(), 3u);
    EXPECT_EQ(app.doc.paragraphs[2].text(), "Third");
}

// The version file is readable at first, so the newer format is the one reason for the first
// refusal; then the flag is cleared and the file removed to reach the second.
TEST_F(History, GoingBackRefusals) {
    const fs::path file = piece(writing / "Piece.qw", piece_text({"Kept as is"}));
    App app = open(file);
    app.version_list = {version(kAt1405, 1, piece_text({"Other"}))};
    app.newer_format = true;
    app.restore_version(0);
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Kept as is");
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");

    app.newer_format = false;
    fs::remove(app.version_list[0].path);
    app.restore_version(0);
    EXPECT_EQ(app.status, "That version couldn't be read");
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Kept as is");
    app.restore_version(5);  // beyond the list: nothing
    // The status is still the one from the call before.
    EXPECT_EQ(app.status, "That version couldn't be read");
}

// The order matters: the writing is saved first, and the version opens only if that worked.
// Otherwise unsaved words would be put aside behind the version.
TEST_F(History, ReadingAVersionSavesFirstAndGivesTheWritingBackWhole) {
    const fs::path file = piece(writing / "Piece.qw", piece_text({"One two"}));
    App app = open(file);
    app.set_cursor(0, app.paragraph_len(0));
    type(app, " three");
    const VersionEntry once = version(kAt1405, 1, piece_text({"Once"}));
    app.version_list = {once};
    const fs::path version_file = once.path;

    // The write step of the save fails with an I/O error, so the App must stay on the writing,
    // with its path unchanged.
    inject_piece_save_failure(AtomicWriteStep::Write, EIO);
    app.read_old_version(0);
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't save your writing first, so it stays open: "));
    EXPECT_FALSE(app.earlier_version);
    EXPECT_EQ(app.path, file);
    inject_piece_save_failure(AtomicWriteStep::None, 0);

    type(app, "!");
    // Taken after the last typing and before the version opens, so that coming back can be held
    // against the exact same state.
    const std::size_t undo_depth = app.undo_stack.size();
    const Position cursor = app.cursor;
    app.read_old_version(0);
    EXPECT_EQ(app.earlier_version, version_time_text(once));
    // While a version is read, the writing waits in writing_app and the App has no path, so
    // nothing can be saved over the version file.
    ASSERT_TRUE(app.writing_app);
    EXPECT_FALSE(app.path);
    EXPECT_FALSE(app.saves_settings);
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Once");
    EXPECT_EQ(app.status,
              "Keep a passage in the scrapbook (select it, then Ctrl+C)  ·  Back to your writing "
              "(Esc)");
    // Reading leaves no trace beside the version: neither an open lock nor a versions folder of
    // its own.
    EXPECT_FALSE(fs::exists(*open_lock_path(version_file)));
    EXPECT_FALSE(fs::exists(*versions_dir(version_file)));
    // The "!" was typed after the failed save, so finding it on disk shows that the second attempt
    // did save.
    EXPECT_NE(read_file(file).find("One two three!"), std::string::npos);

    // A passage kept while reading must pass over to the writing's App on return, or copying from
    // a version would be lost.
    ScrapbookEntry clip;
    clip.passage.push_back(Paragraph::make(ParagraphKind::Body, "Once"));
    app.scrapbook.entries.insert(app.scrapbook.entries.begin(), clip);
    ASSERT_TRUE(app.reading_version_key(test::press("", Key::Tag::Esc)));
    EXPECT_FALSE(app.earlier_version);
    EXPECT_EQ(app.path, file);
    EXPECT_EQ(app.undo_stack.size(), undo_depth);
    EXPECT_EQ(app.cursor, cursor);
    // The save made before reading still holds, so the writing comes back with nothing unsaved.
    EXPECT_FALSE(app.modified);
    ASSERT_FALSE(app.scrapbook.entries.empty());
    EXPECT_EQ(app.scrapbook.entries.front().passage[0].text(), "Once");
    EXPECT_TRUE(fs::exists(*open_lock_path(file)));
}

}  // namespace
}  // namespace qw
