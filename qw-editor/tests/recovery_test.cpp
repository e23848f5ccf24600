// Recovery copies: when they are queued, how the thread folds a batch, the flush's bound, and
// putting a copy back.
#include "qw/storage/recovery.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qw/edit/protocol.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

class RecoveryTest : public test::PieceTest {};

// Keys arrive every 100 ms and the idle time passed is zero, so only the spacing rule can queue a
// copy. Ten seconds at one copy per 2 s gives at most 5, and 4 is allowed because the first or
// last slot may fall outside the loop. A queued copy shows as a change in recovery_edit_count.
TEST_F(RecoveryTest, TypingQueuesAtMostOneCopyEveryTwoSecondsAndAPauseQueuesOne) {
    App app = open(writing / "Typing.qw");
    int queued = 0;
    std::uint64_t last = app.recovery_edit_count;
    for (int key = 0; key < 100; ++key) {  // 10 s of steady typing, a key every 0.1 s
        advance(100ms);
        type(app, "a");
        app.keep_recovery_copy(0ns);
        if (app.recovery_edit_count != last) ++queued;
        last = app.recovery_edit_count;
    }
    EXPECT_GE(queued, 4);
    EXPECT_LE(queued, 5);
    type(app, "b");
    advance(300ms);
    // The idle time is now 300 ms instead of zero, and this is what makes the copy due. Its edit
    // count then catches up with the document's.
    app.keep_recovery_copy(300ms);
    EXPECT_EQ(app.recovery_edit_count, app.edit_count) << "a pause takes one at once";
    app.keep_recovery_copy(5s);
    EXPECT_EQ(app.recovery_edit_count, app.edit_count);
    // Copies are written by another thread, so the file can only be read after the flush has let
    // the queue drain.
    flush_recovery_copies();
    const Document copy = Document::parse(read_file(*recovery_copy_path(writing / "Typing.qw")));
    EXPECT_EQ(copy.paragraphs[0].text(), std::string(100, 'a') + "b");
    // The cursor is stored as paragraph:offset. After 100 "a" and one "b" in the first paragraph,
    // that is 0:101.
    EXPECT_EQ(copy.metadata.at("cursor"), "0:101");
    EXPECT_FALSE(app.doc.metadata.contains("cursor")) << "the App's own metadata is untouched";
}

TEST_F(RecoveryTest, NoCopyWhileReadingAnEarlierVersionOrWhenNothingChanged) {
    App app = open(writing / "Quiet.qw");
    app.keep_recovery_copy(1s);
    EXPECT_EQ(app.recovery_edit_count, 0u);
    type(app, "x");
    // The edit above would otherwise be due after 1 s idle. With earlier_version set, the recovery
    // count must stay behind the edit count.
    app.earlier_version = "As it was";
    app.keep_recovery_copy(1s);
    EXPECT_NE(app.recovery_edit_count, app.edit_count);
}

// The result lists the indexes of jobs still worth running, in queue order. Job 0 falls to the
// remove at 2 and job 1 to the second write at 3. The flush at 4 concerns no file and stays.
TEST(RecoveryBatch, LaterJobsOfTheSameFileSupersedeAWrite) {
    auto write = [](const char* file) { return RecoveryJob{RecoveryJob::Write{file, Document{}}}; };
    std::vector<RecoveryJob> batch;
    batch.push_back(write("/d/a/unsaved.recovery"));
    batch.push_back(write("/d/b/unsaved.recovery"));
    // The doubled slash still names the same file as job 0, so comparing the raw strings would
    // wrongly keep that write.
    batch.push_back(RecoveryJob{RecoveryJob::Remove{"/d//a/unsaved.recovery"}});
    batch.push_back(write("/d/b/unsaved.recovery"));
    batch.push_back(RecoveryJob{RecoveryJob::Flush{}});
    EXPECT_EQ(recovery_jobs_to_run(batch), (std::vector<std::size_t>{2, 3, 4}));
}

TEST_F(RecoveryTest, AWriteThenARemoveInOneBatchLeavesNoFile) {
    const fs::path piece = writing / "Batch.qw";
    const fs::path file = *recovery_copy_path(piece);
    Document later;
    later.paragraphs = {Paragraph::make(ParagraphKind::Body, "later")};
    // Holding the thread while both jobs are queued puts them in one batch. It must be released
    // before the flush, which would otherwise wait until its limit.
    hold_recovery_thread(true);
    queue_recovery_copy(piece, Document{});
    clear_recovery_copy(piece);
    hold_recovery_thread(false);
    flush_recovery_copies();
    EXPECT_FALSE(fs::exists(file));

    hold_recovery_thread(true);
    queue_recovery_copy(piece, Document{});
    // The first document is empty and this one is not, so the file's content shows which write
    // won.
    queue_recovery_copy(piece, later);
    hold_recovery_thread(false);
    flush_recovery_copies();
    EXPECT_EQ(read_file(file), "later\n");
}

