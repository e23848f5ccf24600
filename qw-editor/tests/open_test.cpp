// Opening pieces: new and missing files, newer formats, broken UTF-16, the cursor as left, the
// version kept at opening, the lock, and recovery copies met at opening.
#include "qw/storage/open.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "qw/edit/protocol.hpp"
#include "qw/process.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "qw/text_format.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using namespace std::string_literals;

class OpenTest : public test::PieceTest {};

TEST_F(OpenTest, MissingAndBlankFilesOpenEmptyOnDemyWithoutAMessage) {
    for (std::string_view name : {"New.qw", "Blank.qw"}) {
        const fs::path piece = writing / name;
        if (name == "Blank.qw") write_file(piece, "  \n\n");
        App app = open(piece);
        EXPECT_EQ(app.doc.metadata.at("preset"), "demy") << name;
        EXPECT_FALSE(app.status) << name;
        EXPECT_EQ(app.path, piece);
        EXPECT_EQ(app.saved_text.has_value(), name == "Blank.qw");
        EXPECT_TRUE(list_versions(piece).empty()) << "nothing blank is kept at opening";
    }
}

TEST_F(OpenTest, NewerFormatIsReadOnlyForEditingAndSaving) {
    const fs::path piece = writing / "Newer.qw";
    const std::string text = "% format: 3\nOne\nTwo\n";
    write_file(piece, text);
    App app = open(piece);
    EXPECT_TRUE(app.newer_format);
    EXPECT_EQ(
        app.status,
        "Written by a newer Quenwick: you can read it here, but update Quenwick to change it");
    type(app, "x");
    EXPECT_EQ(app.doc.paragraphs[0].text(), "One") << "every edit is refused";
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");

    ASSERT_TRUE(app.save_piece(SaveOptions::all())) << "unchanged: nothing to write";
    EXPECT_EQ(read_file(piece), text);
    app.modified = true;
    auto saved = app.save_piece(SaveOptions::all());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "it was written by a newer Quenwick: update Quenwick to change it");
    EXPECT_EQ(read_file(piece), text);
}

TEST_F(OpenTest, OddLengthUtf16OpensUnreadable) {
    const fs::path piece = writing / "Wide.qw";
    write_file(piece, std::string("\xFF\xFEH\0i\0!", 7));
    App app = open(piece);
    EXPECT_TRUE(app.unreadable);
    EXPECT_EQ(app.status,
              "Part of this file can't be read, so it's left as it is: Save a copy (Ctrl+Shift+S) "
              "to work on it");
    app.modified = true;
    auto saved = app.save_piece(SaveOptions::all());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "part of it can't be read, so it's left as it is");
}

TEST_F(OpenTest, FileWithoutWriteBitsOpensReadOnly) {
    const fs::path piece = writing / "Locked.qw";
    write_file(piece, "Words\n");
    ::chmod(piece.c_str(), 0444);
    App app = open(piece);
    EXPECT_TRUE(app.read_only_file);
    EXPECT_EQ(
        app.status,
        "This file is read-only, so changes can't be saved to it: Save a copy (Ctrl+Shift+S)");
    app.run_save_command();
    EXPECT_EQ(app.status, "This one can't be changed here: Save a copy (Ctrl+Shift+S)");
    auto saved = app.save_piece(SaveOptions::all());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "the file is read-only");
}

TEST_F(OpenTest, CursorFromMetadata) {
    struct Case {
        std::string value;
        Position expected;
    };
    const std::vector<Case> cases = {
        {"5:12", {0, 0}},                    // no such paragraph
        {"1:400", {1, 6}},                   // cut to the end of paragraph 1
        {"+1:3", {1, 3}},  {"2:2", {0, 0}},  // inside the "é" of "Café"
        {"2:5", {2, 5}},   {"1:2:3", {0, 0}}, {"x:1", {0, 0}}, {"-1:1", {0, 0}},
    };
    for (const Case& c : cases) {
        const fs::path piece = writing / "Cursor.qw";
        write_file(piece, "% cursor: " + c.value + "\nFirst\nSecond\nCafé\n");
        // "Café" is "Caf" then two bytes: offset 4 is inside the character.
        if (c.value == "2:2") write_file(piece, "% cursor: 2:4\nFirst\nSecond\nCafé\n");
        App app = open(piece);
        EXPECT_EQ(app.cursor, c.expected) << c.value;
    }
}

