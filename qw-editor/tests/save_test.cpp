// Saving: the file's mode kept and no temporary left, pieces renamed or deleted outside, text
// written by others kept first, untitled pieces, and nothing lost when the disk fails.
#include "qw/storage/save.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "qw/edit/todays_date.hpp"
#include "qw/process.hpp"
#include "qw/storage/autosave.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/text.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// The base fixture supplies the folders and the opening and typing helpers; this class adds a
// piece with unsaved words and the clearing of injected failures. A typical test edits, disturbs
// the disk from outside, saves, then reads the file back.
class SaveTest : public test::PieceTest {
  protected:
    void TearDown() override {
        // The failure is injected through a free function, not through an App, so it would outlast
        // a test that stopped at an ASSERT and break the saves of the next one.
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        test::PieceTest::TearDown();
    }
    // A piece on disk, opened, with words typed at its end.
    App edited(const fs::path& piece, std::string_view on_disk, std::string_view typed) {
        // The file is written before the App opens it, so the App starts from `on_disk` and the
        // typed words exist in memory alone until a test saves.
        write_file(piece, on_disk);
        App app = open(piece);
        // Typing goes in at the cursor, so it's moved to the last paragraph's end first: "Hello"
        // with " there" typed gives "Hello there".
        app.set_cursor(app.doc.paragraphs.size() - 1,
                       app.paragraph_len(app.doc.paragraphs.size() - 1));
        type(app, typed);
        return app;
    }
};