TEST_F(RecoveryTest, FlushReturnsAtItsBoundWhenTheThreadIsStuck) {
    EXPECT_EQ(kRecoveryFlushLimit, 10s);
    hold_recovery_thread(true);
    const auto start = std::chrono::steady_clock::now();
    flush_recovery_copies(200ms);
    // The 5 s ceiling leaves room for a slow machine, yet stays under the 10 s constant, so
    // passing shows that the 200 ms argument ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    hold_recovery_thread(false);
    flush_recovery_copies();
}

TEST_F(RecoveryTest, RestoringPlacesTheCursorAndRefusesOnNewerPieces) {
    struct Case {
        std::string copy;
        Position expected;
    };
    // Five paragraphs have indexes 0 to 4, so paragraph 5 drops the whole position to 0:0, offset
    // included. "Ccc" is 3 bytes long, so 999 becomes 3. In "Cé" the second letter fills bytes 1
    // and 2, so offset 2 falls inside it and moves back to 1.
    const std::vector<Case> cases = {
        {"% cursor: 5:999\nA\nB\nC\nD\nE\n", {0, 0}},    // P must be below the count
        {"% cursor: 2:999\nA\nB\nCcc\nD\nE\n", {2, 3}},  // lowered to the end
        {"% cursor: 0:2\nCé\n", {0, 1}},                 // back to the character's start
        {"% cursor: +0:1\nAb\n", {0, 1}},
    };
    for (const Case& c : cases) {
        // The distance from the first element is the case's index, which gives each case its own
        // piece. This needs c to be a reference into the vector, not a copy.
        const fs::path piece = writing / fmt::format("Restore {}.qw", &c - cases.data());
        write_file(piece, "Old\n");
        App app = open(piece);
        // Draining the queue first means no pending job can overwrite or remove the copy written
        // by hand on the next line.
        flush_recovery_copies();
        write_file(*recovery_copy_path(piece), c.copy);
        ASSERT_TRUE(app.restore_unsaved()) << c.copy;
        EXPECT_EQ(app.cursor, c.expected) << c.copy;
        EXPECT_EQ(app.status, "Restored unsaved work  ·  Undo (Ctrl+Z)");
        // The whole restore is a single undo step, so one Ctrl+Z brings back the old text.
        EXPECT_EQ(app.undo_stack.size(), 1u);
    }

    const fs::path piece = writing / "Empty.qw";
    write_file(piece, "Old\n");
    App app = open(piece);
    write_file(*recovery_copy_path(piece), "% title: T\n");
    ASSERT_TRUE(app.restore_unsaved());
    ASSERT_EQ(app.doc.paragraphs.size(), 1u) << "no paragraphs restore as one empty one";
    EXPECT_TRUE(app.doc.paragraphs[0].runs.empty());
    EXPECT_EQ(app.doc.metadata.at("title"), "T");

    // The format line alone makes this piece too new to change. A copy is present, but the restore
    // returns false and leaves the text as it was.
    const fs::path newer = writing / "Newer.qw";
    write_file(newer, "% format: 3\nOld\n");
    App reader = open(newer);
    write_file(*recovery_copy_path(newer), "New\n");
    EXPECT_FALSE(reader.restore_unsaved());
    EXPECT_EQ(reader.doc.paragraphs[0].text(), "Old");
    EXPECT_EQ(reader.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
}

TEST_F(RecoveryTest, NothingToRestoreWithoutACopyOrADataFolder) {
    App app = open(writing / "None.qw");
    EXPECT_FALSE(app.restore_unsaved());
    EXPECT_EQ(app.status, "No unsaved work to restore");
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    // With both variables unset there is no folder to derive a path from, so the result is empty.
    // Keeping and restoring a copy must then do nothing rather than dereference it.
    EXPECT_FALSE(recovery_copy_path(writing / "None.qw"));
    type(app, "x");
    app.keep_recovery_copy(1s);
    EXPECT_FALSE(app.restore_unsaved());
}

TEST_F(RecoveryTest, TheOldHiddenBackupIsReadAndForgotten) {
    const fs::path piece = writing / "Old.qw";
    write_file(piece, "Saved\n");
    App app = open(piece);
    // Written after opening, beside the piece and not in the data folder. Reading accepts it as a
    // recovery copy, and forgetting must delete it as well.
    write_file(writing / ".Old.qw.backup", "Saved\nUnsaved\n");
    ASSERT_TRUE(app.read_recovery_copy());
    app.forget_recovery_copies();
    EXPECT_FALSE(fs::exists(writing / ".Old.qw.backup"));
}

}  // namespace
}  // namespace qw