TEST_F(OpenTest, OpeningKeepsAVersionOfTheTextAsRead) {
    const fs::path piece = writing / "Kept.qw";
    write_file(piece, "Words on disk\n");
    App app = open(piece);
    std::vector<VersionEntry> versions = list_versions(piece);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(read_file(versions[0].path), "Words on disk\n");
    // Its name carries the words of the text as read.
    EXPECT_TRUE(versions[0].path.filename().string().ends_with("-3w.qw"))
        << versions[0].path.filename();
    EXPECT_TRUE(kept_versions(piece).empty()) << "an ordinary version";
    EXPECT_EQ(app.saved_text, "Words on disk\n");
    EXPECT_TRUE(app.saved_at);
}

TEST_F(OpenTest, MigrationThatChangesOnlyTheFormatIsNoBringingUpToDate) {
    const fs::path piece = writing / "Poems.qw";
    write_file(piece, "% format: 1\n% preset: poetry\nA line\n");
    App app = open(piece);
    EXPECT_FALSE(app.status);
    EXPECT_TRUE(kept_versions(piece).empty());

    write_file(piece, "% format: 1\n% verse: centred\nA line\n");
    App updated = open(piece);
    EXPECT_EQ(updated.status,
              "Brought up to date from an earlier Quenwick (the file as it was is kept in its "
              "earlier versions)");
    ASSERT_EQ(kept_versions(piece).size(), 1u);
    EXPECT_EQ(read_file(kept_versions(piece)[0]), "% format: 1\n% verse: centred\nA line\n");
}

// The version kept at opening is named by the words of the text as read: chapter headings count
// none, and an old marker (written before markers were kinds) that the migration takes away
// still counts as the word it was.
TEST_F(OpenTest, TheOpeningVersionCountsTheWordsOfTheTextAsRead) {
    struct Case {
        const char* text;
        const char* words;
    } cases[] = {
        {"% preset: demy\n{Chapter}Chapter One\nIt was a {i}dark{/i} night.\n\n", "-5w"},
        {"", nullptr},
        {"% format: 1\n% preset: poetry\n\\{Centred} A line\nAnother line here\n", "-6w"},
    };
    for (const Case& c : cases) {
        const fs::path piece = writing / "Counted.qw";
        fs::remove_all(data / "versions");
        write_file(piece, c.text);
        App app = open(piece);
        const std::vector<VersionEntry> versions = list_versions(piece);
        if (c.words == nullptr) {
            EXPECT_TRUE(versions.empty()) << "a blank piece keeps no version";
            continue;
        }
        ASSERT_FALSE(versions.empty()) << c.text;
        for (const VersionEntry& v : versions) {
            EXPECT_EQ(read_file(v.path), c.text);
            EXPECT_NE(v.path.filename().string().find(c.words), std::string::npos)
                << v.path.filename();
        }
    }
}