TEST_F(SaveTest, KeepsTheModeAndLeavesNoTemporary) {
    const fs::path piece = writing / "Story.qw";
    App app = edited(piece, "Hello\n", " there");
    ::chmod(piece.c_str(), 0640);
    // The mode was changed after opening, so the save has to take it from the file as it now
    // stands. A replacement file with default permissions would fail the check below.
    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Hello there");
    struct stat st {};
    ASSERT_EQ(::stat(piece.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions with the set-id and sticky
    // bits, so an added special bit would fail too.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(saving_path(piece)));
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(app.saved_text, read_file(piece));
    // Paragraph index, then offset: "Hello" is 5 bytes and " there" 6, so the cursor stands at 11
    // in paragraph 0.
    EXPECT_EQ(app.doc.metadata.at("cursor"), "0:11");
    EXPECT_EQ(app.sync_report, "version kept");
    EXPECT_FALSE(app.status) << "a new file is no file that had gone";
}

// The process number in the name keeps two programs saving the same piece from writing to one
// temporary. A name with no extension gives the same result as one ending in ".qw".
TEST_F(SaveTest, SavingPathReplacesTheExtension) {
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(saving_path("/w/Title.qw"), fs::path("/w/Title." + pid + ".qw.saving"));
    EXPECT_EQ(saving_path("/w/Title"), fs::path("/w/Title." + pid + ".qw.saving"));
}

// Names up to the file system's longest save with their versions and recovery copies: the
// temporary and the versions folder are cut to fit, on a character boundary; a versions folder
// whose name fits already keeps it.
TEST_F(SaveTest, LongNamesSaveWithTheirVersions) {
    // Each "é" is two bytes in UTF-8, so 126 of them make 252 bytes, and ".qw" brings the name to
    // exactly 255.
    std::string accents;
    for (int i = 0; i < 126; ++i) accents += "é";
    // The stems sit around the limits. A versions folder adds 9 bytes, so 245 and 246 still fit
    // (254 and 255) and 247 is the first to be cut (256). A stem of 252 leaves no room for
    // anything beyond ".qw", so the temporary's name must be cut as well.
    for (const std::string& stem :
         {std::string(245, 'a'), std::string(246, 'b'), std::string(247, 'c'),
          std::string(249, 'd'), std::string(252, 'e'), accents}) {
        const fs::path piece = writing / (stem + ".qw");
        SCOPED_TRACE(piece.filename().native().size());
        App app = edited(piece, "Words\n", " more");
        app.run_save_command();
        ASSERT_TRUE(app.status && app.status->starts_with("Saved at ")) << *app.status;
        EXPECT_EQ(Document::parse(read_file(piece)).paragraphs.at(0).text(), "Words more");
        // Recovery copies are queued, then written; without the flush the check for the copy's
        // file could run before the file is there.
        queue_recovery_copy(piece, app.doc);
        flush_recovery_copies();

        const fs::path versions = *versions_dir(piece);
        const std::string name = versions.filename().native();
        // The limit counts bytes, not characters, which is why the accented stem reaches it with
        // half as many letters.
        EXPECT_LE(name.size(), 255u);
        // A cut through the middle of an "é" would leave half a character at the end of the stem,
        // which is not valid UTF-8.
        EXPECT_TRUE(is_valid_utf8(name));
        if (stem.size() + 9 <= 255) {  // fits today: the name it always had
            // The nine bytes are a dash and eight more. Changing the name where it fits would part
            // a piece from the versions it already has.
            EXPECT_EQ(name.size(), stem.size() + 9);
            EXPECT_TRUE(name.starts_with(stem + "-"));
        }
        EXPECT_GE(list_versions(piece).size(), 2u) << "the opening's and the save's";
        EXPECT_TRUE(fs::exists(*recovery_copy_path(piece)));
        for (const fs::directory_entry& e : fs::directory_iterator(writing))
            EXPECT_FALSE(e.path().native().ends_with(".saving")) << "a temporary was left";
        fs::remove(piece);
    }
}

// The tail is kept whole and the stem alone gives way. With a tail of 5 bytes, 250 are left for
// the stem: a stem of 250 passes unchanged, one of 251 loses its last byte.
TEST_F(SaveTest, FittedNamesAreCutOnACharacterBoundary) {
    EXPECT_EQ(fit_file_name("short", ".tail", writing), "short.tail");
    EXPECT_EQ(fit_file_name(std::string(250, 'a'), ".tail", writing),
              std::string(250, 'a') + ".tail");
    EXPECT_EQ(fit_file_name(std::string(251, 'a'), ".tail", writing),
              std::string(250, 'a') + ".tail");
    // 127 two-byte characters: 254 bytes; 250 left for the stem is 125 whole characters.
    std::string accents, kept;
    for (int i = 0; i < 127; ++i) accents += "é";
    for (int i = 0; i < 125; ++i) kept += "é";
    // The folder given here doesn't exist, and the name must still be fitted to the same 255
    // bytes, since a name may be asked for before its folder is made.
    EXPECT_EQ(fit_file_name(accents, ".tail", writing / "not" / "made"), kept + ".tail");
}

TEST_F(SaveTest, ASymbolicLinkIsSavedThroughToItsTarget) {
    const fs::path real = root / "elsewhere" / "Real.qw";
    write_file(real, "Old\n");
    const fs::path link = writing / "Link.qw";
    fs::create_symlink(real, link);
    App app = edited(link, "Old\n", "er");
    write_file(real, "Old\n");  // edited() rewrote through the link; put it back
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    // A save ends by renaming a temporary over the piece. Renaming over the link itself would turn
    // it into an ordinary file and leave Real.qw with the old words, so the save must resolve the
    // link first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Document::parse(read_file(real)).paragraphs[0].text(), "Older");
}

TEST_F(SaveTest, AFileDeletedOutsideIsSavedAgain) {
    const fs::path piece = writing / "Gone.qw";
    App app = edited(piece, "Words\n", "!");
    // No other file holds this text, so there's nothing to follow and the save falls back to the
    // piece's own name, telling the writer about it.
    fs::remove(piece);
    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    EXPECT_EQ(app.status, "Gone.qw had gone, so it was saved again here");
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Words!");
}

TEST_F(SaveTest, AFileRenamedOutsideIsFollowed) {
    const fs::path piece = writing / "Before.qw";
    App app = edited(piece, "Words\n", "!");
    // Opening the piece already kept a version, so there is something to carry over to the new
    // name; with none, the comparison after the save would prove nothing.
    const std::size_t versions_before = list_versions(piece).size();
    ASSERT_GT(versions_before, 0u);
    const fs::path renamed = writing / "After.qw";
    // The rename is done by another process, so nothing inside the App can have learned of it
    // before the save looks at the disk.
    ChildCommand mv;
    mv.argv = {"mv", piece.string(), renamed.string()};
    std::expected<ChildResult, std::string> moved = run_child(mv);
    ASSERT_TRUE(moved && moved->ok());

    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    EXPECT_EQ(app.status, "Now writing in After.qw (it was renamed)");
    EXPECT_EQ(app.path, renamed);
    EXPECT_FALSE(fs::exists(piece));
    EXPECT_EQ(Document::parse(read_file(renamed)).paragraphs[0].text(), "Words!");
    EXPECT_GE(list_versions(renamed).size(), versions_before) << "versions copied along";
    // The lock has to move with the piece. A lock left under the old name would mark a file that's
    // gone as open, and the new name would be unguarded.
    ASSERT_TRUE(app.piece_lock);
    EXPECT_EQ(app.piece_lock->path, renamed);
    EXPECT_TRUE(fs::exists(*open_lock_path(renamed)));
    EXPECT_FALSE(fs::exists(*open_lock_path(piece)));
}

TEST_F(SaveTest, TwoIdenticalCopiesMeanThePieceIsSavedAgainAtItsName) {
    const fs::path piece = writing / "Twin.qw";
    App app = edited(piece, "Words\n", "!");
    // Twin 2.qw is the opened file under a new name and Twin 1.qw a copy with the same text. With
    // two equal candidates the save picks neither and writes Twin.qw afresh, so a wrong guess
    // can't overwrite a copy.
    fs::copy_file(piece, writing / "Twin 1.qw");
    fs::rename(piece, writing / "Twin 2.qw");
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    EXPECT_EQ(app.path, piece);
    EXPECT_EQ(app.status, "Twin.qw had gone, so it was saved again here");
}

TEST_F(SaveTest, TextChangedOutsideIsKeptFirst) {
    const fs::path piece = writing / "Shared.qw";
    App app = edited(piece, "Mine\n", "!");
    write_file(piece, "Theirs\n");
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    EXPECT_EQ(app.status,
              "The file was changed outside Quenwick. That version is kept in History (in the "
              "menu, under Tools)");
    // The version made at opening isn't counted among the kept ones, so this single entry is the
    // outside text.
    ASSERT_EQ(kept_versions(piece).size(), 1u);
    // The outside text is kept byte for byte as it was found, not parsed and written out again.
    EXPECT_EQ(read_file(kept_versions(piece)[0]), "Theirs\n");
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Mine!");

    // White space alone is simply overwritten.
    type(app, "?");
    write_file(piece, " \n");
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    // Still the one from before: a file with nothing but white space holds no words to lose, so it
    // adds no kept version.
    EXPECT_EQ(kept_versions(piece).size(), 1u);
}

// Ctrl+S over lines another program appended says, as autosave does, that they went to History:
// the piece no longer holds them.
TEST_F(SaveTest, TheSaveCommandSaysWhereTheOutsideWordsWent) {
    const fs::path piece = writing / "Appended.qw";
    App app = edited(piece, "Mine\n", "!");
    // The outside file still begins with all that the piece had and merely adds a line. That
    // counts as a change like any other: the line is kept apart, not merged into the piece.
    write_file(piece, read_file(piece) + "Appended elsewhere\n");
    app.run_save_command();
    EXPECT_EQ(app.status, kChangedOutsideKept);
    ASSERT_EQ(kept_versions(piece).size(), 1u);
    EXPECT_NE(read_file(kept_versions(piece)[0]).find("Appended elsewhere"), std::string::npos);
    EXPECT_EQ(read_file(piece).find("Appended elsewhere"), std::string::npos);

    // The next save over nothing new is an ordinary one.
    type(app, "?");
    // After the first save the App's own text is what it expects on disk, so the same outside
    // change isn't reported twice.
    app.run_save_command();
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Saved at ")) << *app.status;
}

// A carriage return that ends a paragraph (a line "x\r\r\n", or a last line "x\r") is still
// there after a save and the next opening.
TEST_F(SaveTest, AParagraphEndingInACarriageReturnKeepsItThroughASave) {
    struct Case {
        std::string on_disk;
        std::vector<std::string> paragraphs;
    };
    // One carriage return before the newline belongs to the line ending and any before it is text:
    // "x\r\r\n" reads as "x\r". In a last line with no newline even a single one is text. The last
    // case puts one in mid-paragraph and one inside bold marks, which don't show in the
    // paragraph's plain text.
    const Case cases[] = {
        {"x\r\r\n", {"x\r"}},
        {"x\r", {"x\r"}},
        {"a\r\r\nb\r", {"a\r", "b\r"}},
        {"\r\r\n\r\r\n", {"\r", "\r"}},
        {"a\rb\r\r\n{b}c\r{/b}\n", {"a\rb\r", "c\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.on_disk));
        const fs::path piece = writing / "Returns.qw";
        write_file(piece, c.on_disk);
        std::vector<std::string> opened;
        {
            // The inner scope ends this App before the piece is opened again, so the second
            // reading comes from the file and not beside an App that still has it open.
            App app = open(piece);
            for (const Paragraph& p : app.doc.paragraphs) opened.push_back(p.text());
            EXPECT_EQ(opened, c.paragraphs);
            // The letter goes in at the very start, so the save has a change to write while the
            // carriage returns at the paragraph ends stay untouched.
            app.set_cursor(0, 0);
            type(app, "W");
            ASSERT_TRUE(app.save_piece(SaveOptions{}));
            EXPECT_EQ(app.saved_text, read_file(piece));
        }
        opened[0] = "W" + opened[0];
        App again = open(piece);
        std::vector<std::string> reread;
        for (const Paragraph& p : again.doc.paragraphs) reread.push_back(p.text());
        EXPECT_EQ(reread, opened);
    }
}

TEST_F(SaveTest, WhatANewerProgramWroteSinceIsNeverOverwritten) {
    const fs::path piece = writing / "Raised.qw";
    App app = edited(piece, "Mine\n", "!");
    // The format line is raised while the App holds the piece, so the check must be made at save
    // time and not just at opening. Writing over it could drop what this program can't read.
    write_file(piece, "% format: 3\nNewer\n");
    auto saved = app.save_piece(SaveOptions::all());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(),
              "a newer Quenwick has written this piece since, so it's left as it is");
    EXPECT_EQ(read_file(piece), "% format: 3\nNewer\n");
    // The piece stays modified after the refusal, so the typed words still count as unsaved.
    EXPECT_TRUE(app.modified);
}

TEST_F(SaveTest, UntitledPiecesTakeTheNextFreeName) {
    EXPECT_EQ(date_text_at(1772539200, 0), "3 March 2026");  // 2026-03-03 12:00 UTC
    const std::string name = "Untitled " + todays_date_text();
    // Today's plain name is taken, so the numbering starts at 2: the first untitled piece of a day
    // has no number.
    write_file(writing / (name + ".qw"), "Taken\n");
    App app(Document{}, std::nullopt);
    EXPECT_FALSE(app.save_untitled()) << "nothing but white space gets no file";
    type(app, "Words");
    ASSERT_TRUE(app.save_untitled());
    EXPECT_EQ(app.path, writing / (name + " 2.qw"));
    EXPECT_TRUE(fs::exists(*app.path));
    EXPECT_EQ(app.status, fmt::format("Kept as {} 2, in {}", name, folder_display_name(writing)));
}

TEST_F(SaveTest, ErrorMessages) {
    const std::optional<fs::path> piece = fs::path("/home/w/Writing/A.qw");
    // No access and a missing folder each get a sentence of their own, naming the folder from the
    // piece's path ("Writing") or saying "its folder" when there is no path. Other errors are
    // quoted in brackets.
    EXPECT_EQ(save_error_message(os_error_text(EACCES), piece),
              "Couldn't save: Quenwick can't write in “Writing”. Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(save_error_message(os_error_text(ENOENT), std::nullopt),
              "Couldn't save: its folder isn't there any more. Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(save_error_message(os_error_text(ENOSPC), piece),
              "Couldn't save (no space left on device). Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(save_error_message(kReadOnlyFile, piece),
              "Couldn't save (the file is read-only). Save a copy (Ctrl+Shift+S)");
}

TEST_F(SaveTest, VersionTimes) {
    VersionEntry today{"/v/1.qw", "2026-03-03 14:05:09", 1772546709, 3};
    // One minute after the version's own time is still the same day, so the date gives way to
    // "today" and the seconds are dropped. The second entry is two days older and is checked by
    // its time alone.
    EXPECT_EQ(version_time_text(today, 1772546709 + 60, 0), "today 14:05");
    VersionEntry older{"/v/2.qw", "2026-03-01 09:30:00", 1772357400, 3};
    EXPECT_TRUE(version_time_text(older, 1772546709, 0).ends_with(" 09:30"));
}

// Every failure leaves the file as it was, and the callers keep the words elsewhere.
TEST_F(SaveTest, InjectedFailuresLeaveTheOldTextWhole) {
    struct Case {
        AtomicWriteStep step;
        bool leaves_temporary;
    };
    // A failure up to the sync removes the half-made temporary. At the rename the temporary is
    // already written in full, and it is left in place.
    for (Case c : {Case{AtomicWriteStep::Open, false}, Case{AtomicWriteStep::Write, false},
                   Case{AtomicWriteStep::Sync, false}, Case{AtomicWriteStep::Rename, true}}) {
        const fs::path piece = writing / "Fragile.qw";
        // The rounds share one piece and one process, hence one temporary name; clearing it makes
        // the later check speak of this round alone.
        fs::remove(saving_path(piece));
        App app = edited(piece, "Old words\n", " and new");
        const std::string before = read_file(piece);
        // Injected after the opening, so the failure strikes the save. It stays in force until
        // it's cleared, so the autosave below fails too and has to put the words in History.
        inject_piece_save_failure(c.step, EIO);
        auto saved = app.save_piece(SaveOptions::all());
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), os_error_text(EIO));
        EXPECT_EQ(read_file(piece), before) << static_cast<int>(c.step);
        EXPECT_EQ(fs::exists(saving_path(piece)), c.leaves_temporary) << static_cast<int>(c.step);
        EXPECT_TRUE(app.modified);

        app.autosave();
        EXPECT_TRUE(
            app.status->ends_with(". Your writing is kept safe in History (in the menu, "
                                  "under Tools)"));
        EXPECT_TRUE(app.autosave_failed_at);
        bool kept = false;
        for (const fs::path& v : kept_versions(piece))
            kept =
                kept || Document::parse(read_file(v)).paragraphs[0].text() == "Old words and new";
        EXPECT_TRUE(kept) << static_cast<int>(c.step);
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        // Each round types the same words into the same piece, so versions left from an earlier
        // round would let a later one pass without keeping anything.
        fs::remove_all(data / "versions");
    }
}

TEST_F(SaveTest, SaveBeforeLeavingRescuesTheWordsWhenTheSaveFails) {
    const fs::path piece = writing / "Leaving.qw";
    App app = edited(piece, "Old\n", " words");
    inject_piece_save_failure(AtomicWriteStep::Write, ENOSPC);
    // Nothing can be retried once the program has left, so the words go to two places: the
    // recovery copy, offered by its own path, and a kept version in History.
    app.save_before_leaving();
    EXPECT_EQ(read_file(piece), "Old\n");
    const std::string copy = read_file(*recovery_copy_path(piece));
    EXPECT_EQ(Document::parse(copy).paragraphs[0].text(), "Old words") << "flushed before return";
    ASSERT_EQ(kept_versions(piece).size(), 1u);
    EXPECT_EQ(Document::parse(read_file(kept_versions(piece)[0])).paragraphs[0].text(),
              "Old words");
}

// A small tmpfs holds the writing folder; the data folder lies elsewhere.
TEST_F(SaveTest, AFullDiskLosesNothing) {
    const fs::path small = root / "small";
    fs::create_directories(small);
    const bool mounted = ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) GTEST_SKIP() << "tmpfs can't be mounted here; the injected ENOSPC case covers it";
    // Unmounts however the test ends, a failed ASSERT included. It's declared before the App, so
    // it's destroyed after it, and the lazy detach works even if a file there is still open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    const fs::path piece = small / "Full.qw";
    App app = edited(piece, "Old words\n", "");
    // Fill the disk to its last byte.
    {
        std::string block(4096, 'x');
        FILE* filler = std::fopen((small / "filler").c_str(), "wb");
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        if (filler) std::fclose(filler);
    }
    // The paragraph's 100000 bytes are more than the whole 64k disk of 65536 bytes, so the save
    // can't fit whatever is freed. Paragraphs set directly bypass typing, so the App is told below
    // that it was modified.
    app.doc.paragraphs = {Paragraph::make(ParagraphKind::Body, std::string(100000, 'y'))};
    app.always_modified = true;
    app.mark_modified();
    auto saved = app.save_piece(SaveOptions::all());
    ASSERT_FALSE(saved);
    EXPECT_EQ(save_error_message(saved.error(), app.path),
              "Couldn't save (no space left on device). Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(read_file(piece), "Old words\n");
    EXPECT_FALSE(fs::exists(saving_path(piece)));
    app.autosave();
    EXPECT_EQ(app.status,
              "Couldn't save (no space left on device). Save a copy (Ctrl+Shift+S). Your writing "
              "is kept safe in History (in the menu, under Tools)");
    EXPECT_EQ(kept_versions(piece).size(), 1u);
}

// The data folder bound read-only: the piece is saved, and the save says no version was kept.
TEST_F(SaveTest, ASaveThatKeptNoVersionSaysSo) {
    const fs::path piece = writing / "Versionless.qw";
    App app = edited(piece, "Old\n", " words");
    // Made read-only after the opening, which writes to the data folder itself. The piece lies in
    // the writing folder and can still be saved.
    test::ReadOnlyFolder read_only(data);
    if (!read_only.made) GTEST_SKIP() << "a folder can't be made read-only here";
    app.run_save_command();
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Old words");
    EXPECT_EQ(app.status, "Saved, but no earlier version could be kept: read-only file system");
    ASSERT_TRUE(app.version_failure);

    // Once versions can be kept again, everything is safe again.
    read_only.undo();
    type(app, " more");
    app.run_save_command();
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->ends_with(". Everything's safe")) << *app.status;
    // A version that is kept clears the remembered failure; otherwise each later save would go on
    // warning.
    EXPECT_FALSE(app.version_failure);
}