TEST_F(OpenTest, ReadingAnEarlierVersionWritesNothing) {
    const fs::path piece = writing / "Poems.qw";
    const fs::path old = root / "old-version.qw";
    write_file(old, "% format: 1\n% preset: poetry\n{Centred}A line\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece(old, false));
    EXPECT_EQ(app.doc.paragraphs[0].kind, ParagraphKind::VerseCentred);
    EXPECT_FALSE(app.path);
    EXPECT_FALSE(app.piece_lock);
    EXPECT_FALSE(fs::exists(data / "versions")) << "no version, no recovery decision";
    EXPECT_FALSE(fs::exists(data / "open"));
}

TEST_F(OpenTest, AFailedOpeningGivesBackTheOpenPiecesLock) {
    const fs::path piece = writing / "Open.qw";
    write_file(piece, "Mine\n");
    App app = open(piece);
    const fs::path lock = *open_lock_path(piece);
    const std::string lock_bytes = read_file(lock);
    ASSERT_FALSE(lock_bytes.empty());

    const fs::path binary = writing / "picture.qw";
    write_file(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    auto failed = app.open_piece(binary, true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "it isn't a text document");
    EXPECT_EQ(read_file(lock), lock_bytes) << "the open piece's lock and token stay valid";
    EXPECT_FALSE(fs::exists(*open_lock_path(binary)));
    EXPECT_EQ(app.path, piece) << "the App is left as it was";
}

// The text is read and laid out while the lock is claimed; what counts is the text the file holds
// once the lock is held.
TEST_F(OpenTest, TheTextOpenedIsTheOneTheFileHoldsOnceTheLockIsHeld) {
    const fs::path piece = writing / "Changing.qw";
    write_file(piece, "% format: 1\n% verse: centred\nAs it was\n");
    const std::string now = "% preset: demy\n% cursor: 1:4\nChapter One\nAs it is now, longer\n";
    set_opening_prepared_hook_for_tests([&] { write_file(piece, now); });
    App changed = open(piece);
    set_opening_prepared_hook_for_tests({});
    ASSERT_EQ(changed.doc.paragraphs.size(), 2u);
    EXPECT_EQ(changed.doc.paragraphs[1].text(), "As it is now, longer");
    EXPECT_EQ(changed.saved_text, now);
    EXPECT_FALSE(changed.status) << "the older text, which needed bringing up to date, is gone";
    EXPECT_TRUE(kept_versions(piece).empty());
    ASSERT_EQ(list_versions(piece).size(), 1u);
    EXPECT_EQ(read_file(list_versions(piece)[0].path), now);

    // The same as opening the new text with nothing in between.
    App plain = open(piece);
    EXPECT_EQ(changed.doc.to_text(), plain.doc.to_text());
    EXPECT_EQ(changed.cursor, plain.cursor);
    EXPECT_EQ(changed.word_total, plain.word_total);
    ASSERT_EQ(changed.layout->paragraphs.size(), plain.layout->paragraphs.size());
    EXPECT_EQ(changed.layout->pages->size(), plain.layout->pages->size());
    EXPECT_EQ(changed.rows.size(), plain.rows.size());
}

// The piece named at start is read and laid out on a thread of its own before the opening asks
// for it: the opening is the same as without it, and still reads what the file holds by then.
TEST_F(OpenTest, WhatWasPreparedBesideOpensAsTheFileDoes) {
    const fs::path piece = writing / "Beside.qw";
    const fs::path other = writing / "Other.qw";
    write_file(piece, "% preset: demy\n% cursor: 1:3\n{Chapter}One\nThe first words.\n");
    write_file(other, "Other words\n");
    App plain = open(piece);

    prepare_opening_beside(piece);
    App other_app = open(other);  // another piece: what was made waits for its own
    EXPECT_EQ(other_app.doc.paragraphs.at(0).text(), "Other words");
    App beside = open(piece);
    EXPECT_EQ(beside.doc.to_text(), plain.doc.to_text());
    EXPECT_EQ(beside.cursor, plain.cursor);
    EXPECT_EQ(beside.word_total, plain.word_total);
    EXPECT_EQ(beside.rows.size(), plain.rows.size());
    EXPECT_EQ(beside.layout->pages->size(), plain.layout->pages->size());

    // Changed after it was made: the text the file holds once the lock is held opens.
    prepare_opening_beside(piece);
    const std::string now = "% preset: demy\nWritten meanwhile\n";
    write_file(piece, now);
    App changed = open(piece);
    EXPECT_EQ(changed.doc.paragraphs.at(0).text(), "Written meanwhile");
    EXPECT_EQ(changed.saved_text, now);
    drop_prepared_opening();
}

TEST_F(OpenTest, APieceOpenInAnotherWindowIsRefusedWithNothingWritten) {
    const fs::path piece = writing / "Elsewhere.qw";
    // Opening it would keep two versions: one brought up to date, one as opened.
    const std::string text = "% format: 1\n% verse: centred\nA line\n";
    write_file(piece, text);
    ChildCommand sleep;
    sleep.argv = {"sleep", "30"};
    const auto other = spawn_child(sleep);
    ASSERT_TRUE(other);
    const auto started = process_start_time_utc(*other);
    ASSERT_TRUE(started);
    const fs::path lock = *open_lock_path(piece);
    fs::create_directories(lock.parent_path());
    const std::string lock_bytes = fmt::format("{}\n{}\n{}\n7\n", *other, piece.string(), *started);
    write_file(lock, lock_bytes);

    App app(Document::parse("Mine\n"), std::nullopt);
    const auto refused = app.open_piece(piece, true);
    ::kill(*other, SIGKILL);
    wait_child(*other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "it's open in another Quenwick window");
    EXPECT_EQ(read_file(lock), lock_bytes);
    EXPECT_EQ(read_file(piece), text);
    EXPECT_TRUE(list_versions(piece).empty());
    EXPECT_EQ(app.doc.paragraphs.at(0).text(), "Mine") << "the App is left as it was";
    EXPECT_FALSE(app.path);
}

TEST_F(OpenTest, OpenPieceAtTellsPiecesFromFilesToBringIn) {
    const fs::path upper = writing / "notes.QW";
    write_file(upper, "Notes\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(upper));
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Notes");

    const fs::path other = writing / "notes.docx";
    write_file(other, "PK");
    EXPECT_FALSE(app.open_piece_at(other));
    ASSERT_TRUE(app.open_piece_at(writing / "Folder-or-missing"));
    EXPECT_EQ(app.path, writing / "Folder-or-missing");
}

// A zero byte past the first 8 KB was kept and written back, making pieces that then wouldn't
// open; every zero now reads as U+FFFD.
TEST_F(OpenTest, AZeroNeverMakesAPieceThatWontOpen) {
    const fs::path late = writing / "Late.qw";
    write_file(late, std::string(8200, 'a') + "\nbe\0fore\n"s);
    {
        App app = open(late);
        ASSERT_EQ(app.doc.paragraphs.size(), 2u);
        EXPECT_EQ(app.doc.paragraphs[1].text(), "be\uFFFDfore");
        app.doc.paragraphs.erase(app.doc.paragraphs.begin());
        app.cursor = {0, 0};
        app.always_modified = true;
        ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    }
    App reopened = open(late);
    ASSERT_EQ(reopened.doc.paragraphs.size(), 1u);
    EXPECT_EQ(reopened.doc.paragraphs[0].text(), "be\uFFFDfore");

    // UTF-16 holding U+0000: its opening version and its save are both UTF-8 without a zero.
    const fs::path wide = writing / "Wide.qw";
    write_file(wide, "\xFF\xFE" "a\0\0\0b\0\n\0"s);
    {
        App app = open(wide);
        EXPECT_EQ(app.doc.paragraphs.at(0).text(), "a\uFFFDb");
        app.always_modified = true;
        ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    }
    EXPECT_EQ(open(wide).doc.paragraphs.at(0).text(), "a\uFFFDb");
    for (const VersionEntry& v : list_versions(wide))
        EXPECT_TRUE(read_text_file(v.path)) << v.path;

    // A zero among the first 8,192 bytes still marks a file that isn't text.
    const fs::path early = writing / "Early.qw";
    write_file(early, "a\0b\n"s);
    App app(Document{}, std::nullopt);
    const auto refused = app.open_piece(early, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "it isn't a text document");
}

// Each of these once hung the program, or grew without end; a child that still does is ended
// by its alarm and fails the test.
TEST_F(OpenTest, OnlyRegularFilesAreRead) {
    const fs::path fifo = writing / "fifo.qw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", writing / "zero.qw");
    fs::create_symlink("/dev/null", writing / "null.qw");
    fs::create_directories(writing / "x.qw");
    fs::create_directories(data / "open");
    ASSERT_EQ(::mkfifo((data / "open" / "0123456789abcdef").c_str(), 0600), 0);
    const bool refused = test::in_child(
        [&] {
            for (const char* name : {"fifo.qw", "zero.qw", "null.qw"}) {
                App app(Document{}, std::nullopt);
                const auto opened = app.open_piece(writing / name, true);
                if (opened || opened.error() != "it isn't a text document") {
                    std::fprintf(stderr, "%s opened or gave the wrong error\n", name);
                    return false;
                }
            }
            App app(Document{}, std::nullopt);
            const auto folder = app.open_piece(writing / "x.qw", true);
            if (folder || folder.error() != "Is a directory") return false;
            // A FIFO among the lock files stops no claim.
            return claim_open_lock(writing / "a.qw").has_value();
        },
        20);
    EXPECT_TRUE(refused);
}

TEST_F(OpenTest, PiecesLargerThanAPieceCanHoldAreLeftUnread) {
    struct Case {
        const char* name;
        std::uint64_t size;
        const char* error;
    };
    for (const Case& c :
         {Case{"Big.qw", std::uint64_t{4} << 30,
               "it's 4096 MB, more than the 10 MB a piece can hold, so it's left as it is"},
          Case{"Over.qw", largest_piece_bytes + 1,
               "it's 11 MB, more than the 10 MB a piece can hold, so it's left as it is"}}) {
        const fs::path piece = writing / c.name;
        write_file(piece, "");
        fs::resize_file(piece, c.size);  // sparse: nothing on disk to read
        const bool refused = test::in_child(
            [&] {
                App app(Document{}, std::nullopt);
                const auto opened = app.open_piece(piece, true);
                return !opened && opened.error() == c.error;
            },
            20);
        EXPECT_TRUE(refused) << c.name;
        EXPECT_TRUE(list_versions(piece).empty()) << c.name;
        fs::remove(piece);
    }
}

// Start-up passes over the newest pieces that can't be opened.
TEST_F(OpenTest, StartUpPassesOverWhatCantBeOpened) {
    write_file(writing / "Older.qw", "Words\n");
    const fs::path big = writing / "Big.qw";
    write_file(big, "");
    fs::resize_file(big, largest_piece_bytes + 1);
    const fs::path fifo = writing / "Newest.qw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(writing / "Older.qw", now - std::chrono::hours(2));
    fs::last_write_time(big, now - std::chrono::hours(1));
    fs::last_write_time(fifo, now);
    const bool started = test::in_child(
        [&] {
            const App app = App::start();
            return app.path == writing / "Older.qw";
        },
        20);
    EXPECT_TRUE(started);
}

// The data folder on a full disk: the piece opens unprotected, and no empty or half-written lock
// file is left to confuse the next claim.
TEST_F(OpenTest, AFullDataFolderLeavesNoBrokenLock) {
    fs::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs can't be mounted here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};
    {
        std::string block(4096, 'x');
        FILE* filler = std::fopen((data / "filler").c_str(), "wb");
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        if (filler) std::fclose(filler);
    }
    const fs::path piece = writing / "Full.qw";
    write_file(piece, "Words on a full disk\n");
    App app = open(piece);
    EXPECT_EQ(app.doc.paragraphs.at(0).text(), "Words on a full disk");
    for (const fs::directory_entry& e : fs::directory_iterator(data / "open")) {
        if (e.path().filename() == ".claim") continue;
        const std::string text = read_file(e.path());
        EXPECT_EQ(split_lines(text).size(), 4u) << e.path() << " holds " << text.size() << " bytes";
    }
}

// Temporaries that writers killed in a write left in the versions folder, each a whole copy of
// the piece, go at the next opening; one that a writer still holds (its lock taken) stays.
TEST_F(OpenTest, TemporariesLeftInTheVersionsFolderGoAtOpening) {
    const fs::path piece = writing / "Kept.qw";
    write_file(piece, "Words\n");
    const fs::path folder = *versions_dir(piece);
    const fs::path left[] = {folder / "1700000000-1w.qw.writing",
                             folder / "unsaved.recovery.writing"};
    for (const fs::path& f : left) write_file(f, "Words\n");
    const fs::path busy = folder / "1700000001-1w.qw.writing";
    write_file(busy, "Wor");
    const int held = ::open(busy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    App app = open(piece);
    for (const fs::path& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(busy));
    ::close(held);
    EXPECT_FALSE(list_versions(piece).empty()) << "the versions themselves stay";
}

// The data folder read-only: no lock file and no recovery copy can be written. The piece opens
// and says so; a second program, which can't write a lock either, is refused all the same.
TEST_F(OpenTest, AReadOnlyDataFolderSaysSoAndStillKeepsASecondWindowOut) {
    const fs::path piece = writing / "Shared.qw";
    write_file(piece, "Words\n");
    test::ReadOnlyFolder read_only(data);
    if (!read_only.made) GTEST_SKIP() << "a folder can't be made read-only here";

    App app = open(piece);
    EXPECT_EQ(app.status,
              "Quenwick can't write in its data folder, so another window could open this piece "
              "too and no recovery copy can be kept as you write");
    EXPECT_TRUE(test::in_child([&] {
        App second(Document{}, std::nullopt);
        const auto opened = second.open_piece(piece, true);
        return !opened && opened.error() == "it's open in another Quenwick window";
    }));
}

class OpenRecoveryTest : public test::PieceTest {
  protected:
    // A piece saved once (so its newest version holds the file's text) with a copy of unsaved
    // work beside it.
    fs::path piece_with_copy(std::string_view copy_text) {
        const fs::path piece = writing / "Story.qw";
        write_file(piece, "Saved words\n");
        { App first = open(piece); }
        write_file(*recovery_copy_path(piece), copy_text);
        return piece;
    }
};

TEST_F(OpenRecoveryTest, ACopyOfAnUnchangedFileIsBroughtBackAsOneUndoableEdit) {
    const fs::path piece = piece_with_copy("% cursor: 1:3\nSaved words\nAnd more\n");
    App app = open(piece);
    ASSERT_EQ(app.doc.paragraphs.size(), 2u);
    EXPECT_EQ(app.doc.paragraphs[1].text(), "And more");
    EXPECT_EQ(app.cursor, (Position{1, 3}));
    EXPECT_TRUE(app.modified);
    EXPECT_EQ(app.status,
              "Brought back what you wrote before Quenwick last stopped  ·  As it was saved "
              "(Ctrl+Z)");
    undo(app);
    ASSERT_EQ(app.doc.paragraphs.size(), 1u);
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Saved words");
    EXPECT_FALSE(app.modified);
}

TEST_F(OpenRecoveryTest, ACopyOlderThanAFileChangedElsewhereIsKeptInHistory) {
    const fs::path piece = piece_with_copy("Saved words\nUnsaved\n");
    // Another program changed the file after the copy was taken.
    write_file(piece, "Changed elsewhere\n");
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec += 60;
    ::utimensat(AT_FDCWD, piece.c_str(), times, 0);

    App app = open(piece);
    EXPECT_EQ(app.doc.paragraphs[0].text(), "Changed elsewhere");
    EXPECT_EQ(app.status,
              "What you wrote before Quenwick last stopped is kept in History (in the menu, under "
              "Tools): the file has changed since");
    std::vector<fs::path> kept = kept_versions(piece);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), "Saved words\nUnsaved\n");
    flush_recovery_copies();
    EXPECT_FALSE(fs::exists(*recovery_copy_path(piece))) << "the copy is forgotten once kept";
}

TEST_F(OpenRecoveryTest, ACopyEqualButForItsCursorIsNothingUnsaved) {
    const fs::path piece = piece_with_copy("% cursor: 0:4\nSaved words\n");
    App app = open(piece);
    EXPECT_FALSE(app.status);
    EXPECT_FALSE(app.modified);
}

// The program stopped just after a save's rename: the file holds the copy's words (its cursor
// aside), though the copy was taken over the text before. Nothing is kept or said, and the copy
// goes.
TEST_F(OpenRecoveryTest, ACopyTheFileAlreadyHoldsGoesWithoutAWord) {
    const fs::path piece = piece_with_copy("");
    const std::string before = read_file(piece);
    write_file(piece, "% cursor: 0:5\nSaved words\nAnd more\n");
    write_file(*recovery_copy_path(piece),
               fmt::format("% cursor: 1:2\n% {}: {}\nSaved words\nAnd more\n", kMadeOverKey,
                           saved_text_stamp(before)));
    App app = open(piece);
    EXPECT_FALSE(app.status);
    EXPECT_FALSE(app.modified);
    EXPECT_TRUE(kept_versions(piece).empty());
    flush_recovery_copies();
    EXPECT_FALSE(fs::exists(*recovery_copy_path(piece)));
}

TEST(PieceReaders, KindWordsAndWordCounts) {
    Document script;
    script.paragraphs = {Paragraph::make(ParagraphKind::SceneHeading, "INT. ROOM"),
                         Paragraph::make(ParagraphKind::Body, "Two words")};
    EXPECT_EQ(piece_kind_word(script, nullptr), "script");
    EXPECT_EQ(piece_kind_word(script, Preset::by_name("poetry")), "poems");
    EXPECT_EQ(piece_kind_word(Document{}, nullptr), "novel");

    Document letter;
    letter.metadata["preset"] = "letter";
    letter.paragraphs = {Paragraph::make(ParagraphKind::LetterDate, "3 March 2026"),
                         Paragraph::make(ParagraphKind::Body, "Dear you")};
    EXPECT_EQ(piece_word_count(letter), 2u) << "the date is not counted";
    letter.metadata.erase("preset");
    EXPECT_EQ(piece_word_count(letter), 5u);

    Metadata a{{"format", "2"}, {"title", "T"}};
    Metadata b{{"title", "T"}};
    EXPECT_FALSE(has_extra_metadata_key(a, b));
    EXPECT_TRUE(has_extra_metadata_key(Metadata{{"author", "W"}}, b));
}

TEST_F(OpenTest, ListingAndLabels) {
    write_file(writing / "a.qw", "A\n");
    write_file(writing / "b.txt", "B\n");
    std::vector<FolderError> errors;
    std::vector<TimedPath> pieces = list_pieces_in(writing, errors);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].second, writing / "a.qw");
    EXPECT_TRUE(list_pieces_in(writing / "missing", errors).empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(same_folder(writing, writing / "." / ""));

    std::vector<MenuEntry> rows;
    rows.emplace_back("Story", "", Command::with_index(Command::Tag::OpenFile, 0));
    rows.emplace_back("Story ", "", Command::with_index(Command::Tag::OpenFile, 1));
    rows.emplace_back("Other", "", Command::with_index(Command::Tag::OpenFile, 2));
    rows[0].detail = "today";
    rows[1].detail = "Monday";
    rows = disambiguate_labels(std::move(rows), {"/w/Story.qw", "/x/Story 2.qw", "/w/Other.qw"});
    EXPECT_EQ(rows[0].detail, "today · Story.qw");
    EXPECT_EQ(rows[1].detail, "Monday · Story 2.qw");
    EXPECT_EQ(rows[2].detail, "");
}

}  // namespace
}  // namespace qw