// A save that kept the piece but not the copy kept as the writer types, or the piece's lock,
// says which; once they can be kept again, everything is safe again.
TEST_F(SaveTest, ASaveThatKeptNoRecoveryCopyOrLockSaysSo) {
    const fs::path piece = writing / "Unguarded.qw";
    App app = edited(piece, "Old\n", " words");
    // Copies queued by the typing are written out first, so the injected failure meets the copy
    // written by hand below and no late success hides it.
    flush_recovery_copies();
    const std::optional<fs::path> copy = recovery_copy_path(piece);
    ASSERT_TRUE(copy);
    // This switch fails other atomic writes, unlike the one for piece saves, and it's cleared
    // before the save. The save itself therefore succeeds and reports the failure remembered from
    // the copy.
    inject_atomic_write_failure(AtomicWriteStep::Write, ENOSPC);
    write_recovery_copy(RecoveryJob{RecoveryJob::Write{*copy, app.doc}});
    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    app.run_save_command();
    EXPECT_EQ(app.status,
              "Saved, but no recovery copy could be kept as you write: no space left on device");

    // A successful write to the same path is what clears the remembered failure.
    write_recovery_copy(RecoveryJob{RecoveryJob::Write{*copy, app.doc}});
    type(app, " more");
    app.run_save_command();
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->ends_with(". Everything's safe")) << *app.status;

    ASSERT_TRUE(app.piece_lock);
    const std::optional<fs::path> lock = open_lock_path(piece);
    ASSERT_TRUE(lock);
    // The App still holds its lock in memory while the file is gone, so the save has to look on
    // disk to notice that another window could open the piece.
    ASSERT_TRUE(fs::remove(*lock));
    type(app, " again");
    app.run_save_command();
    EXPECT_EQ(app.status,
              "Saved, but it couldn't be marked as open here, so another window could open it");
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Old words more again");
}

// A new piece in a folder that never was: not "isn't there any more".
TEST_F(SaveTest, AFolderThatWasNeverThereIsNotGone) {
    // Opening a path that doesn't exist gives an empty new piece and doesn't make the folder. The
    // message depends on whether the folder was there before, not just on the error, which is the
    // same in both halves.
    App app = open(root / "never" / "New.qw");
    type(app, "Words");
    app.run_save_command();
    EXPECT_EQ(app.status, "Couldn't save: “never” isn't there. Save a copy (Ctrl+Shift+S)");
    EXPECT_TRUE(app.save_failed);

    // One that was there and went is gone.
    const fs::path piece = root / "went" / "Old.qw";
    App gone = edited(piece, "Old\n", " words");
    fs::remove_all(piece.parent_path());
    gone.run_save_command();
    EXPECT_EQ(gone.status,
              "Couldn't save: “went” isn't there any more. Save a copy (Ctrl+Shift+S)");
}

// Opening removes the piece's temporaries of programs that have ended, never a running one's or
// another piece's; the writing list never shows them.
TEST_F(SaveTest, OpeningClearsTemporariesOfEndedSaves) {
    const fs::path piece = writing / "Story.qw";
    write_file(piece, "Words\n");
    // A child that has already ended and been waited for gives a real process number that no
    // longer runs; the second child pauses until it's killed at the end, so its number stays live.
    const pid_t ended = test::fork_child([] { return true; });
    ASSERT_TRUE(test::child_succeeded(ended));
    const pid_t running = test::fork_child([] {
        ::pause();
        return true;
    });
    const fs::path dead = saving_path(piece, ended);
    const fs::path mine = saving_path(piece, ::getpid());
    const fs::path live = saving_path(piece, running);
    const fs::path other = saving_path(writing / "Other.qw", ended);
    // The name begins like a temporary but goes on after ".saving", so a match on the beginning
    // alone would delete a file that belongs to the writer.
    const fs::path lookalike = writing / fmt::format("Story.{}.qw.saving.txt", ended);
    for (const fs::path& f : {dead, mine, live, other, lookalike}) write_file(f, "Half a save");

    App app = open(piece);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(mine)) << "this process saves on one thread: not now";
    EXPECT_TRUE(fs::exists(live)) << "a running program's save may be under way";
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(lookalike));
    std::vector<FolderError> errors;
    for (const auto& [time, listed] : list_pieces_in(writing, errors))
        EXPECT_EQ(listed.extension(), ".qw") << listed;
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

// The child saves in a loop until it is killed; the file is whole every time.
TEST_F(SaveTest, KilledMidSaveTheFileIsWhole) {
    const fs::path piece = writing / "Killed.qw";
    // The two texts differ in letter and in length, so a cut file, a mixture of both or a short
    // text over a long one's tail would all match neither.
    const std::string a = "% format: 1\n" + std::string(200000, 'a') + "\n";
    const std::string b = "% format: 1\n" + std::string(300000, 'b') + "\n";
    write_file(piece, a);
    for (int round = 0; round < 5; ++round) {
        ChildCommand child;
        // The test program starts itself again with a filter that picks the one saving test, and
        // the environment variable tells that test which piece to write.
        child.argv = {"/proc/self/exe", "--gtest_filter=SaveKillChild.SavesUntilKilled"};
        child.env = {{"QW_SAVE_LOOP_PIECE", piece.string()}};
        child.out = ChildStream{ChildOutput::Discard};
        std::expected<pid_t, std::string> pid = spawn_child(child);
        ASSERT_TRUE(pid);
        // Killed only once the stream of saves is under way, at a different moment each round.
        const auto started = fs::last_write_time(piece);
        // Waits up to 1000 times 10 ms, about ten seconds, for the first save to change the file's
        // time. The further delay then grows by 11 ms a round, from 0 to 44 ms, to strike at
        // different points of a save.
        for (int wait = 0; wait < 1000 && fs::last_write_time(piece) == started; ++wait)
            ::usleep(10'000);
        ::usleep(static_cast<useconds_t>(round * 11'000));
        ::kill(*pid, SIGKILL);
        (void)wait_child(*pid);
        const std::string now_on_disk = read_file(piece);
        const Document doc = Document::parse(now_on_disk);
        ASSERT_EQ(doc.paragraphs.size(), 1u) << round;
        const std::string text = doc.paragraphs[0].text();
        EXPECT_TRUE(text == std::string(200000, 'a') || text == std::string(300000, 'b'))
            << "round " << round << ": " << text.size() << " bytes";
    }
}

TEST(SaveKillChild, SavesUntilKilled) {
    const char* piece = std::getenv("QW_SAVE_LOOP_PIECE");
    // In an ordinary run the variable isn't set, so the test is skipped; without this the endless
    // loop below would hang the whole run.
    if (!piece) GTEST_SKIP() << "run by KilledMidSaveTheFileIsWhole";
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece(piece, false));
    app.path = piece;
    // There is no way out but the parent's kill. Alternating between the long and the short text
    // makes each save replace the file with a different one.
    for (bool big = true;; big = !big) {
        app.doc.paragraphs = {Paragraph::make(ParagraphKind::Body,
                                              std::string(big ? 300000 : 200000, big ? 'b' : 'a'))};
        // The paragraphs were replaced as a whole, so the cursor goes back to the start, and the
        // cursor stored by an earlier save is dropped with it.
        app.cursor = {0, 0};
        app.doc.metadata.erase("cursor");
        (void)app.save_piece(SaveOptions{});
        app.doc.metadata.erase("cursor");
    }
}

}  // namespace
}  // namespace qw
